/*
 * Runs the main journal window: an office selector, the journal list, the unresolved list and the
 * dossier list, with the commands that create, edit, file and delete records and dossiers. Record
 * and dossier work goes through m_records and m_dossiers, and the lists' SQL comes from
 * journalsql. Edits typed into a grid are stored or discarded through storeGridEdits before any
 * list is read again, whether on an office change, a page change into or out of the unresolved
 * list, a filter or close. The periods kept with each list's statement let the printed heading
 * name its days only while the list still shows that statement.
 */
#include "journal/Kolvar1.h"

#include "ui_Kolvar1.h"

#include "admin/KolvarSettings.h"
#include "admin/KolvarSpis.h"
#include "controls/xCtrls2.h"
#include "data/KolvarDM.h"
#include "detail/KolvarD.h"
#include "journal/AdminCommands.h"
#include "journal/JournalGrids.h"
#include "journal/JournalSql.h"
#include "platform/Shell.h"
#include "util/CommaText.h"
#include "widgets/ActionHandler.h"
#include "widgets/DialogService.h"

#include <QApplication>
#include <QCloseEvent>
#include <QScreen>
#include <QSignalBlocker>
#include <QMessageBox>
#include <QPushButton>

namespace {

const QString CRLF = QStringLiteral("\r\n");

}  // namespace

// The constructor must run in this order. setupUi creates the widgets the helpers use, and the
// grids and filter panels need the data module and the callbacks. The command connections come
// before FormCreate, which already moves the tab widget. The page remembered last is the one
// FormCreate left current.
TKolvar1Form::TKolvar1Form(TDMR &dm, QWidget *parent)
    : QMainWindow(parent), m_dm(dm), ui(new Ui::TKolvar1Form), m_records(dm), m_dossiers(dm)
{
    ui->setupUi(this);
    journal::setUpIcons(*ui);
    // The grids' Delete key runs the same command as the menu, with its write-right and refusal
    // checks.
    journal::setUpGrids(*ui, m_dm, this, [this] { PostaZmaz1Click(); });
    m_filters = std::make_unique<journal::JournalFilterPanels>(*ui, m_dm, [this] { return storeGridEdits(); });
    // A panel applied names its period in the printed heading.
    connect(m_filters.get(), &journal::JournalFilterPanels::journalFiltered, this,
            [this](const ListPeriod &period) { m_journalPeriod = period; });
    connect(m_filters.get(), &journal::JournalFilterPanels::dossiersFiltered, this,
            [this](const ListPeriod &period) { m_dossierPeriod = period; });
    m_output = std::make_unique<journal::OutputCommands>(*ui, m_dm, this,
                                                         [this](bool dossiers) { return listHeading(dossiers); });
    // The admin commands are given the parsed-arguments member and the office combo of this
    // window.
    m_admin = std::make_unique<journal::AdminCommands>(m_dm, this, m_parsedArguments, *ui->cbRPodatelne);
    journal::setUpPageKeys(this, ui->pcKolvar);
    connectCommands();
    connectAdminCommands();
    connectDossierCommands();
    FormCreate();
    m_page = ui->pcKolvar->currentWidget();
}

TKolvar1Form::~TKolvar1Form() = default;

void TKolvar1Form::onTriggered(QAction *action, void (TKolvar1Form::*handler)())
{
    widgets::onTriggered(action, this, [this, handler] { (this->*handler)(); });
}

void TKolvar1Form::connectCommands()
{
    // Each action is routed through onTriggered, which runs the handler through
    // widgets::onTriggered; the toolbar, menu and popup versions of a command share one handler.
    auto on = [this](QAction *action, void (TKolvar1Form::*handler)()) { onTriggered(action, handler); };
    for (QAction *a : {ui->tbDPosta, ui->mnuDPosta1, ui->popDPosta, ui->popSpisyVlozDPosta})
        on(a, &TKolvar1Form::DPostaNovaClick);
    for (QAction *a : {ui->tbOPosta, ui->mnuOPosta1, ui->popOPosta, ui->popSpisyVlozOPosta})
        on(a, &TKolvar1Form::OPostaNovaClick);
    for (QAction *a : {ui->tbIPosta, ui->mnuIPosta1, ui->popIPosta, ui->popSpisyVlozIPosta})
        on(a, &TKolvar1Form::IPostaNovaClick);
    for (QAction *a : {ui->mnuKopia1, ui->popKopia})
        on(a, &TKolvar1Form::mnuKopia1Click);
    for (QAction *a : {ui->mnuSuvisiaca1, ui->popSuvisiaca})
        on(a, &TKolvar1Form::mnuSuvisiaca1Click);
    for (QAction *a : {ui->mnuOdpoved1, ui->popOdpoved})
        on(a, &TKolvar1Form::mnuOdpoved1Click);
    for (QAction *a : {ui->PostaOprav1, ui->popDennikOprav, ui->popNevybaveneOtvor})
        on(a, &TKolvar1Form::DBgDennikDblClick);
    for (QAction *a : {ui->PostaZmaz1, ui->popDennikZmaz})
        on(a, &TKolvar1Form::PostaZmaz1Click);
    on(ui->popDennikWeb, &TKolvar1Form::popDennikWebClick);
    on(ui->tbOtvor, &TKolvar1Form::tbOtvorClick);
    on(ui->tbZmaz, &TKolvar1Form::tbZmazClick);
    for (QAction *a : {ui->tbKoniec, ui->mnuKoniec, ui->popKoniec})
        on(a, &TKolvar1Form::tbKoniecClick);
    on(ui->tbPomoc, &TKolvar1Form::tbPomocClick);
    connect(ui->btnKoniec, &QPushButton::clicked, this, &TKolvar1Form::tbKoniecClick);
    for (widgets::DBGrid *grid : {ui->DBgDennik, ui->DBgNevybavene}) {
        // A negative row means the double click fell outside the rows, so nothing opens.
        connect(grid, &widgets::DBGrid::rowDoubleClicked, this, [this](int row) {
            if (row >= 0)
                DBgDennikDblClick();
        });
    }
    connect(ui->popupKolvar, &QMenu::aboutToShow, this, &TKolvar1Form::popupKolvarPopup);
    connect(ui->pcKolvar, &QTabWidget::currentChanged, this, &TKolvar1Form::pcKolvarChange);
    // activated fires only on a choice by the user; setCurrentIndex in this class does not reach
    // this handler, so FormShow calls cbRPodatelneChange directly.
    connect(ui->cbRPodatelne, &QComboBox::activated, this, [this] { cbRPodatelneChange(); });
    // The shortcuts of the popups work while the window has the focus, not only in the open popup.
    for (QAction *a : {ui->popDennikOprav, ui->popDennikTlac, ui->popDennikWeb})
        addAction(a);
}

void TKolvar1Form::connectAdminCommands()
{
    using journal::AdminCommands;
    // Each admin menu item calls a member of m_admin through a member pointer, bound to the object
    // as it is when the connections are made.
    const std::pair<QAction *, void (AdminCommands::*)()> commands[] = {
        {ui->mnuNastavenia, &AdminCommands::mnuNastaveniaClick},     {ui->mnuKontrolaDennika, &AdminCommands::mnuKontrolaDennikaClick},
        {ui->mnuZapecatit, &AdminCommands::mnuZapecatitClick},       {ui->mnuPecatDna, &AdminCommands::mnuPecatDnaClick},
        {ui->mnuExportPecati, &AdminCommands::mnuExportPecatiClick}, {ui->mnuNavrhVyradenia, &AdminCommands::mnuNavrhVyradeniaClick}};
    for (const auto &[action, handler] : commands)
        widgets::onTriggered(action, this, [admin = m_admin.get(), handler] { (admin->*handler)(); });
}

void TKolvar1Form::FormCreate()
{
    ui->filterTYP3->clear();
    // The type-3 choices come from the comma-separated text held in the data module.
    ui->filterTYP3->addItems(util::commaTextItems(m_dm.Typ3));
    ui->pcKolvar->setCurrentWidget(ui->tabKolvar);
}

void TKolvar1Form::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Only the first show sizes, centres and fills the window; later shows, such as after a
    // minimize, leave it alone.
    if (m_shown)
        return;
    m_shown = true;
    // The first show centres the window and then sets it up; an error here must not stop the
    // window from appearing.
    if (const QScreen *screen = this->screen()) {
        // Most of the screen for the lists, never less than the window's least size.
        const QSize room = screen->availableGeometry().size() * 0.92;
        // The room is 92 percent of the available screen, so 1920×1040 gives 1766×957. The frame
        // margins are subtracted so that the whole window, title bar included, fits that room.
        resize(room.expandedTo(minimumSize()) - (frameGeometry().size() - size()));
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    // showingErrors reports a failure of FormShow, and the window stays shown.
    widgets::showingErrors([this] { FormShow(); });
}

void TKolvar1Form::FormShow()
{
    // Attachment files go into the folder tree, one folder per year, unless kept in the database.
    if (m_detail && !m_dm.PrilohyAdresar.isEmpty())
        m_detail->setAttachmentFolder(m_dm.PrilohyAdresar, TDBFileListView::yearSubDir(m_dm.Today()));

    db::Query &offices = m_dm.QRPodatelne;
    offices.Close();
    // Arguments set on the window take the place of the command line; without them the command
    // line is used, minus the program name.
    m_parsedArguments = TKolvarArguments::parse(m_argumentsSet ? m_arguments : QCoreApplication::arguments().mid(1));
    SetSQL(offices, m_parsedArguments.applyToOfficeSQL(m_dm.offeredOfficesSQL().join(CRLF)));
    ui->mnuNastavenia->setVisible(m_parsedArguments.settingsVisible);
    ui->mnuKontrolaDennika->setVisible(m_parsedArguments.settingsVisible);
    ui->mnuPecate->menuAction()->setVisible(m_parsedArguments.settingsVisible);
    ui->mnuNavrhVyradenia->setVisible(m_parsedArguments.settingsVisible);
    if (m_detail && m_parsedArguments.editRecordDate)
        m_detail->setRecordDateEditable(true);
    // An empty office restriction turns the query's filter off rather than applying an empty
    // filter.
    const QString restriction = m_parsedArguments.officeFilter();
    offices.setFilter(restriction);
    offices.setFiltered(!restriction.isEmpty());

    offices.Open();
    ui->cbRPodatelne->clear();
    // Items are added in the query's row order; cbRPodatelneChange relies on this and finds the
    // office by moving the same number of rows.
    for (offices.First(); !offices.Eof(); offices.Next()) {
        ui->cbRPodatelne->addItem(offices.FieldByName(QStringLiteral("znak")).AsString() + QLatin1Char(' ')
                                  + offices.FieldByName(QStringLiteral("nazov")).AsString());
    }
    // Index 0 is picked and the change handler run directly, so the first office's lists open even
    // though setCurrentIndex does not emit activated.
    ui->cbRPodatelne->setCurrentIndex(0);
    cbRPodatelneChange();
}

void TKolvar1Form::cbRPodatelneChange()
{
    // What was typed into the lists belongs to the office being left.
    if (m_officeItem >= 0 && !storeGridEdits()) {
        // When the user returns to the refused row, the combo goes back to the office still shown
        // and no list is reloaded.
        ui->cbRPodatelne->setCurrentIndex(m_officeItem);
        return;
    }
    db::Query &offices = m_dm.QRPodatelne;
    const int item = ui->cbRPodatelne->currentIndex();
    if (offices.Active() && !offices.IsEmpty() && item >= 0) {
        // Row number equals combo index, as the combo was filled in query order. Index 2 moves
        // from the first row by 2 to the third office.
        offices.First();
        offices.MoveBy(item);
        m_dm.SetPodatelna(qint16(offices.FieldByName(QStringLiteral("c_podatelne")).AsInteger()));
    }

    m_dm.QRSpisy.Close();
    // On an office change the dossier list shows the user's own open dossiers of the new office.
    SetSQL(m_dm.QRSpisy, journalsql::ownOpenDossiers(m_dm, m_dm.Podatelna, m_dm.Uzivatel.Meno).join(CRLF));
    m_dm.QRSpisy.Open();

    openJournal(journalsql::recordsOfDay(m_dm, m_dm.Podatelna, m_dm.Today()));
    m_officeItem = item;
    // Taken after the journal opens; listHeading names the day only while QKolvar's statement
    // still starts with this one.
    m_journalPeriod = {GetSQL(m_dm.QKolvar), journalsql::dayPeriod(m_dm.Today())};
    // The dossier list has no period of its own until its filter panel is applied.
    m_dossierPeriod = {};

    applyWriteRight(m_dm.Opravnenie().write);
    // "Nevybavené" shows the new office's unresolved records; the journal its records of today.
    if (m_unresolvedShown) {
        // While the unresolved page is shown, the day's journal statement is saved to be restored
        // on leaving the page, and QKolvar is then switched to the new office's unresolved
        // records.
        m_journalSQL = GetSQL(m_dm.QKolvar);
        m_savedJournalPeriod = m_journalPeriod;
        tabNevybaveneShow();
    }
}

void TKolvar1Form::applyWriteRight(bool canWrite)
{
    m_canWrite = canWrite;
    // Every command that adds or deletes a record or a dossier follows the write right; editing
    // commands stay enabled and meet the right in the detail dialog and the grids.
    for (QAction *a : {ui->tbDPosta, ui->tbOPosta, ui->tbIPosta, ui->tbZmaz, ui->PostaNova1->menuAction(),
                       ui->PostaZmaz1, ui->popSpisyVloz->menuAction(), ui->popSpisyZmaz,
                       ui->popDennikNovy->menuAction(), ui->popDennikZmaz, ui->popDennikSpis->menuAction()})
        a->setEnabled(canWrite);
    // The submenus' own items too, so their shortcuts follow the right as well.
    for (QMenu *menu : {ui->PostaNova1, ui->popDennikNovy, ui->popSpisyVloz}) {
        for (QAction *a : menu->actions())
            a->setEnabled(canWrite);
    }
    if (m_detail)
        m_detail->setWriteAllowed(canWrite);
    // Without the right nothing may change through the grids either.
    for (widgets::DBGrid *grid : {ui->DBgSpisy, ui->DBgDennik, ui->DBgNevybavene})
        grid->setReadOnly(!canWrite);
}

bool TKolvar1Form::onDossierPage() const
{
    return ui->pcKolvar->currentWidget() == ui->tabRSpisy;
}

// Record commands.

void TKolvar1Form::DPostaNovaClick()
{
    newRecord(QStringLiteral("D"));
}

void TKolvar1Form::OPostaNovaClick()
{
    newRecord(QStringLiteral("O"));
}

void TKolvar1Form::IPostaNovaClick()
{
    newRecord(QStringLiteral("I"));
}

void TKolvar1Form::newRecord(const QString &kind)
{
    // Commands reached by shortcut or grid key also check the right, not only the disabled
    // actions.
    if (!m_canWrite)
        return;
    m_records.appendNew(kind);
    completeNewRecord();
}

void TKolvar1Form::completeNewRecord()
{
    // Whatever fails on the way gives the new record up: no half-made row stays in the list to
    // be stored by the next click, no number stays reserved.
    try {
        // On the dossier page the new record is filed into the selected dossier before it is
        // numbered, and any notice that filing gives is shown.
        if (onDossierPage())
            widgets::show(m_records.fileNewInto(m_dossiers.selectedDossier()));
        // The dialog runs only once a number is reserved; finishNew receives whether it was
        // confirmed.
        if (m_records.reserveNew())
            m_records.finishNew(editRecordInDialog());
    } catch (...) {
        m_records.abandonNew();
        // The error is passed on after cleanup, so the command's error handler still reports it.
        throw;
    }
}

bool TKolvar1Form::editRecordInDialog()
{
    // Without a detail dialog the pending insert or edit is cancelled and counted as not done.
    if (!m_detail) {
        m_dm.QKolvar.Cancel();
        return false;
    }
    return m_detail->EditRecord();
}

void TKolvar1Form::mnuKopia1Click()
{
    if (m_canWrite && m_records.appendCopy())
        completeNewRecord();
}

void TKolvar1Form::mnuSuvisiaca1Click()
{
    if (m_canWrite && m_records.appendRelated())
        completeNewRecord();
}

void TKolvar1Form::mnuOdpoved1Click()
{
    if (m_canWrite && m_records.appendReply())
        completeNewRecord();
}

void TKolvar1Form::DBgDennikDblClick()
{
    // openForEdit may refuse or warn; its notice is shown either way, and the dialog opens only
    // when it succeeded.
    const CommandOutcome opened = m_records.openForEdit();
    widgets::show(opened.notice);
    if (opened.done)
        editRecordInDialog();
}

void TKolvar1Form::PostaZmaz1Click()
{
    if (!m_canWrite || !m_records.hasRecord())
        return;
    // A record that may not be deleted is said so before anything is asked.
    if (const widgets::Notice refusal = m_records.deleteRefusal(); !refusal.isEmpty()) {
        widgets::show(refusal);
        return;
    }
    // No is the default answer, so Enter does not delete.
    if (widgets::confirm(m_records.deleteQuestion(), QStringLiteral("Potvrď zmazanie"), widgets::MsgIcon::Question,
                         widgets::MsgResult::No))
        widgets::show(m_records.deleteRecord().notice);
}

void TKolvar1Form::popDennikWebClick()
{
    m_records.togglePublished();
}

void TKolvar1Form::popupKolvarPopup()
{
    // The check mark is set from the current row each time the popup opens.
    ui->popDennikWeb->setChecked(m_records.isPublished());
    const QString dossier = m_records.recordDossier();
    // An "&" in a number is shown as it is, not taken for the item's key.
    const auto shown = [](QString text) { return text.replace(QLatin1Char('&'), QStringLiteral("&&")); };
    // The item files a record that has no dossier into the selected one, or takes a filed record
    // out of its dossier. The handler is chosen here and run by the item's triggered connection.
    if (dossier.isEmpty()) {
        ui->popDennikSpisVlozit->setText(QStringLiteral("&Vložiť do ") + shown(m_dossiers.selectedDossier()));
        m_spisVlozitHandler = &TKolvar1Form::popDennikSpisVlozitClick;
    } else {
        ui->popDennikSpisVlozit->setText(QStringLiteral("&Vybrať z ") + shown(dossier));
        m_spisVlozitHandler = &TKolvar1Form::popDennikSpisVybratClick;
    }
}

// Dossier commands.

void TKolvar1Form::connectDossierCommands()
{
    auto on = [this](QAction *action, void (TKolvar1Form::*handler)()) { onTriggered(action, handler); };
    on(ui->popSpisyZaznamy, &TKolvar1Form::popSpisyZaznamyClick);
    on(ui->popSpisyNovy, &TKolvar1Form::popSpisyNovyClick);
    on(ui->popDennikSpisNovy, &TKolvar1Form::popDennikSpisNovyClick);
    on(ui->popSpisyVlozExist, &TKolvar1Form::popSpisyVlozExistClick);
    // The handler is read when the item is triggered, so it is the one the latest popup chose.
    connect(ui->popDennikSpisVlozit, &QAction::triggered, this,
            [this] { widgets::showingErrors([this] { (this->*m_spisVlozitHandler)(); }); });
    on(ui->popSpisyOprav, &TKolvar1Form::DBgSpisyDblClick);
    on(ui->popSpisyZmaz, &TKolvar1Form::popSpisyZmazClick);
    connect(ui->DBgSpisy, &widgets::DBGrid::rowDoubleClicked, this, [this] { DBgSpisyDblClick(); });
    connect(ui->popupRSpisy, &QMenu::aboutToShow, this, &TKolvar1Form::popupRSpisyPopup);
}

bool TKolvar1Form::editDossierInDialog()
{
    // Without a dossier dialog the pending dossier row is cancelled and counted as not done.
    if (!m_dossier) {
        m_dm.QRSpisy.Cancel();
        return false;
    }
    return m_dossier->EditSpis();
}

void TKolvar1Form::openJournal(const QStringList &sql)
{
    journalsql::reopen(m_dm.QKolvar, sql);
}

void TKolvar1Form::popSpisyZaznamyClick()
{
    if (!m_dossiers.hasDossier())
        return;
    // The journal is replaced by the dossier's records of any office; listHeading then finds the
    // statement changed and prints no period.
    openJournal(journalsql::dossierRecords(m_dm, m_dossiers.selectedDossier()));
    ui->pcKolvar->setCurrentWidget(ui->tabKolvar);
}

void TKolvar1Form::popSpisyNovyClick()
{
    if (!m_canWrite)
        return;
    // The notice is shown whether or not the append succeeded; the dialog opens only when it did.
    const CommandOutcome appended = m_dossiers.appendForRecord();
    widgets::show(appended.notice);
    if (appended.done)
        editDossierInDialog();
}

void TKolvar1Form::popDennikSpisNovyClick()
{
    // The record goes into the dossier under the number it was finally given in the dialog.
    if (m_canWrite && m_dossiers.appendFromRecord() && editDossierInDialog())
        m_dossiers.fileRecordInto(m_dossiers.selectedDossier());
}

void TKolvar1Form::popSpisyVlozExistClick()
{
    if (!m_canWrite)
        return;
    QString id;
    // Cancelling the input asks nothing further and changes nothing.
    if (!widgets::DialogService::instance().inputQuery(QStringLiteral("Pridanie do spisu"),
                                                       QStringLiteral("Vložiť existujúci záznam:"), id))
        return;
    // The dossier is read before the journal is reopened.
    const QString dossier = m_dossiers.selectedDossier();
    // The journal keeps showing the search's result.
    openJournal(journalsql::recordById(m_dm, id));
    widgets::show(m_dossiers.fileFoundRecord(id, dossier));
}

void TKolvar1Form::popDennikSpisVlozitClick()
{
    if (m_canWrite)
        m_dossiers.fileRecordInto(m_dossiers.selectedDossier());
}

void TKolvar1Form::popDennikSpisVybratClick()
{
    // An empty QVariant is passed as the dossier, which takes the record out of the one it is in.
    if (m_canWrite)
        m_dossiers.fileRecordInto(QVariant());
}

void TKolvar1Form::DBgSpisyDblClick()
{
    if (m_dossiers.openForEdit())
        editDossierInDialog();
}

void TKolvar1Form::popSpisyZmazClick()
{
    // The user confirms before the dossier is deleted.
    if (m_canWrite && m_dossiers.hasDossier() && widgets::confirm(m_dossiers.deleteQuestion(), QStringLiteral("Potvrď zmazanie")))
        m_dossiers.deleteDossier();
}

void TKolvar1Form::popupRSpisyPopup()
{
    // With no current dossier, the commands that work on one are disabled; filing and deleting
    // also need the write right.
    const bool current = m_dossiers.hasDossier();
    for (QAction *a : {ui->popSpisyZaznamy, ui->popSpisyOprav, ui->popSpisyTlac})
        a->setEnabled(current);
    // Filing into and deleting a dossier still need the write right.
    for (QAction *a : {ui->popSpisyVloz->menuAction(), ui->popSpisyZmaz})
        a->setEnabled(current && m_canWrite);
}

// Frame commands.

void TKolvar1Form::tbOtvorClick()
{
    // The dossier page opens its dossier (the dossier commands connect it); elsewhere the record.
    if (onDossierPage())
        DBgSpisyDblClick();
    else
        DBgDennikDblClick();
}

void TKolvar1Form::tbZmazClick()
{
    if (onDossierPage())
        popSpisyZmazClick();
    else
        PostaZmaz1Click();
}

void TKolvar1Form::tbKoniecClick()
{
    close();
}

void TKolvar1Form::tbPomocClick()
{
    // The manual lies beside the program, wherever the program was started from; a viewer that
    // cannot be started is not reported.
    platform::shellOpen(QCoreApplication::applicationDirPath() + QStringLiteral("/manual.pdf"));
}

// Output and settings commands.

void TKolvar1Form::setPrinters(reports::PrinterAccess printers)
{
    m_output->setPrinters(std::move(printers));
}

reports::ListHeading TKolvar1Form::listHeading(bool dossiers) const
{
    reports::ListHeading heading;
    heading.office = ui->cbRPodatelne->currentText();
    // A list that another command replaced names the days of its rows.
    const ListPeriod &period = dossiers ? m_dossierPeriod : m_journalPeriod;
    const QString sql = GetSQL(dossiers ? m_dm.QRSpisy : m_dm.QKolvar);
    // The stored period applies while the list's statement begins with the one it was worked out
    // for. Quick filters only append conditions, so they keep it; a statement replaced by another
    // command drops it.
    if (!period.sql.isEmpty() && sql.startsWith(period.sql))
        heading.period = period.text;
    return heading;
}

void TKolvar1Form::setSettingsForm(TKolvarSettingsForm *form)
{
    m_admin->setSettingsForm(form);
}

void TKolvar1Form::setAuditProgress(journal::AdminCommands::ProgressFactory factory)
{
    m_admin->setAuditProgress(std::move(factory));
}

void TKolvar1Form::mnuNastaveniaClick()
{
    m_admin->mnuNastaveniaClick();
}

void TKolvar1Form::mnuKontrolaDennikaClick()
{
    m_admin->mnuKontrolaDennikaClick();
}

void TKolvar1Form::closeEvent(QCloseEvent *event)
{
    // A refused close keeps the window open and changes nothing.
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
}

bool TKolvar1Form::FormCloseQuery()
{
    // During application shutdown no dialog is shown; each grid stores what its rules accept, and
    // the close goes ahead.
    if (QCoreApplication::closingDown()) {
        // Nobody to ask: what the rules take is stored, the rest cannot be kept.
        for (widgets::DBGrid *grid : {ui->DBgDennik, ui->DBgNevybavene, ui->DBgSpisy})
            grid->storePendingEdit();
        return true;
    }
    if (!widgets::confirm(QStringLiteral("Skutočne ukončiť program?"), util::ProgramName, widgets::MsgIcon::Information))
        return false;
    return storeGridEdits();
}

bool TKolvar1Form::storeGridEdits()
{
    // Both journal grids edit QKolvar, so giving one up cancels the other's pending changes too.
    const std::pair<widgets::DBGrid *, db::Query *> grids[] = {
        {ui->DBgDennik, &m_dm.QKolvar}, {ui->DBgNevybavene, &m_dm.QKolvar}, {ui->DBgSpisy, &m_dm.QRSpisy}};
    for (const auto &[grid, query] : grids) {
        QString reason;
        if (grid->storePendingEdit(&reason))
            continue;
        // Answering "back" puts the focus on the grid with the refused edit, if visible, and stops
        // the whole action.
        if (!askDiscardEdit(reason)) {
            if (grid->isVisible())
                grid->setFocus();
            return false;
        }
        // Given up: the row as it is stored, and nothing of it left waiting to be written.
        if (query->IsEditing())
            query->Cancel();
        query->CancelUpdates();
        // Change-log rows waiting for the journal's edit are cancelled with it, so no log entry
        // stays for an edit that was dropped.
        if (query == &m_dm.QKolvar && m_dm.QKolvarZmeny.Active())
            m_dm.QKolvarZmeny.CancelUpdates();
    }
    return true;
}

bool TKolvar1Form::askDiscardEdit(const QString &reason)
{
    // "Späť" is the default and the answer to Esc: nothing typed goes by a reflex.
    QMessageBox box(QMessageBox::Warning, util::ProgramName,
                    QStringLiteral("Zmeny v zázname nie je možné uložiť:\n%1\n\nZahodiť ich?").arg(reason), QMessageBox::NoButton,
                    this);
    box.setObjectName(QStringLiteral("dlgZahoditZmeny"));
    // Plain text, so the reason from the grid is shown as written and never read as markup.
    box.setTextFormat(Qt::PlainText);
    QPushButton *discard = box.addButton(QStringLiteral("&Zahodiť zmeny"), QMessageBox::DestructiveRole);
    discard->setObjectName(QStringLiteral("btnZahodit"));
    QPushButton *back = box.addButton(QStringLiteral("&Späť k úprave"), QMessageBox::RejectRole);
    back->setObjectName(QStringLiteral("btnSpat"));
    box.setDefaultButton(back);
    box.setEscapeButton(back);
    widgets::DialogService::instance().runModal(&box);
    // Only an explicit click on "discard" counts; closing the box or Esc selects back.
    return box.clickedButton() == discard;
}

void TKolvar1Form::FormClose()
{
    // Attachments are closed first, then the journal they belong to, then the dossiers.
    m_dm.QKolvarPrilohy.Close();
    m_dm.QKolvar.Close();
    m_dm.QRSpisy.Close();
}

// Finding records.

void TKolvar1Form::tabNevybaveneShow()
{
    const QString department = m_dm.UtvarUzivatela();
    ui->lNevybavene->setText(QStringLiteral("Nevybavené registratúrne záznamy pridelené používateľovi \"%1\" alebo útvaru \"%2\":")
                                 .arg(m_dm.Uzivatel.Meno, department));
    db::Query &q = m_dm.QKolvar;
    q.Close();
    SetSQL(q, journalsql::unresolved(m_dm, m_dm.Podatelna, m_dm.Uzivatel.Meno, department, m_dm.Today()).join(CRLF));
    // The period is paired with the statement just set, so the heading names the unresolved list's
    // 30 days.
    m_journalPeriod = {GetSQL(q), journalsql::unresolvedPeriod(m_dm.Today())};
    q.Open();
}

void TKolvar1Form::pcKolvarChange()
{
    QWidget *page = ui->pcKolvar->currentWidget();
    const bool unresolved = page == ui->tabNevybavene;
    // Moving between pages that share QKolvar in the same mode, or to the dossier page, reads
    // nothing again; only entering or leaving the unresolved list does.
    if (unresolved == m_unresolvedShown) {
        m_page = page;
        return;
    }
    // The list being left is read again; what was typed into it is stored first.
    if (!storeGridEdits()) {
        // The blocker keeps the restoring setCurrentWidget from calling this handler again.
        const QSignalBlocker blocker(ui->pcKolvar);
        ui->pcKolvar->setCurrentWidget(m_page);
        return;
    }
    m_page = page;
    try {
        if (unresolved) {
            // The journal's statement and period are saved before the unresolved list replaces
            // them, and are restored when the page is left.
            m_journalSQL = GetSQL(m_dm.QKolvar);
            m_savedJournalPeriod = m_journalPeriod;
            m_unresolvedShown = true;
            tabNevybaveneShow();
        } else {
            m_unresolvedShown = false;
            db::Query &q = m_dm.QKolvar;
            q.Close();
            SetSQL(q, m_journalSQL);
            m_journalPeriod = m_savedJournalPeriod;
            q.Open();
        }
    } catch (...) {
        // A failing query is reported here instead of propagating out of the tab signal; the page
        // stays switched.
        widgets::showError(std::current_exception());
    }
}
