#pragma once

#include "reports/BandRenderer.h"

#include <QStringList>
#include <functional>

class TDMR;
class QWidget;

namespace reports {

// Where a print job goes.
struct PrinterChoice {
    enum Kind { Printer, PdfFile };
    Kind kind = PdfFile;
    QString printerName;  // Printer: the printer; empty for the system's default
    bool operator==(const PrinterChoice &) const = default;
};

// The printer a layout asks for when the machine has it, else the default printer; with no
// printer at all a PDF file.
PrinterChoice choosePrinter(const QString &wanted, const QStringList &available, const QString &defaultPrinter);

// The printers of the machine and the job that prints on one; tests put their own in.
struct PrinterAccess {
    std::function<QStringList()> printerNames;
    std::function<QString()> defaultPrinterName;
    // Prints every page once, without a dialog.
    std::function<void(const PreparedReport &, const QString &printerName)> print;

    static PrinterAccess system();
};

// The print commands of the main window. The journal lists print QKolvar, the dossier list
// QRSpisy, as they are at the moment of printing.
class PrintCommands {
public:
    explicit PrintCommands(TDMR &dm, PrinterAccess printers = PrinterAccess::system());

    // The toolbar's print button: the dossier list when the dossier page is showing, else
    // the extended journal list, in the preview.
    void tbTlac(bool dossierPageActive);
    // "Zhustená": prepares the compact list, then prints it at once or previews it.
    void PostaTlac1();

    // What a list's page header names besides the layout's texts (the office, the period),
    // asked at every print; true for the dossier list. Unset: nothing.
    std::function<ListHeading(bool dossiers)> heading;

    PreparedReport prepare(const ReportLayout &layout) const;
    // Runs the preview window, from which the user may print.
    void preview(const PreparedReport &report);
    // One copy on the layout's printer; with no printer, asks for a PDF file and writes it there.
    // False when the user backed out of the file name.
    bool print(const PreparedReport &report);

private:
    TDMR &m_dm;
    PrinterAccess m_printers;
};

}  // namespace reports
