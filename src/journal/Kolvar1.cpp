#include "journal/Kolvar1.h"

#include "ui_Kolvar1.h"

#include "admin/KolvarSettings.h"
#include "admin/KolvarSpis.h"
#include "admin/KolvarVyradenie.h"
#include "controls/xCtrls2.h"
#include "data/JournalAudit.h"
#include "data/KolvarDM.h"
#include "db/Field.h"
#include "detail/KolvarD.h"
#include "journal/ExportCommand.h"
#include "journal/JournalIcons.h"
#include "journal/JournalRowStyle.h"
#include "journal/JournalSql.h"
#include "journal/KolvarKontrola.h"
#include "journal/SealCommands.h"
#include "journal/KolvarZmeny.h"
#include "reports/PrintCommands.h"
#include "platform/Shell.h"
#include "util/CommaText.h"
#include "util/Errors.h"
#include "widgets/CharCase.h"
#include "widgets/DBDateEdit.h"
#include "widgets/DBEdit.h"
#include "widgets/DialogService.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGroupBox>
#include <QScreen>
#include <QComboBox>
#include <QAbstractItemView>
#include <QKeyEvent>
#include <QSignalBlocker>
#include <QScrollBar>
#include <QShortcut>
#include <QPainter>
#include <QMessageBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace {

const QString CRLF = QStringLiteral("\r\n");

// A filter's dates: one typed in part is left out, one that cannot exist (31.02.) is refused
// with a message naming it, and the panel stays as typed for correcting.
bool filterDatesUsable(std::initializer_list<widgets::DBDateEdit *> edits)
{
    for (widgets::DBDateEdit *edit : edits) {
        if (edit->isComplete() && !edit->date().isValid()) {
            widgets::showError(edit->refusal(), QStringLiteral("Filter"));
            edit->setFocus();
            return false;
        }
    }
    return true;
}

// The columns that identify a row or that rules set are shown, never typed into.
QList<widgets::DBGridColumn> withProtectedColumns(QList<widgets::DBGridColumn> columns, const QStringList &protectedNames)
{
    for (widgets::DBGridColumn &c : columns)
        c.readOnly = protectedNames.contains(c.fieldName, Qt::CaseInsensitive);
    return columns;
}

}  // namespace

TKolvar1Form::TKolvar1Form(TDMR &dm, QWidget *parent)
    : QMainWindow(parent), m_dm(dm), ui(new Ui::TKolvar1Form), m_records(dm), m_dossiers(dm),
      m_print(std::make_unique<reports::PrintCommands>(dm)), m_export(std::make_unique<journal::ExportCommand>(this)),
      m_auditProgress([this] { return audit::progressBar(this); }),
      m_seals(std::make_unique<journal::SealCommands>(dm, this))
{
    ui->setupUi(this);
    setUpIcons();
    setUpGrids();
    setUpFilterPanels();
    setUpPageKeys();
    connectPrintHeading();
    connectCommands();
    connectOutputCommands();
    connectFilterCommands();
    connectDossierCommands();
    FormCreate();
    m_page = ui->pcKolvar->currentWidget();
}

TKolvar1Form::~TKolvar1Form() = default;

void TKolvar1Form::setUpIcons()
{
    using I = JournalIcon;
    const std::pair<QAction *, I> icons[] = {
        {ui->tbDPosta, I::Incoming},        {ui->tbOPosta, I::Outgoing},          {ui->tbIPosta, I::Internal},
        {ui->tbOtvor, I::Edit},             {ui->tbZmaz, I::Delete},              {ui->tbTlac, I::Print},
        {ui->tbFilter, I::Filter},          {ui->tbKoniec, I::Exit},              {ui->tbPomoc, I::Manual},
        {ui->PostaNova1->menuAction(), I::New}, {ui->mnuDPosta1, I::Incoming},    {ui->mnuOPosta1, I::Outgoing},
        {ui->mnuIPosta1, I::Internal},      {ui->mnuKopia1, I::Copy},             {ui->mnuSuvisiaca1, I::RelatedRecord},
        {ui->mnuOdpoved1, I::Outgoing},     {ui->PostaOprav1, I::Edit},           {ui->PostaZmaz1, I::Delete},
        {ui->PostaTlac->menuAction(), I::Print}, {ui->PostaExport1->menuAction(), I::Export},
        {ui->popDennikNovy->menuAction(), I::New}, {ui->popDPosta, I::Incoming},  {ui->popOPosta, I::Outgoing},
        {ui->popIPosta, I::Internal},       {ui->popKopia, I::Copy},              {ui->popSuvisiaca, I::RelatedRecord},
        {ui->popOdpoved, I::Outgoing},      {ui->popDennikOprav, I::Edit},        {ui->popDennikZmaz, I::Delete},
        {ui->popDennikFilter->menuAction(), I::Filter}, {ui->popDennikTlac, I::Print}, {ui->popDennikZmeny, I::History},
        {ui->popDennikSpis->menuAction(), I::Dossiers}, {ui->popKoniec, I::Exit},
        {ui->popSpisyZaznamy, I::New},      {ui->popSpisyNovy, I::Dossiers},      {ui->popSpisyVloz->menuAction(), I::New},
        {ui->popSpisyVlozDPosta, I::Incoming}, {ui->popSpisyVlozOPosta, I::Outgoing}, {ui->popSpisyVlozIPosta, I::Internal},
        {ui->popSpisyVlozExist, I::ExistingRecord}, {ui->popSpisyOprav, I::Edit}, {ui->popSpisyZmaz, I::Delete},
        {ui->popSpisyTlac, I::Print},       {ui->popNevybaveneOtvor, I::Edit},
    };
    for (const auto &[action, icon] : icons)
        action->setIcon(journalIcon(icon));
    ui->pcKolvar->setTabIcon(ui->pcKolvar->indexOf(ui->tabRSpisy), journalIcon(I::Dossiers));
    ui->pcKolvar->setTabIcon(ui->pcKolvar->indexOf(ui->tabKolvar), journalIcon(I::New));
    ui->pcKolvar->setTabIcon(ui->pcKolvar->indexOf(ui->tabNevybavene), journalIcon(I::Unresolved));
    ui->ToolBar1->setIconSize(QSize(24, 24));
}

QList<widgets::DBGridColumn> TKolvar1Form::scaledToFont(QList<widgets::DBGridColumn> columns) const
{
    // The widths fit a small font whose digits are 6 pixels wide; a larger font widens them alike.
    const double factor = qMax(1.0, fontMetrics().horizontalAdvance(QLatin1Char('0')) / 6.0);
    for (widgets::DBGridColumn &c : columns)
        c.width = qRound(c.width * factor);
    return columns;
}

void TKolvar1Form::setUpGrids()
{
    using widgets::DBGridColumn;
    ui->DBgSpisy->setDataSource(&m_dm.DSRSpisy);
    ui->DBgSpisy->setColumns(withProtectedColumns(scaledToFont({
        {QStringLiteral("#"), QStringLiteral("c_podatelne"), 24, true},
        {QStringLiteral("Útvar"), QStringLiteral("utvar"), 80, true},
        {QStringLiteral("ID Spisu"), QStringLiteral("id_spisu"), 85, true},
        {QStringLiteral("Značka"), QStringLiteral("znacka"), 48, true},
        {QStringLiteral("Založený"), QStringLiteral("d_vystav"), 62, true},
        {QStringLiteral("Popis spisu"), QStringLiteral("popis"), 64, false},
    }), TDMR::ProtectedDossierColumns()));
    ui->DBgSpisy->setAlternateRowColor(QColor(0xFF, 0xFA, 0xCD));

    const QList<DBGridColumn> journal = {
        {QStringLiteral("#"), QStringLiteral("c_podatelne"), 20, true},
        {QStringLiteral("Typ"), QStringLiteral("typ_posty1"), 26, true},
        {QStringLiteral("ID záznamu"), QStringLiteral("id_posty"), 74, true},
        {QStringLiteral("Značka"), QStringLiteral("znacka"), 44, true},
        {QStringLiteral("Odosielateľ"), QStringLiteral("Odosielatel"), 64, false},
        {QStringLiteral("Adresát"), QStringLiteral("Adresat"), 64, false},
        {QStringLiteral("Vec"), QStringLiteral("Vec"), 64, false},
        {QStringLiteral("Dátum záznamu"), QStringLiteral("d_posty"), 82, true},
        {QStringLiteral("Poznámka"), QStringLiteral("Poznamka"), 64, false},
    };
    const QList<DBGridColumn> unresolved = {
        {QStringLiteral("#"), QStringLiteral("c_podatelne"), 20, true},
        {QStringLiteral("Typ"), QStringLiteral("typ_posty1"), 26, true},
        {QStringLiteral("ID záznamu"), QStringLiteral("id_posty"), 74, true},
        {QStringLiteral("Značka"), QStringLiteral("znacka"), 44, true},
        {QStringLiteral("Odosielateľ"), QStringLiteral("Odosielatel"), 64, false},
        {QStringLiteral("Vec"), QStringLiteral("Vec"), 64, false},
        {QStringLiteral("Pridelené"), QStringLiteral("d_pridel"), 72, true},
        {QStringLiteral("Komu"), QStringLiteral("komu_pridel"), 100, true},
        {QStringLiteral("Poznámka"), QStringLiteral("Poznamka"), 64, false},
    };
    // A click on a column's title sorts the list through the database.
    ui->DBgSpisy->setSortable(true);
    for (auto [grid, columns] : {std::pair{ui->DBgDennik, journal}, std::pair{ui->DBgNevybavene, unresolved}}) {
        grid->setSortable(true);
        grid->setDataSource(&m_dm.DSKolvar);
        grid->setColumns(withProtectedColumns(scaledToFont(columns), TDMR::ProtectedRecordColumns()));
        // What may be typed in place obeys the detail dialog's rules (control code, edit policy).
        grid->setEditCheck([this](const db::Field &field) { m_dm.checkInPlaceEdit(field.FieldName()); });
        grid->setAlternateRowColor(QColor(0xF0, 0xF0, 0xF0));
        grid->setBooleanCheckBoxes(true);
        // Deleting a record from the grid obeys the same checks as the delete command.
        grid->setDeleteHook([this] { PostaZmaz1Click(); });
        // A new record is made by the new-record commands (numbered, reserved, completed in its
        // dialog, logged); a row typed at the end of the list would bypass all of them.
        grid->setAllowInsert(false);
    }

    const std::pair<widgets::DBGrid *, QMenu *> popups[] = {
        {ui->DBgSpisy, ui->popupRSpisy}, {ui->DBgDennik, ui->popupKolvar}, {ui->DBgNevybavene, ui->popupNevybavene}};
    for (const auto &[grid, menu] : popups) {
        grid->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(grid, &QWidget::customContextMenuRequested, this,
                [grid, menu](const QPoint &pos) { menu->popup(grid->viewport()->mapToGlobal(pos)); });
    }
}

void TKolvar1Form::onTriggered(QAction *action, void (TKolvar1Form::*handler)())
{
    connect(action, &QAction::triggered, this, [this, handler] { widgets::showingErrors([&] { (this->*handler)(); }); });
}

void TKolvar1Form::connectCommands()
{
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
    connect(ui->DBgDennik, &widgets::DBGrid::rowDoubleClicked, this, [this](int row) {
        if (row >= 0)
            DBgDennikDblClick();
    });
    connect(ui->DBgNevybavene, &widgets::DBGrid::rowDoubleClicked, this, [this](int row) {
        if (row >= 0)
            DBgDennikDblClick();
    });
    connect(ui->popupKolvar, &QMenu::aboutToShow, this, &TKolvar1Form::popupKolvarPopup);
    connect(ui->cbRPodatelne, &QComboBox::activated, this, [this] { cbRPodatelneChange(); });
    // The shortcuts of the popups work while the window has the focus, not only in the open popup.
    for (QAction *a : {ui->popDennikOprav, ui->popDennikTlac, ui->popDennikWeb})
        addAction(a);
}

void TKolvar1Form::connectOutputCommands()
{
    auto on = [this](QAction *action, void (TKolvar1Form::*handler)()) { onTriggered(action, handler); };
    for (QAction *a : {ui->tbTlac, ui->PostaTlac2, ui->popSpisyTlac})
        on(a, &TKolvar1Form::tbTlacClick);
    for (QAction *a : {ui->PostaTlac1, ui->popDennikTlac})
        on(a, &TKolvar1Form::PostaTlac1Click);
    on(ui->ExportToFile, &TKolvar1Form::ExportToFileClick);
    on(ui->popDennikZmeny, &TKolvar1Form::popDennikZmenyClick);
    on(ui->mnuNastavenia, &TKolvar1Form::mnuNastaveniaClick);
    on(ui->mnuKontrolaDennika, &TKolvar1Form::mnuKontrolaDennikaClick);
    on(ui->mnuZapecatit, &TKolvar1Form::mnuZapecatitClick);
    on(ui->mnuPecatDna, &TKolvar1Form::mnuPecatDnaClick);
    on(ui->mnuExportPecati, &TKolvar1Form::mnuExportPecatiClick);
    on(ui->mnuNavrhVyradenia, &TKolvar1Form::mnuNavrhVyradeniaClick);
    for (QPushButton *b : {ui->btnDennikTlac, ui->btnSpisyTlac})
        connect(b, &QPushButton::clicked, this, &TKolvar1Form::tbTlacClick);
}

void TKolvar1Form::FormCreate()
{
    ui->filterTYP3->clear();
    ui->filterTYP3->addItems(util::commaTextItems(m_dm.Typ3));
    ui->pcKolvar->setCurrentWidget(ui->tabKolvar);
}

void TKolvar1Form::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    // The first show centres the window and then sets it up; an error here must not stop the
    // window from appearing.
    if (const QScreen *screen = this->screen()) {
        // Most of the screen for the lists, never less than the window's least size.
        const QSize room = screen->availableGeometry().size() * 0.92;
        resize(room.expandedTo(minimumSize()) - (frameGeometry().size() - size()));
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    widgets::showingErrors([this] { FormShow(); });
}

void TKolvar1Form::FormShow()
{
    // Attachment files go into the folder tree, one folder per year, unless kept in the database.
    if (m_detail && !m_dm.PrilohyAdresar.isEmpty())
        m_detail->setAttachmentFolder(m_dm.PrilohyAdresar, TDBFileListView::yearSubDir(m_dm.Today()));

    db::Query &offices = m_dm.QRPodatelne;
    offices.Close();
    m_parsedArguments = TKolvarArguments::parse(m_argumentsSet ? m_arguments : QCoreApplication::arguments().mid(1));
    SetSQL(offices, m_parsedArguments.applyToOfficeSQL(m_dm.offeredOfficesSQL().join(CRLF)));
    ui->mnuNastavenia->setVisible(m_parsedArguments.settingsVisible);
    ui->mnuKontrolaDennika->setVisible(m_parsedArguments.settingsVisible);
    ui->mnuPecate->menuAction()->setVisible(m_parsedArguments.settingsVisible);
    ui->mnuNavrhVyradenia->setVisible(m_parsedArguments.settingsVisible);
    if (m_detail && m_parsedArguments.editRecordDate)
        m_detail->setRecordDateEditable(true);
    const QString restriction = m_parsedArguments.officeFilter();
    offices.setFilter(restriction);
    offices.setFiltered(!restriction.isEmpty());

    offices.Open();
    ui->cbRPodatelne->clear();
    for (offices.First(); !offices.Eof(); offices.Next()) {
        ui->cbRPodatelne->addItem(offices.FieldByName(QStringLiteral("znak")).AsString() + QLatin1Char(' ')
                                  + offices.FieldByName(QStringLiteral("nazov")).AsString());
    }
    ui->cbRPodatelne->setCurrentIndex(0);
    cbRPodatelneChange();
}

void TKolvar1Form::cbRPodatelneChange()
{
    // What was typed into the lists belongs to the office being left.
    if (m_officeItem >= 0 && !storeGridEdits()) {
        ui->cbRPodatelne->setCurrentIndex(m_officeItem);
        return;
    }
    db::Query &offices = m_dm.QRPodatelne;
    const int item = ui->cbRPodatelne->currentIndex();
    if (offices.Active() && !offices.IsEmpty() && item >= 0) {
        offices.First();
        offices.MoveBy(item);
        m_dm.SetPodatelna(qint16(offices.FieldByName(QStringLiteral("c_podatelne")).AsInteger()));
    }

    m_dm.QRSpisy.Close();
    SetSQL(m_dm.QRSpisy, journalsql::ownOpenDossiers(m_dm, m_dm.Podatelna, m_dm.Uzivatel.Meno).join(CRLF));
    m_dm.QRSpisy.Open();

    openJournal(journalsql::recordsOfDay(m_dm, m_dm.Podatelna, m_dm.Today()));
    m_officeItem = item;
    m_journalPeriod = {GetSQL(m_dm.QKolvar), journalsql::dayPeriod(m_dm.Today())};
    m_dossierPeriod = {};

    applyWriteRight(m_dm.Opravnenie().write);
    // "Nevybavené" shows the new office's unresolved records; the journal its records of today.
    if (m_unresolvedShown) {
        m_journalSQL = GetSQL(m_dm.QKolvar);
        m_savedJournalPeriod = m_journalPeriod;
        tabNevybaveneShow();
    }
}

void TKolvar1Form::applyWriteRight(bool canWrite)
{
    m_canWrite = canWrite;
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
        if (onDossierPage())
            widgets::show(m_records.fileNewInto(m_dossiers.selectedDossier()));
        if (m_records.reserveNew())
            m_records.finishNew(editRecordInDialog());
    } catch (...) {
        m_records.abandonNew();
        throw;
    }
}

bool TKolvar1Form::editRecordInDialog()
{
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
    ui->popDennikWeb->setChecked(m_records.isPublished());
    const QString dossier = m_records.recordDossier();
    // An "&" in a number is shown as it is, not taken for the item's key.
    const auto shown = [](QString text) { return text.replace(QLatin1Char('&'), QStringLiteral("&&")); };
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
    connect(ui->btnSpisyFilter, &QPushButton::clicked, this, &TKolvar1Form::btnSpisyFilterClick);
    connect(ui->btnSpisyFiltruj, &QPushButton::clicked, this, &TKolvar1Form::btnSpisyFiltrujClick);
    on(ui->popSpisyZaznamy, &TKolvar1Form::popSpisyZaznamyClick);
    on(ui->popSpisyNovy, &TKolvar1Form::popSpisyNovyClick);
    on(ui->popDennikSpisNovy, &TKolvar1Form::popDennikSpisNovyClick);
    on(ui->popSpisyVlozExist, &TKolvar1Form::popSpisyVlozExistClick);
    connect(ui->popDennikSpisVlozit, &QAction::triggered, this,
            [this] { widgets::showingErrors([this] { (this->*m_spisVlozitHandler)(); }); });
    on(ui->popSpisyOprav, &TKolvar1Form::DBgSpisyDblClick);
    on(ui->popSpisyZmaz, &TKolvar1Form::popSpisyZmazClick);
    connect(ui->DBgSpisy, &widgets::DBGrid::rowDoubleClicked, this, [this] { DBgSpisyDblClick(); });
    connect(ui->popupRSpisy, &QMenu::aboutToShow, this, &TKolvar1Form::popupRSpisyPopup);
    // Dossier numbers and departments are kept in capitals.
    for (QLineEdit *edit : {ui->filterSpisyID_SPISU, ui->filterSpisyUTVAR})
        edit->setValidator(new widgets::UpperCaseValidator(edit));
}

bool TKolvar1Form::editDossierInDialog()
{
    if (!m_dossier) {
        m_dm.QRSpisy.Cancel();
        return false;
    }
    return m_dossier->EditSpis();
}

void TKolvar1Form::openJournal(const QStringList &sql)
{
    db::Query &q = m_dm.QKolvar;
    q.Close();
    SetSQL(q, sql.join(CRLF));
    q.Open();
}

void TKolvar1Form::btnSpisyFilterClick()
{
    QGroupBox *panel = ui->gbSpisyFilter;
    panel->setVisible(!panel->isVisible());
    if (panel->isVisible()) {
        panel->raise();
        ui->filterSpisyD_VYSTAV1->setFocus();
    }
}

void TKolvar1Form::btnSpisyFiltrujClick()
{
    if (!filterDatesUsable({ui->filterSpisyD_VYSTAV1, ui->filterSpisyD_VYSTAV2}))
        return;
    DossierFilterFields fields;
    fields.dateFrom = ui->filterSpisyD_VYSTAV1->editText();
    fields.dateTo = ui->filterSpisyD_VYSTAV2->editText();
    fields.id = ui->filterSpisyID_SPISU->text();
    fields.unit = ui->filterSpisyUTVAR->text();
    fields.text = ui->filterSpisyPOPIS->text();
    fields.openOnly = ui->filterSpisyOtvorene->isChecked();
    if (!storeGridEdits())
        return;
    db::Query &d = m_dm.QRSpisy;
    d.Close();
    // Refused, the list stays empty and the typed conditions stay for correcting.
    if (!widgets::showingErrors([&] {
            SetSQL(d, journalsql::dossierFilter(m_dm, fields, m_dm.Podatelna).join(CRLF));
            d.Open();
        }))
        return;
    m_dossierPeriod = {GetSQL(d), journalsql::dossierFilterPeriod(fields)};
    ui->filterSpisyID_SPISU->clear();
    ui->filterSpisyUTVAR->clear();
    ui->filterSpisyPOPIS->clear();
    ui->gbSpisyFilter->hide();
}

void TKolvar1Form::popSpisyZaznamyClick()
{
    if (!m_dossiers.hasDossier())
        return;
    openJournal(journalsql::dossierRecords(m_dm, m_dossiers.selectedDossier()));
    ui->pcKolvar->setCurrentWidget(ui->tabKolvar);
}

void TKolvar1Form::popSpisyNovyClick()
{
    if (!m_canWrite)
        return;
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
    if (!widgets::DialogService::instance().inputQuery(QStringLiteral("Pridanie do spisu"),
                                                       QStringLiteral("Vložiť existujúci záznam:"), id))
        return;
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
    if (m_canWrite && m_dossiers.hasDossier() && widgets::confirm(m_dossiers.deleteQuestion(), QStringLiteral("Potvrď zmazanie")))
        m_dossiers.deleteDossier();
}

void TKolvar1Form::popupRSpisyPopup()
{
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

// Output, history and settings commands.

void TKolvar1Form::setPrinters(reports::PrinterAccess printers)
{
    m_print = std::make_unique<reports::PrintCommands>(m_dm, std::move(printers));
    connectPrintHeading();
}

void TKolvar1Form::connectPrintHeading()
{
    m_print->heading = [this](bool dossiers) { return listHeading(dossiers); };
}

reports::ListHeading TKolvar1Form::listHeading(bool dossiers) const
{
    reports::ListHeading heading;
    heading.office = ui->cbRPodatelne->currentText();
    // A list that another command replaced names the days of its rows.
    const ListPeriod &period = dossiers ? m_dossierPeriod : m_journalPeriod;
    const QString sql = GetSQL(dossiers ? m_dm.QRSpisy : m_dm.QKolvar);
    if (!period.sql.isEmpty() && sql.startsWith(period.sql))
        heading.period = period.text;
    return heading;
}

void TKolvar1Form::tbTlacClick()
{
    m_print->tbTlac(onDossierPage());
}

void TKolvar1Form::PostaTlac1Click()
{
    m_print->PostaTlac1();
}

void TKolvar1Form::ExportToFileClick()
{
    m_export->ExportToFile(m_dm.QKolvar);
}

void TKolvar1Form::popDennikZmenyClick()
{
    if (!m_history)
        m_history = new TKolvarZmenyForm(m_dm, this);
    widgets::DialogService::instance().runModal(m_history);
}

void TKolvar1Form::mnuNastaveniaClick()
{
    // The hidden menu item is not the only way here; the switch is what grants it.
    if (m_settings && m_parsedArguments.settingsVisible)
        widgets::DialogService::instance().runModal(m_settings);
}

void TKolvar1Form::mnuKontrolaDennikaClick()
{
    // Like the settings, checking every office's journal belongs to the administrator's switch.
    if (!m_parsedArguments.settingsVisible)
        return;
    audit::Options options;
    QString scope;
    if (!askAuditScope(options.office, scope))
        return;
    const auto exported = m_seals->askExportedSeals();
    if (!exported)
        return;
    options.exportedSeals = *exported;
    options.checkControlCodes = m_dm.UseKontrolnyKod;
    options.now = m_dm.Now();
    options.attachmentsFolder = m_dm.PrilohyAdresar;
    audit::Result result;
    {
        // The bar goes when the audit is over.
        const util::Progress progress = m_auditProgress();
        result = audit::run(m_dm.DBR, options, progress);
    }
    if (result.cancelled || result.findings.empty()) {
        widgets::inform(result.cancelled ? audit::cancelledText(result.recordsChecked)
                                         : audit::cleanJournalText(result.recordsChecked),
                        QStringLiteral("Kontrola denníka"));
        return;
    }
    if (!m_kontrola)
        m_kontrola = new TKolvarKontrolaForm(m_dm, this);
    m_kontrola->setResult(result, scope);
    widgets::DialogService::instance().runModal(m_kontrola);
}

// The seals belong to the administrator's switch like the audit.
void TKolvar1Form::mnuZapecatitClick()
{
    if (m_parsedArguments.settingsVisible)
        m_seals->sealJournal();
}

void TKolvar1Form::mnuPecatDnaClick()
{
    if (m_parsedArguments.settingsVisible)
        m_seals->showDaySeal();
}

void TKolvar1Form::mnuExportPecatiClick()
{
    if (m_parsedArguments.settingsVisible)
        m_seals->exportSeals();
}

void TKolvar1Form::mnuNavrhVyradeniaClick()
{
    // The disposal proposal is the administrator's, like the settings.
    if (!m_parsedArguments.settingsVisible)
        return;
    if (!m_vyradenie)
        m_vyradenie = new TKolvarVyradenieForm(m_dm, this);
    m_vyradenie->setOffice(m_dm.Podatelna);
    widgets::DialogService::instance().runModal(m_vyradenie);
}

bool TKolvar1Form::askAuditScope(std::optional<int> &office, QString &scope)
{
    const QString all = QStringLiteral("všetky podateľne");
    const QString current = ui->cbRPodatelne->currentText();
    QStringList items;
    if (!current.isEmpty())
        items << QStringLiteral("zvolenú podateľňu (%1)").arg(current);
    items << all;
    int chosen = 0;
    if (!widgets::DialogService::instance().itemQuery(QStringLiteral("Kontrola denníka"), QStringLiteral("Skontrolovať:"), items, chosen))
        return false;
    if (items.value(chosen) == all) {
        office.reset();
        scope = QStringLiteral("Všetky podateľne");
    } else {
        office = m_dm.Podatelna;
        scope = current;
    }
    return true;
}

void TKolvar1Form::closeEvent(QCloseEvent *event)
{
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
}

bool TKolvar1Form::FormCloseQuery()
{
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
    const std::pair<widgets::DBGrid *, db::Query *> grids[] = {
        {ui->DBgDennik, &m_dm.QKolvar}, {ui->DBgNevybavene, &m_dm.QKolvar}, {ui->DBgSpisy, &m_dm.QRSpisy}};
    for (const auto &[grid, query] : grids) {
        QString reason;
        if (grid->storePendingEdit(&reason))
            continue;
        if (!askDiscardEdit(reason)) {
            if (grid->isVisible())
                grid->setFocus();
            return false;
        }
        // Given up: the row as it is stored, and nothing of it left waiting to be written.
        if (query->IsEditing())
            query->Cancel();
        query->CancelUpdates();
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
    box.setTextFormat(Qt::PlainText);
    QPushButton *discard = box.addButton(QStringLiteral("&Zahodiť zmeny"), QMessageBox::DestructiveRole);
    discard->setObjectName(QStringLiteral("btnZahodit"));
    QPushButton *back = box.addButton(QStringLiteral("&Späť k úprave"), QMessageBox::RejectRole);
    back->setObjectName(QStringLiteral("btnSpat"));
    box.setDefaultButton(back);
    box.setEscapeButton(back);
    widgets::DialogService::instance().runModal(&box);
    return box.clickedButton() == discard;
}

void TKolvar1Form::FormClose()
{
    m_dm.QKolvarPrilohy.Close();
    m_dm.QKolvar.Close();
    m_dm.QRSpisy.Close();
}

// Finding records.

void TKolvar1Form::connectFilterCommands()
{
    for (QAction *a : {ui->tbFilter, ui->mnuNajdi})
        onTriggered(a, &TKolvar1Form::tbFilterClick);
    connect(ui->btnDennikFilter, &QPushButton::clicked, this, &TKolvar1Form::btnDennikFilterClick);
    connect(ui->btnDennikFiltruj, &QPushButton::clicked, this, &TKolvar1Form::btnDennikFiltrujClick);
    for (QLineEdit *edit : {ui->filterC_POSTY, ui->filterAdresat})
        edit->setValidator(new widgets::UpperCaseValidator(edit));
    // Errors of the quick filters reach the error box; the journal then stays closed.
    onTriggered(ui->popFilterNevybavene, &TKolvar1Form::popFilterNevybaveneClick);
    onTriggered(ui->popFilterNezaradene, &TKolvar1Form::popFilterNezaradeneClick);
    onTriggered(ui->popFilterSuvisiace, &TKolvar1Form::popFilterSuvisiaceClick);
    onTriggered(ui->popFilterDOP, &TKolvar1Form::popFilterDOPClick);
    connect(ui->pcKolvar, &QTabWidget::currentChanged, this, &TKolvar1Form::pcKolvarChange);
    const auto journalHook = [](int row, const db::Field *field, db::Query &query, widgets::CellStyle &style) {
        rowstyle::journalCell(query, row, field, style);
    };
    ui->DBgDennik->setDrawCellHook(journalHook);
    ui->DBgNevybavene->setDrawCellHook(journalHook);
    ui->DBgSpisy->setDrawCellHook([](int row, const db::Field *, db::Query &query, widgets::CellStyle &style) {
        rowstyle::dossierCell(query, row, style);
    });
}

void TKolvar1Form::tbFilterClick()
{
    if (ui->pcKolvar->currentWidget() == ui->tabRSpisy)
        btnSpisyFilterClick();
    else if (ui->pcKolvar->currentWidget() == ui->tabKolvar)
        btnDennikFilterClick();
}

void TKolvar1Form::btnDennikFilterClick()
{
    ui->gbFilter->setVisible(!ui->gbFilter->isVisible());
    if (ui->gbFilter->isVisible()) {
        ui->gbFilter->raise();
        ui->filterD_POSTY1->setFocus();
    }
}

void TKolvar1Form::btnDennikFiltrujClick()
{
    if (!filterDatesUsable({ui->filterD_POSTY1, ui->filterD_POSTY2}) || !storeGridEdits())
        return;
    JournalFilterFields fields;
    fields.dateFrom = ui->filterD_POSTY1->editText();
    fields.dateTo = ui->filterD_POSTY2->editText();
    fields.id = ui->filterC_POSTY->text();
    fields.sender = ui->filterOdosielatel->text();
    fields.addressee = ui->filterAdresat->text();
    fields.subject = ui->filterObsah->text();
    fields.invoiceNumber = ui->filterC_FA->text();
    fields.amount = ui->filterHODNOTA->text();
    fields.mark = ui->filterZNACKA->currentText();
    fields.type3 = ui->filterTYP3->currentIndex() >= 0 ? ui->filterTYP3->currentText() : QString();
    db::Query &q = m_dm.QKolvar;
    // A filter that cannot be applied shows the empty list, without a message.
    try {
        q.Close();
        SetSQL(q, journalsql::filter(m_dm, fields, m_dm.Podatelna, m_dm.Today()).join(CRLF));
        q.Open();
    } catch (...) {
        try {
            q.Close();
            SetSQL(q, journalsql::emptyList().join(CRLF));
            q.Open();
        } catch (...) {
            q.Close();
        }
    }
    m_journalPeriod = {GetSQL(q), journalsql::filterPeriod(fields, m_dm.Today())};
    clearFilterPanel();
    ui->gbFilter->hide();
}

void TKolvar1Form::clearFilterPanel()
{
    ui->filterD_POSTY1->clearDate();
    ui->filterD_POSTY2->clearDate();
    for (QLineEdit *edit : {ui->filterC_POSTY, ui->filterOdosielatel, ui->filterAdresat, ui->filterObsah, ui->filterC_FA,
                            ui->filterHODNOTA})
        edit->clear();
    ui->filterZNACKA->setCurrentIndex(-1);
    ui->filterZNACKA->setEditText(QString());
    ui->filterTYP3->setCurrentIndex(-1);
}

void TKolvar1Form::toggleJournalFragment(const QString &fragment)
{
    if (!storeGridEdits())
        return;
    db::Query &q = m_dm.QKolvar;
    q.Close();
    SetSQL(q, journalsql::toggleFragment(GetSQL(q), fragment));
    q.Open();
}

void TKolvar1Form::popFilterNevybaveneClick()
{
    toggleJournalFragment(journalsql::unresolvedInternalFragment());
}

void TKolvar1Form::popFilterNezaradeneClick()
{
    toggleJournalFragment(journalsql::unfiledFragment());
}

void TKolvar1Form::popFilterSuvisiaceClick()
{
    const db::Query &q = m_dm.QKolvar;
    // Formed from the current record before the journal closes.
    const QString parent =
        q.Active() && !q.IsEmpty() ? q.FieldByName(QStringLiteral("id_rodica")).AsString() : QString();
    toggleJournalFragment(journalsql::relatedFragment(m_dm, parent));
}

void TKolvar1Form::popFilterDOPClick()
{
    toggleJournalFragment(journalsql::recommendedFragment());
}

void TKolvar1Form::tabNevybaveneShow()
{
    const QString department = m_dm.UtvarUzivatela();
    ui->lNevybavene->setText(QStringLiteral("Nevybavené registratúrne záznamy pridelené používateľovi \"%1\" alebo útvaru \"%2\":")
                                 .arg(m_dm.Uzivatel.Meno, department));
    db::Query &q = m_dm.QKolvar;
    q.Close();
    SetSQL(q, journalsql::unresolved(m_dm, m_dm.Podatelna, m_dm.Uzivatel.Meno, department, m_dm.Today()).join(CRLF));
    m_journalPeriod = {GetSQL(q), journalsql::unresolvedPeriod(m_dm.Today())};
    q.Open();
}

// The filter panels and the keyboard.

namespace {

// Enter in any control of a panel presses its button, also where the control itself would
// take Enter for nothing (a date edit not typed in full, a list, an option).
class EnterPressesButton : public QObject {
public:
    EnterPressesButton(QWidget *panel, QAbstractButton *button) : QObject(panel), m_button(button)
    {
        for (QWidget *w : panel->findChildren<QWidget *>())
            w->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        // Enter in an open list picks its item.
        if (auto *combo = qobject_cast<QComboBox *>(watched); combo && combo->view()->isVisible())
            return false;
        if (auto *view = qobject_cast<QAbstractItemView *>(watched); view && view->isVisible() && view->window() != m_button->window())
            return false;
        if (m_button->isEnabled() && m_button->isVisible())
            m_button->click();
        return true;
    }

private:
    QAbstractButton *m_button;
};

}  // namespace

void TKolvar1Form::setUpFilterPanels()
{
    const std::pair<QGroupBox *, QPushButton *> panels[] = {{ui->gbFilter, ui->btnDennikFiltruj},
                                                            {ui->gbSpisyFilter, ui->btnSpisyFiltruj}};
    for (const auto &[panel, button] : panels) {
        // Drawn over the grid: opaque, so the rows do not show through its texts.
        panel->setAutoFillBackground(true);
        panel->setBackgroundRole(QPalette::Window);
        new EnterPressesButton(panel, button);
    }
    // A date edit as wide as a date, the other fields take the panel's width.
    for (QLineEdit *date : {ui->filterD_POSTY1, ui->filterD_POSTY2, ui->filterSpisyD_VYSTAV1, ui->filterSpisyD_VYSTAV2})
        date->setFixedWidth(date->fontMetrics().horizontalAdvance(QStringLiteral("00.00.00000")) + 16);
    for (QGroupBox *panel : {ui->gbFilter, ui->gbSpisyFilter})
        panel->setMinimumWidth(panel->fontMetrics().averageCharWidth() * 60);
    for (QWidget *page : {ui->tabKolvar, ui->tabRSpisy})
        page->installEventFilter(this);
}

void TKolvar1Form::placeFilterPanels()
{
    const std::pair<QGroupBox *, widgets::DBGrid *> panels[] = {{ui->gbFilter, ui->DBgDennik}, {ui->gbSpisyFilter, ui->DBgSpisy}};
    for (const auto &[panel, grid] : panels) {
        // At the lower right of the rows, clear of the scroll bars, never above the grid's top.
        const QSize size = panel->sizeHint().expandedTo(panel->minimumSizeHint()).expandedTo(panel->minimumSize());
        const QRect rows = grid->geometry();
        const int margin = 12;
        const int x = std::max(rows.left(), rows.right() - grid->verticalScrollBar()->sizeHint().width() - margin - size.width());
        const int y = std::max(rows.top(), rows.bottom() - grid->horizontalScrollBar()->sizeHint().height() - margin - size.height());
        panel->setGeometry(QRect(QPoint(x, y), size));
    }
}

bool TKolvar1Form::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == ui->tabKolvar || watched == ui->tabRSpisy)
        && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show))
        placeFilterPanels();
    return QMainWindow::eventFilter(watched, event);
}

void TKolvar1Form::setUpPageKeys()
{
    // The grids take Page Up and Page Down for themselves; with Ctrl the window switches pages.
    auto *next = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_PageDown), this);
    auto *previous = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_PageUp), this);
    for (QShortcut *shortcut : {next, previous})
        shortcut->setContext(Qt::WindowShortcut);
    connect(next, &QShortcut::activated, this, [this] { switchPage(1); });
    connect(previous, &QShortcut::activated, this, [this] { switchPage(-1); });
}

void TKolvar1Form::switchPage(int step)
{
    const int count = ui->pcKolvar->count();
    ui->pcKolvar->setCurrentIndex((ui->pcKolvar->currentIndex() + step + count) % count);
    // The keys go on to the list of the page now shown.
    if (QWidget *page = ui->pcKolvar->currentWidget()) {
        if (auto *grid = page->findChild<widgets::DBGrid *>())
            grid->setFocus();
    }
}

void TKolvar1Form::pcKolvarChange()
{
    QWidget *page = ui->pcKolvar->currentWidget();
    const bool unresolved = page == ui->tabNevybavene;
    if (unresolved == m_unresolvedShown) {
        m_page = page;
        return;
    }
    // The list being left is read again; what was typed into it is stored first.
    if (!storeGridEdits()) {
        const QSignalBlocker blocker(ui->pcKolvar);
        ui->pcKolvar->setCurrentWidget(m_page);
        return;
    }
    m_page = page;
    try {
        if (unresolved) {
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
        widgets::showError(std::current_exception());
    }
}
