#pragma once

#include "reports/PrintCommands.h"

#include <QObject>
#include <functional>
#include <memory>

class TDMR;
class TKolvarZmenyForm;
class QWidget;

namespace Ui {
class TKolvar1Form;
}

namespace journal {

class ExportCommand;

// The main window's output commands: printing the lists, exporting the journal to a file and
// showing a record's change log. It connects the window's print, export and history controls.
class OutputCommands : public QObject {
    Q_OBJECT

public:
    // heading: what a printed list's page header names (the office, the period); window: the
    // parent of the export's progress and of the history window. The window keeps the commands
    // for no longer than its form.
    OutputCommands(Ui::TKolvar1Form &ui, TDMR &dm, QWidget *window, std::function<reports::ListHeading(bool dossiers)> heading);
    ~OutputCommands() override;

    // The printers the print commands use; the machine's own unless replaced (tests).
    void setPrinters(reports::PrinterAccess printers);

    // The extended list of the page shown (the dossier list on the dossier page), previewed.
    void tbTlacClick();
    // The compact journal list.
    void PostaTlac1Click();
    void ExportToFileClick();
    void popDennikZmenyClick();

private:
    Ui::TKolvar1Form &ui;
    TDMR &m_dm;
    QWidget *m_window;
    std::function<reports::ListHeading(bool dossiers)> m_heading;
    std::unique_ptr<reports::PrintCommands> m_print;
    // Kept for the window's life, so the save dialog proposes the file chosen last.
    std::unique_ptr<ExportCommand> m_export;
    TKolvarZmenyForm *m_history = nullptr;  // made on first use, a child of the window
};

}  // namespace journal
