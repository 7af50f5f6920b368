#pragma once

#include "journal/SealCommands.h"
#include "util/Progress.h"

#include <QString>
#include <functional>
#include <optional>

class QComboBox;
class QWidget;
class TDMR;
class TKolvarKontrolaForm;
class TKolvarSettingsForm;
class TKolvarVyradenieForm;
struct TKolvarArguments;

namespace journal {

// The main window's administrator commands: the settings, the journal audit, the seals and the
// disposal proposal. They belong to the administrator's switch (-a): without it a command does
// nothing, however it was reached (a hidden menu item is not the only way in). The windows they
// open are made on first use as children of the main window.
class AdminCommands {
public:
    // arguments: the window's switches as parsed when it was first shown; offices: the window's
    // office choice, which the audit offers to check alone.
    AdminCommands(TDMR &dm, QWidget *window, const TKolvarArguments &arguments, const QComboBox &offices);
    ~AdminCommands();

    // The settings dialog, made after the main window.
    void setSettingsForm(TKolvarSettingsForm *form) { m_settings = form; }
    // Makes the progress bar of the journal audit; the window's own unless replaced (tests).
    using ProgressFactory = std::function<util::Progress()>;
    void setAuditProgress(ProgressFactory factory) { m_auditProgress = std::move(factory); }

    void mnuNastaveniaClick();
    void mnuKontrolaDennikaClick();
    void mnuZapecatitClick();
    void mnuPecatDnaClick();
    void mnuExportPecatiClick();
    void mnuNavrhVyradeniaClick();

private:
    bool allowed() const;
    // Which offices the journal audit checks: the one chosen in the window or all (unset).
    // False when the user cancelled; scope then names the choice for the findings window.
    bool askAuditScope(std::optional<int> &office, QString &scope);

    TDMR &m_dm;
    QWidget *m_window;
    const TKolvarArguments &m_arguments;
    const QComboBox &m_offices;
    TKolvarSettingsForm *m_settings = nullptr;
    TKolvarKontrolaForm *m_kontrola = nullptr;
    TKolvarVyradenieForm *m_vyradenie = nullptr;
    ProgressFactory m_auditProgress;
    SealCommands m_seals;
};

}  // namespace journal
