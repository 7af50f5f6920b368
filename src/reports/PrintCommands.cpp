/*
 * Turns the journal and dossier layouts into prepared reports and sends them to the preview
 * window, to a printer or to a PDF file. choosePrinter decides where a job goes from the layout's
 * wanted printer, the printer names that PrinterAccess reports and its default name. Both preview
 * and print ask it again on every call, so a printer added or removed meanwhile counts.
 * PrinterAccess::system connects those three hooks to Qt's printer info and to a direct QPrinter
 * job. prepare picks the query from the layout it is given and adds the optional heading; tbTlac
 * and PostaTlac1 pair it with preview or print.
 */
#include "reports/PrintCommands.h"

#include "data/KolvarDM.h"
#include "util/Errors.h"
#include "widgets/DialogService.h"

#include <QApplication>
#include <QFileInfo>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <optional>

namespace reports {

PrinterChoice choosePrinter(const QString &wanted, const QStringList &available, const QString &defaultPrinter)
{
    // With no printer installed, the job becomes a PDF file whatever the layout asks for.
    if (available.isEmpty())
        return {PrinterChoice::PdfFile, QString()};
    if (!wanted.isEmpty() && available.contains(wanted))
        return {PrinterChoice::Printer, wanted};
    // A wanted printer the machine lacks, or no wanted printer, falls back to the default name,
    // which may be empty; an empty name leaves QPrinter on its own default.
    return {PrinterChoice::Printer, defaultPrinter};
}

PrinterAccess PrinterAccess::system()
{
    PrinterAccess a;
    a.printerNames = [] { return QPrinterInfo::availablePrinterNames(); };
    a.defaultPrinterName = [] { return QPrinterInfo::defaultPrinterName(); };
    a.print = [](const PreparedReport &report, const QString &printerName) {
        QPrinter printer(QPrinter::HighResolution);
        if (!printerName.isEmpty())
            printer.setPrinterName(printerName);
        printer.setCopyCount(1);
        printer.setDocName(report.layout().name);
        report.render(printer);
    };
    return a;
}

PrintCommands::PrintCommands(TDMR &dm, PrinterAccess printers) : m_dm(dm), m_printers(std::move(printers)) {}

PreparedReport PrintCommands::prepare(const ReportLayout &layout) const
{
    // The query is chosen by address. Only the RSpisyRep1 singleton itself reads QRSpisy; any
    // other layout reads QKolvar, a copy of RSpisyRep1 included.
    const bool dossiers = &layout == &RSpisyRep1();
    const db::Query &query = dossiers ? m_dm.QRSpisy : m_dm.QKolvar;
    return prepareReport(layout, query, m_dm.Today(), heading ? heading(dossiers) : ListHeading());
}

void PrintCommands::tbTlac(bool dossierPageActive)
{
    preview(prepare(dossierPageActive ? RSpisyRep1() : KolvarRep2()));
}

void PrintCommands::PostaTlac1()
{
    // The report is prepared once, before the question, so printing and previewing both use the
    // same report.
    const PreparedReport report = prepare(KolvarRep1());
    if (widgets::confirm(QStringLiteral("Tlačiť na tlačiareň ?"), QStringLiteral("Tlač")))
        print(report);
    else
        preview(report);
}

void PrintCommands::preview(const PreparedReport &report)
{
    QPrinter printer(QPrinter::HighResolution);
    const PrinterChoice choice = choosePrinter(report.layout().printerName, m_printers.printerNames(), m_printers.defaultPrinterName());
    // PdfFile means the machine lists no printer, so the preview's QPrinter keeps its own default.
    if (choice.kind == PrinterChoice::Printer && !choice.printerName.isEmpty())
        printer.setPrinterName(choice.printerName);
    printer.setDocName(report.layout().name);
    printer.setPageLayout(report.layout().pageLayout());

    QPrintPreviewDialog dialog(&printer, QApplication::activeWindow());
    dialog.setObjectName(QStringLiteral("frPreview"));
    dialog.setWindowTitle(report.layout().title.isEmpty() ? QStringLiteral("Náhľad zostavy") : report.layout().title);
    dialog.resize(1000, 720);
    // Errors may not cross the dialog's event loop; they are raised once it has closed.
    std::optional<EKolvarError> failure;
    // The report is rendered again on each paintRequested. failure keeps only the last error
    // caught, and rendering of later pages or repaints goes on after it.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&report, &failure](QPrinter *target) {
        try {
            report.render(*target);
        } catch (const EKolvarError &e) {
            failure = e;
        }
    });
    widgets::DialogService::instance().runModal(&dialog);
    // Rethrown only after runModal returns, so the dialog and its printer are still alive when the
    // error leaves.
    if (failure)
        throw *failure;
}

bool PrintCommands::print(const PreparedReport &report)
{
    const PrinterChoice choice = choosePrinter(report.layout().printerName, m_printers.printerNames(), m_printers.defaultPrinterName());
    if (choice.kind == PrinterChoice::Printer) {
        m_printers.print(report, choice.printerName);
        return true;
    }
    // No printer on this machine: the list goes to a PDF file the user names.
    QString fileName = widgets::DialogService::instance().saveFile(
        QStringLiteral("Tlačiareň nie je nainštalovaná - uložiť zostavu do súboru PDF"),
        report.layout().name + QStringLiteral(".pdf"), QStringLiteral("Dokument PDF (*.pdf)"));
    // An empty name means the file dialog was cancelled; nothing is written.
    if (fileName.isEmpty())
        return false;
    // A name typed without an extension gets ".pdf", e.g. "list" becomes "list.pdf"; "list.txt"
    // keeps its own suffix.
    if (QFileInfo(fileName).suffix().isEmpty())
        fileName += QStringLiteral(".pdf");
    report.writePdf(fileName);
    return true;
}

}  // namespace reports
