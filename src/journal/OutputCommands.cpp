/*
 * Connects the main window's print, export and history controls to the objects that carry them
 * out. Print clicks go to a PrintCommands object that setPrinters can rebuild. Export goes to one
 * ExportCommand kept for the commands' life. The change-log window is made on first use and then
 * shown modally again each time.
 */
#include "journal/OutputCommands.h"

#include "ui_Kolvar1.h"

#include "data/KolvarDM.h"
#include "journal/ExportCommand.h"
#include "journal/KolvarZmeny.h"
#include "widgets/ActionHandler.h"
#include "widgets/DialogService.h"

namespace journal {

OutputCommands::OutputCommands(Ui::TKolvar1Form &form, TDMR &dm, QWidget *window,
                               std::function<reports::ListHeading(bool dossiers)> heading)
    : ui(form), m_dm(dm), m_window(window), m_heading(std::move(heading)), m_export(std::make_unique<ExportCommand>(window))
{
    // tbTlacClick and PostaTlac1Click dereference m_print, so it must exist before any control is
    // connected below.
    setPrinters(reports::PrinterAccess::system());
    for (QAction *a : {ui.tbTlac, ui.PostaTlac2, ui.popSpisyTlac})
        widgets::onTriggered(a, this, [this] { tbTlacClick(); });
    for (QAction *a : {ui.PostaTlac1, ui.popDennikTlac})
        widgets::onTriggered(a, this, [this] { PostaTlac1Click(); });
    widgets::onTriggered(ui.ExportToFile, this, [this] { ExportToFileClick(); });
    widgets::onTriggered(ui.popDennikZmeny, this, [this] { popDennikZmenyClick(); });
    for (QPushButton *b : {ui.btnDennikTlac, ui.btnSpisyTlac})
        connect(b, &QPushButton::clicked, this, &OutputCommands::tbTlacClick);
}

OutputCommands::~OutputCommands() = default;

void OutputCommands::setPrinters(reports::PrinterAccess printers)
{
    // New printers mean new print commands, so the heading function is handed over again each
    // time.
    m_print = std::make_unique<reports::PrintCommands>(m_dm, std::move(printers));
    m_print->heading = m_heading;
}

void OutputCommands::tbTlacClick()
{
    m_print->tbTlac(ui.pcKolvar->currentWidget() == ui.tabRSpisy);
}

void OutputCommands::PostaTlac1Click()
{
    m_print->PostaTlac1();
}

void OutputCommands::ExportToFileClick()
{
    m_export->ExportToFile(m_dm.QKolvar);
}

void OutputCommands::popDennikZmenyClick()
{
    // Parented to the window, which deletes it with itself; the pointer is kept only so the same
    // form is shown again.
    if (!m_history)
        m_history = new TKolvarZmenyForm(m_dm, m_window);
    widgets::DialogService::instance().runModal(m_history);
}

}  // namespace journal
