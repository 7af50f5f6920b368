#pragma once

#include "data/DossierCommands.h"
#include "data/RecordCommands.h"
#include "journal/AdminCommands.h"
#include "journal/JournalFilterPanels.h"
#include "journal/KolvarArguments.h"
#include "journal/OutputCommands.h"
#include "widgets/DBGrid.h"

#include <QMainWindow>
#include <QStringList>
#include <QVariant>
#include <memory>

class QCloseEvent;
class QShowEvent;
class TDMR;
class TKolvarDForm;
class TKolvarSettingsForm;
class TRSpisForm;

namespace Ui {
class TKolvar1Form;
}

// The main window: the office choice, the dossier list, the journal and the unresolved list, and
// the commands on records and dossiers. It owns no data; its grids show the data module's
// queries, and its handlers ask the user, run the commands (RecordCommands, DossierCommands) and
// show what they came to. Beside it: the lists' set-up (JournalGrids, JournalColumns), the filter
// panels (JournalFilterPanels), printing and export (OutputCommands) and the administrator's
// commands (AdminCommands).
class TKolvar1Form : public QMainWindow {
    Q_OBJECT

public:
    explicit TKolvar1Form(TDMR &dm, QWidget *parent = nullptr);
    ~TKolvar1Form() override;

    // The record detail dialog, created after this window; set before the window is shown.
    void setDetailForm(TKolvarDForm *form) { m_detail = form; }
    // The administrator's settings dialog, created after this window; set before it is shown.
    void setSettingsForm(TKolvarSettingsForm *form);
    // The dossier dialog, created after this window; set before the window is shown.
    void setDossierForm(TRSpisForm *form) { m_dossier = form; }
    // The command-line switches (without the program name); unset: the application's own.
    void setArguments(const QStringList &arguments) { m_arguments = arguments; m_argumentsSet = true; }
    const TKolvarArguments &arguments() const { return m_parsedArguments; }

    // Set up once, when the window is first shown (the other windows exist by then).
    void FormCreate();
    void FormShow();
    void cbRPodatelneChange();

    // Record commands.
    void DPostaNovaClick();
    void OPostaNovaClick();
    void IPostaNovaClick();
    void mnuKopia1Click();
    void mnuSuvisiaca1Click();
    void mnuOdpoved1Click();
    void DBgDennikDblClick();
    void PostaZmaz1Click();
    void popDennikWebClick();
    void popupKolvarPopup();

    // Dossier commands.
    void popSpisyZaznamyClick();
    void popSpisyNovyClick();
    void popDennikSpisNovyClick();
    void popSpisyVlozExistClick();
    void popDennikSpisVlozitClick();
    void popDennikSpisVybratClick();
    void DBgSpisyDblClick();
    void popSpisyZmazClick();
    void popupRSpisyPopup();

    // Frame commands.
    void tbOtvorClick();
    void tbZmazClick();
    void tbKoniecClick();
    void tbPomocClick();

    // The administrator's settings and journal audit, as AdminCommands runs them (it also holds
    // the seals and the disposal proposal; OutputCommands prints, exports and shows the change log).
    void mnuNastaveniaClick();
    void mnuKontrolaDennikaClick();
    // Makes the progress bar of the journal audit; the window's own unless replaced (tests).
    void setAuditProgress(journal::AdminCommands::ProgressFactory factory);
    // The printers the print commands use; the machine's own unless replaced (tests).
    void setPrinters(reports::PrinterAccess printers);
    // The unresolved list (the filter panels and quick filters are JournalFilterPanels').
    void tabNevybaveneShow();

    // The write right in the current office, as last applied to the commands.
    bool canWrite() const { return m_canWrite; }

    // Stores what was typed into the grids (an open cell, a changed row) through the rules
    // before the lists are read again. A row they refuse is shown with the reason: the clerk
    // goes back to it (false) or lets the change go (true, the row as stored).
    bool storeGridEdits();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    bool FormCloseQuery();
    void FormClose();
    // Runs the handler when the action is triggered; an error it raises is shown and the
    // window carries on.
    void onTriggered(QAction *action, void (TKolvar1Form::*handler)());
    void connectCommands();
    void connectAdminCommands();
    // Each page shows its own list: "Nevybavené" the unresolved records, the other pages the
    // journal as the last command left it.
    void pcKolvarChange();
    // Asks whether a change the rules refused is given up; false: the clerk goes back to it.
    bool askDiscardEdit(const QString &reason);
    reports::ListHeading listHeading(bool dossiers) const;
    void applyWriteRight(bool canWrite);
    bool onDossierPage() const;
    // What the new-record commands share once the row is appended: the dossier (on the dossier
    // page), the number reserved, the dialog, and the record deleted again when it is cancelled.
    void completeNewRecord();
    void newRecord(const QString &kind);
    bool editRecordInDialog();

    // Dossier commands.
    void connectDossierCommands();
    bool editDossierInDialog();
    // Closes the journal and opens it on the statement.
    void openJournal(const QStringList &sql);
    // Which of the two handlers popDennikSpisVlozit runs; chosen when the journal popup opens.
    void (TKolvar1Form::*m_spisVlozitHandler)() = &TKolvar1Form::popDennikSpisVlozitClick;

    TDMR &m_dm;
    std::unique_ptr<Ui::TKolvar1Form> ui;
    // Works on the form's widgets, so it goes before the form does.
    std::unique_ptr<journal::JournalFilterPanels> m_filters;
    RecordCommands m_records;
    DossierCommands m_dossiers;
    TKolvarDForm *m_detail = nullptr;
    TRSpisForm *m_dossier = nullptr;
    QStringList m_arguments;
    bool m_argumentsSet = false;
    TKolvarArguments m_parsedArguments;
    bool m_shown = false;
    bool m_canWrite = true;
    int m_officeItem = -1;  // the office item the lists show
    // The journal's statement while "Nevybavené" shows its own, and the page shown before.
    bool m_unresolvedShown = false;
    QString m_journalSQL;
    QWidget *m_page = nullptr;
    // The period each list shows, for its printed heading.
    using ListPeriod = journal::ListPeriod;
    ListPeriod m_journalPeriod, m_savedJournalPeriod, m_dossierPeriod;

    std::unique_ptr<journal::OutputCommands> m_output;
    std::unique_ptr<journal::AdminCommands> m_admin;
};

