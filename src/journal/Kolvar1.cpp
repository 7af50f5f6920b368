#include "journal/Kolvar1.h"

#include "ui_Kolvar1.h"

#include "admin/KolvarSettings.h"
#include "admin/KolvarSpis.h"
#include "controls/xCtrls2.h"
#include "data/JournalAudit.h"
#include "data/KolvarDM.h"
#include "detail/KolvarD.h"
#include "journal/ExportCommand.h"
#include "journal/JournalRowStyle.h"
#include "journal/JournalSql.h"
#include "journal/KolvarKontrola.h"
#include "journal/KolvarZmeny.h"
#include "reports/PrintCommands.h"
#include "platform/Shell.h"
#include "util/CommaText.h"
#include "util/Errors.h"
#include "widgets/CharCase.h"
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
#include <QStyle>
#include <QTimer>

TKolvar1Form *Kolvar1Form = nullptr;

namespace {

const QString CRLF = QStringLiteral("\r\n");

// A printer with a sheet in and a printed one out, for desktops whose icon theme has none.
QIcon drawnPrinterIcon()
{
    QIcon icon;
    for (const int size : {16, 22, 24, 32, 48}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(size / 16.0, size / 16.0);
        const QPen outline(QColor(70, 74, 82), 0.8);
        p.setPen(outline);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(4.5, 1.5, 7, 5));  // the sheet fed in
        p.setBrush(QColor(128, 138, 152));
        p.drawRoundedRect(QRectF(1.5, 6, 13, 6.2), 1.3, 1.3);  // the printer
        p.setBrush(Qt::white);
        p.drawRect(QRectF(4.5, 10, 7, 4.7));  // the printed sheet
        p.setPen(QPen(QColor(150, 150, 150), 0.7));
        p.drawLine(QPointF(5.8, 11.9), QPointF(10.2, 11.9));
        p.drawLine(QPointF(5.8, 13.3), QPointF(9.2, 13.3));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(70, 190, 90));
        p.drawEllipse(QPointF(12.4, 8.1), 0.8, 0.8);  // the light
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

// The pictures of the window by index: 0 incoming, 1 outgoing, 2 internal mail, 3 new / journal,
// 4 existing record, 5 related record, 6 edit, 7 delete, 8 print, 9 filter, 10 exit, 11 copy,
// 12 dossiers, 13 unresolved, 14 export, 15 history, 16 manual. The desktop's theme icons where
// there are any, the style's own otherwise.
QIcon imageList16(int index)
{
    struct Picture {
        const char *theme;
        QStyle::StandardPixmap fallback;
    };
    static const Picture pictures[] = {
        {"mail-receive", QStyle::SP_ArrowDown},
        {"mail-send", QStyle::SP_ArrowUp},
        {"mail-forward", QStyle::SP_ArrowRight},
        {"document-new", QStyle::SP_FileIcon},
        {"document-open", QStyle::SP_DirOpenIcon},
        {"insert-link", QStyle::SP_FileLinkIcon},
        {"document-properties", QStyle::SP_FileDialogDetailedView},
        {"edit-delete", QStyle::SP_TrashIcon},
        {"document-print", QStyle::SP_FileDialogListView},
        {"edit-find", QStyle::SP_FileDialogContentsView},
        {"application-exit", QStyle::SP_DialogCloseButton},
        {"edit-copy", QStyle::SP_FileDialogNewFolder},
        {"folder", QStyle::SP_DirIcon},
        {"appointment-soon", QStyle::SP_MessageBoxWarning},
        {"document-save-as", QStyle::SP_DialogSaveButton},
        {"document-open-recent", QStyle::SP_FileDialogInfoView},
        {"help-contents", QStyle::SP_DialogHelpButton},
    };
    const Picture &p = pictures[index];
    const QString theme = QString::fromLatin1(p.theme);
    // The style has no printer; printing shows one whatever the desktop.
    if (index == 8 && !QIcon::hasThemeIcon(theme))
        return drawnPrinterIcon();
    return QIcon::fromTheme(theme, QApplication::style()->standardIcon(p.fallback));
}

// A masked date edit's text with its blanks as spaces, so a date not typed in full shows as such.
QString maskedDateText(const QLineEdit *edit)
{
    return edit->displayText().replace(QLatin1Char('_'), QLatin1Char(' '));
}

}  // namespace

TKolvar1Form::TKolvar1Form(TDMR &dm, QWidget *parent)
    : QMainWindow(parent), m_dm(dm), ui(new Ui::TKolvar1Form), m_print(std::make_unique<reports::PrintCommands>(dm)),
      m_export(std::make_unique<journal::ExportCommand>(this)),
      m_auditProgress([this] { return kontrola::progressWindow(this); })
{
    ui->setupUi(this);
    Kolvar1Form = this;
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

TKolvar1Form::~TKolvar1Form()
{
    if (Kolvar1Form == this)
        Kolvar1Form = nullptr;
}

void TKolvar1Form::setUpIcons()
{
    const std::pair<QAction *, int> icons[] = {
        {ui->tbDPosta, 0},          {ui->tbOPosta, 1},          {ui->tbIPosta, 2},
        {ui->tbOtvor, 6},           {ui->tbZmaz, 7},            {ui->tbTlac, 8},
        {ui->tbFilter, 9},          {ui->tbKoniec, 10},         {ui->tbPomoc, 16},
        {ui->PostaNova1->menuAction(), 3}, {ui->mnuDPosta1, 0}, {ui->mnuOPosta1, 1},
        {ui->mnuIPosta1, 2},        {ui->mnuKopia1, 11},        {ui->mnuSuvisiaca1, 5},
        {ui->mnuOdpoved1, 1},       {ui->PostaOprav1, 6},       {ui->PostaZmaz1, 7},
        {ui->PostaTlac->menuAction(), 8}, {ui->PostaExport1->menuAction(), 14},
        {ui->popDennikNovy->menuAction(), 3}, {ui->popDPosta, 0}, {ui->popOPosta, 1},
        {ui->popIPosta, 2},         {ui->popKopia, 11},         {ui->popSuvisiaca, 5},
        {ui->popOdpoved, 1},        {ui->popDennikOprav, 6},    {ui->popDennikZmaz, 7},
        {ui->popDennikFilter->menuAction(), 9}, {ui->popDennikTlac, 8}, {ui->popDennikZmeny, 15},
        {ui->popDennikSpis->menuAction(), 12},  {ui->popKoniec, 10},
        {ui->popSpisyZaznamy, 3},   {ui->popSpisyNovy, 12},     {ui->popSpisyVloz->menuAction(), 3},
        {ui->popSpisyVlozDPosta, 0}, {ui->popSpisyVlozOPosta, 1}, {ui->popSpisyVlozIPosta, 2},
        {ui->popSpisyVlozExist, 4}, {ui->popSpisyOprav, 6},     {ui->popSpisyZmaz, 7},
        {ui->popSpisyTlac, 8},      {ui->popNevybaveneOtvor, 6},
    };
    for (const auto &[action, index] : icons)
        action->setIcon(imageList16(index));
    ui->pcKolvar->setTabIcon(ui->pcKolvar->indexOf(ui->tabRSpisy), imageList16(12));
    ui->pcKolvar->setTabIcon(ui->pcKolvar->indexOf(ui->tabKolvar), imageList16(3));
    ui->pcKolvar->setTabIcon(ui->pcKolvar->indexOf(ui->tabNevybavene), imageList16(13));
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
    ui->DBgSpisy->setColumns(scaledToFont({
        {QStringLiteral("#"), QStringLiteral("c_podatelne"), 24, true},
        {QStringLiteral("Útvar"), QStringLiteral("utvar"), 80, true},
        {QStringLiteral("ID Spisu"), QStringLiteral("id_spisu"), 85, true},
        {QStringLiteral("Značka"), QStringLiteral("znacka"), 48, true},
        {QStringLiteral("Založený"), QStringLiteral("d_vystav"), 62, true},
        {QStringLiteral("Popis spisu"), QStringLiteral("popis"), 64, false},
    }));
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
        grid->setColumns(scaledToFont(columns));
        grid->setAlternateRowColor(QColor(0xF0, 0xF0, 0xF0));
        grid->setBooleanCheckBoxes(true);
        // Deleting a record from the grid obeys the same checks as the delete command.
        grid->setDeleteHook([this] { PostaZmaz1Click(); });
    }

    const std::pair<widgets::DBGrid *, QMenu *> popups[] = {
        {ui->DBgSpisy, ui->popupRSpisy}, {ui->DBgDennik, ui->popupKolvar}, {ui->DBgNevybavene, ui->popupNevybavene}};
    for (const auto &[grid, menu] : popups) {
        grid->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(grid, &QWidget::customContextMenuRequested, this,
                [grid, menu](const QPoint &pos) { menu->popup(grid->viewport()->mapToGlobal(pos)); });
    }
}

void TKolvar1Form::connectCommands()
{
    auto on = [this](QAction *action, void (TKolvar1Form::*handler)()) {
        connect(action, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
    };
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
    auto on = [this](QAction *action, void (TKolvar1Form::*handler)()) {
        connect(action, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
    };
    for (QAction *a : {ui->tbTlac, ui->PostaTlac2, ui->popSpisyTlac})
        on(a, &TKolvar1Form::tbTlacClick);
    for (QAction *a : {ui->PostaTlac1, ui->popDennikTlac})
        on(a, &TKolvar1Form::PostaTlac1Click);
    on(ui->ExportToFile, &TKolvar1Form::ExportToFileClick);
    on(ui->popDennikZmeny, &TKolvar1Form::popDennikZmenyClick);
    on(ui->mnuNastavenia, &TKolvar1Form::mnuNastaveniaClick);
    on(ui->mnuKontrolaDennika, &TKolvar1Form::mnuKontrolaDennikaClick);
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
    try {
        FormShow();
    } catch (...) {
        widgets::showCurrentError();
    }
}

void TKolvar1Form::FormShow()
{
    if (m_detail && !m_dm.PrilohyAdresar.isEmpty()) {
        // Attachment files go into the folder tree, one folder per year.
        TDBFileListView *list = m_detail->DBvPrilohy();
        list->setRootDir(m_dm.PrilohyAdresar);
        list->setSubDir(TDBFileListView::yearSubDir(m_dm.Today()));
        list->FileField.clear();
    }

    db::Query &offices = m_dm.QRPodatelne;
    offices.Close();
    m_parsedArguments = TKolvarArguments::parse(m_argumentsSet ? m_arguments : QCoreApplication::arguments().mid(1));
    SetSQL(offices, m_parsedArguments.applyToOfficeSQL(m_dm.offeredOfficesSQL().join(CRLF)));
    ui->mnuNastavenia->setVisible(m_parsedArguments.settingsVisible);
    ui->mnuKontrolaDennika->setVisible(m_parsedArguments.settingsVisible);
    if (m_detail && m_parsedArguments.editRecordDate) {
        m_detail->DBeD_POSTY()->setEnabled(true);
        m_detail->DBeD_POSTY()->setReadOnly(false);
    }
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
    SetSQL(m_dm.QRSpisy, QStringList{QStringLiteral("SELECT *"), QStringLiteral("FROM RSpisy"),
                                     QStringLiteral("WHERE c_podatelne=%1 AND kto_zapis=%2 AND d_vybav IS NULL")
                                         .arg(m_dm.Podatelna)
                                         .arg(m_dm.Dialect().quoteText(m_dm.Uzivatel.Meno))}
                             .join(CRLF));
    m_dm.QRSpisy.Open();

    m_dm.QKolvar.Close();
    SetSQL(m_dm.QKolvar, QStringList{QStringLiteral("SELECT *"), QStringLiteral("FROM Kolvar"),
                                     QStringLiteral("WHERE c_podatelne=%1 AND d_posty=%2")
                                         .arg(m_dm.Podatelna)
                                         .arg(m_dm.SQLDate(m_dm.Today()))}
                             .join(CRLF));
    m_dm.QKolvar.Open();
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
        m_detail->BtnZapis()->setEnabled(canWrite);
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
    db::Query &q = m_dm.QKolvar;
    q.Last();
    q.Append();
    q.FieldByName(QStringLiteral("typ_posty1")).setAsString(kind);
    completeNewRecord();
}

bool TKolvar1Form::completeNewRecord()
{
    db::Query &q = m_dm.QKolvar;
    if (onDossierPage()) {
        const db::Query &dossiers = m_dm.QRSpisy;
        const QString dossier = dossiers.Active() && !dossiers.IsEmpty()
                                    ? dossiers.FieldByName(QStringLiteral("id_spisu")).AsString()
                                    : QString();
        if (dossier.isEmpty())
            m_dm.MsgBox(QStringLiteral("Nie je zvolený spis!"), QStringLiteral("Nový záznam"), 1);
        q.FieldByName(QStringLiteral("id_spisu")).setAsString(dossier);
    }
    const QString dash = QStringLiteral("-");
    for (const char *name : {"odosielatel", "adresat"}) {
        db::Field &f = q.FieldByName(QString::fromLatin1(name));
        if (f.IsNull())
            f.setAsString(dash);
    }
    if (!reserveNumber())
        return false;

    q.Edit();
    for (const char *name : {"odosielatel", "adresat"}) {
        db::Field &f = q.FieldByName(QString::fromLatin1(name));
        if (f.AsString() == dash)
            f.setAsString(QString());
    }
    if (editRecordInDialog()) {
        q.Last();
        return true;
    }
    // Cancelled: the reserved record goes again.
    q.Delete();
    return false;
}

bool TKolvar1Form::reserveNumber()
{
    db::Query &q = m_dm.QKolvar;
    // A number taken meanwhile is no error for the user: the record gets the next free one.
    auto reportError = q.OnUpdateError;
    q.OnUpdateError = [&](db::Query &query, const EDatabaseError &error, db::UpdateKind kind) {
        if (kind == db::UpdateKind::Insert && m_dm.Dialect().isDuplicateKey(error, db::SqlDialect::KeyKind::Unique))
            return;
        if (reportError)
            reportError(query, error, kind);
    };
    TPostOutcome outcome;
    try {
        outcome = m_dm.PostZaznam();
        for (int attempt = 0; !outcome.written && outcome.duplicate && attempt < 100; ++attempt)
            outcome = m_dm.RenumberNewRecord();
    } catch (...) {
        // A rule refused the row: it is given up, not left half-made in the list.
        q.OnUpdateError = reportError;
        if (q.State() != db::DatasetState::Browse)
            q.Cancel();
        throw;
    }
    q.OnUpdateError = reportError;
    // Still taken after every attempt: one more, which says so like any refusal.
    if (!outcome.written && outcome.duplicate)
        outcome = m_dm.RenumberNewRecord();
    if (outcome.written)
        return true;
    // Refused (the reason was shown): nothing half-made stays in the list.
    if (q.State() != db::DatasetState::Browse)
        q.Cancel();
    if (q.UpdatesPending() && q.UpdateStatus() == db::Query::RowUpdateStatus::Inserted)
        q.Delete();
    return false;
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
    if (!m_canWrite)
        return;
    db::Query &q = m_dm.QKolvar;
    if (!q.Active() || q.IsEmpty())
        return;
    // Everything from the sixth column on, through its text; number, identity, date and creator
    // are the new record's own.
    constexpr int firstCopied = 5;
    QStringList texts;
    for (int i = firstCopied; i < q.FieldCount(); ++i)
        texts << q.Fields(i).AsString();
    q.Last();
    q.Append();
    for (int i = firstCopied; i < q.FieldCount(); ++i)
        q.Fields(i).setAsString(texts[i - firstCopied]);
    completeNewRecord();
}

void TKolvar1Form::mnuSuvisiaca1Click()
{
    if (!m_canWrite)
        return;
    db::Query &q = m_dm.QKolvar;
    if (!q.Active() || q.IsEmpty())
        return;
    db::Field &parent = q.FieldByName(QStringLiteral("id_rodica"));
    if (parent.IsNull()) {
        // The record becomes the head of a chain.
        q.Edit();
        parent.setAsString(q.FieldByName(QStringLiteral("id_posty")).AsString());
        q.Post();
        if (q.UpdatesPending())
            return;
    }
    const QString chain = parent.AsString();
    const QString dossier = q.FieldByName(QStringLiteral("id_spisu")).AsString();
    const QString kind = q.FieldByName(QStringLiteral("typ_posty1")).AsString();
    q.Append();
    q.FieldByName(QStringLiteral("id_rodica")).setAsString(chain);
    q.FieldByName(QStringLiteral("id_spisu")).setAsString(dossier);
    q.FieldByName(QStringLiteral("typ_posty1")).setAsString(kind);
    completeNewRecord();
}

void TKolvar1Form::mnuOdpoved1Click()
{
    if (!m_canWrite)
        return;
    db::Query &q = m_dm.QKolvar;
    if (!q.Active() || q.IsEmpty())
        return;
    const QString dossier = q.FieldByName(QStringLiteral("id_spisu")).AsString();
    const QString kind = q.FieldByName(QStringLiteral("typ_posty1")).AsString();
    q.Append();
    q.FieldByName(QStringLiteral("id_spisu")).setAsString(dossier);
    q.FieldByName(QStringLiteral("typ_posty1")).setAsString(kind == QLatin1String("D") ? QStringLiteral("O") : QStringLiteral("D"));
    completeNewRecord();
}

void TKolvar1Form::DBgDennikDblClick()
{
    db::Query &q = m_dm.QKolvar;
    // An empty list has no record to open; new records come from the new-record commands.
    if (!q.Active() || q.IsEmpty())
        return;
    if (!m_dm.KontrolnyKodOK()) {
        m_dm.MsgBox(QStringLiteral("Kontrolný kód záznamu nesúhlasí!\rZáznam mohol byť neoprávnene zmenený alebo poškodený!"),
                    QStringLiteral("Výstraha!"), 1);
        return;
    }
    if (!m_dm.IsCurrentZaznam())
        m_dm.MsgBox(QStringLiteral("Staré záznamy nie je možné opravovať !"), QStringLiteral("Upozornenie"), 0);
    q.Edit();
    editRecordInDialog();
}

void TKolvar1Form::PostaZmaz1Click()
{
    if (!m_canWrite)
        return;
    db::Query &q = m_dm.QKolvar;
    if (!q.Active() || q.IsEmpty())
        return;
    const QString question =
        QStringLiteral("Naozaj zmazať záznam ") + q.FieldByName(QStringLiteral("id_posty")).AsString() + QStringLiteral(" ?");
    if (widgets::DialogService::instance().messageBox(QStringLiteral("Potvrď zmazanie"), question, widgets::MsgIcon::Question,
                                                      widgets::MsgButtons::YesNo)
        != widgets::MsgResult::Yes)
        return;
    if (!m_dm.IsCurrentZaznam()) {
        m_dm.MsgBox(QStringLiteral("Staré záznamy nie je možné zmazať !"), QStringLiteral("Upozornenie"), 1);
        return;
    }
    if (q.FieldByName(QStringLiteral("kto_zapis")).AsString() != m_dm.Uzivatel.Meno) {
        m_dm.MsgBox(QStringLiteral("Záznam môže zmazať len ten kto ho vytvoril !"), QStringLiteral("Upozornenie"), 1);
        return;
    }
    m_dm.DeleteZaznam();
}

void TKolvar1Form::popDennikWebClick()
{
    db::Query &q = m_dm.QKolvar;
    // Editing an empty list would create a record just to publish it.
    if (!q.Active() || q.IsEmpty())
        return;
    q.Edit();
    db::Field &state = q.FieldByName(QStringLiteral("stav_posty"));
    state.setAsInteger(state.AsInteger() ^ 2);
    q.Post();
}

void TKolvar1Form::popupKolvarPopup()
{
    const db::Query &q = m_dm.QKolvar;
    const bool published =
        q.Active() && !q.IsEmpty() && (q.FieldByName(QStringLiteral("stav_posty")).AsInteger() & 2) != 0;
    ui->popDennikWeb->setChecked(published);

    const QString dossier = q.Active() && !q.IsEmpty() ? q.FieldByName(QStringLiteral("id_spisu")).AsString() : QString();
    // An "&" in a number is shown as it is, not taken for the item's key.
    const auto shown = [](QString text) { return text.replace(QLatin1Char('&'), QStringLiteral("&&")); };
    if (dossier.isEmpty()) {
        ui->popDennikSpisVlozit->setText(QStringLiteral("&Vložiť do ") + shown(selectedDossier()));
        m_spisVlozitHandler = &TKolvar1Form::popDennikSpisVlozitClick;
    } else {
        ui->popDennikSpisVlozit->setText(QStringLiteral("&Vybrať z ") + shown(dossier));
        m_spisVlozitHandler = &TKolvar1Form::popDennikSpisVybratClick;
    }
}

// Dossier commands.

void TKolvar1Form::connectDossierCommands()
{
    auto on = [this](QAction *action, void (TKolvar1Form::*handler)()) {
        connect(action, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
    };
    connect(ui->btnSpisyFilter, &QPushButton::clicked, this, &TKolvar1Form::btnSpisyFilterClick);
    connect(ui->btnSpisyFiltruj, &QPushButton::clicked, this, &TKolvar1Form::btnSpisyFiltrujClick);
    on(ui->popSpisyZaznamy, &TKolvar1Form::popSpisyZaznamyClick);
    on(ui->popSpisyNovy, &TKolvar1Form::popSpisyNovyClick);
    on(ui->popDennikSpisNovy, &TKolvar1Form::popDennikSpisNovyClick);
    on(ui->popSpisyVlozExist, &TKolvar1Form::popSpisyVlozExistClick);
    connect(ui->popDennikSpisVlozit, &QAction::triggered, this, [this] { (this->*m_spisVlozitHandler)(); });
    on(ui->popSpisyOprav, &TKolvar1Form::DBgSpisyDblClick);
    on(ui->popSpisyZmaz, &TKolvar1Form::popSpisyZmazClick);
    connect(ui->DBgSpisy, &widgets::DBGrid::rowDoubleClicked, this, [this] { DBgSpisyDblClick(); });
    connect(ui->popupRSpisy, &QMenu::aboutToShow, this, &TKolvar1Form::popupRSpisyPopup);
    // Dossier numbers and departments are kept in capitals.
    for (QLineEdit *edit : {ui->filterSpisyID_SPISU, ui->filterSpisyUTVAR})
        edit->setValidator(new widgets::UpperCaseValidator(edit));
}

bool TKolvar1Form::hasCurrentDossier() const
{
    const db::Query &d = m_dm.QRSpisy;
    return d.Active() && !d.IsEmpty() && !d.Eof();
}

QString TKolvar1Form::selectedDossier() const
{
    const db::Query &d = m_dm.QRSpisy;
    return d.Active() && !d.IsEmpty() ? d.FieldByName(QStringLiteral("id_spisu")).AsString() : QString();
}

QString TKolvar1Form::dossierUnitOfRecord() const
{
    const db::Query &q = m_dm.QKolvar;
    const bool incoming = q.FieldByName(QStringLiteral("typ_posty1")).AsString() == QLatin1String("D");
    return q.FieldByName(incoming ? QStringLiteral("adresat") : QStringLiteral("odosielatel")).AsString();
}

bool TKolvar1Form::editDossierInDialog()
{
    if (!m_dossier) {
        m_dm.QRSpisy.Cancel();
        return false;
    }
    return m_dossier->EditSpis();
}

void TKolvar1Form::setRecordDossier(const QVariant &idSpisu)
{
    db::Query &q = m_dm.QKolvar;
    // An empty list has no record to file.
    if (!q.Active() || q.IsEmpty())
        return;
    q.Edit();
    q.FieldByName(QStringLiteral("id_spisu")).setValue(idSpisu);
    q.Post();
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
    DossierFilterFields fields;
    fields.dateFrom = maskedDateText(ui->filterSpisyD_VYSTAV1);
    fields.dateTo = maskedDateText(ui->filterSpisyD_VYSTAV2);
    fields.id = ui->filterSpisyID_SPISU->text();
    fields.unit = ui->filterSpisyUTVAR->text();
    fields.text = ui->filterSpisyPOPIS->text();
    fields.openOnly = ui->filterSpisyOtvorene->isChecked();
    if (!storeGridEdits())
        return;
    db::Query &d = m_dm.QRSpisy;
    d.Close();
    try {
        SetSQL(d, journalsql::dossierFilter(m_dm, fields, m_dm.Podatelna).join(CRLF));
        d.Open();
    } catch (...) {
        // The list stays empty and the typed conditions stay for correcting.
        widgets::showCurrentError();
        return;
    }
    m_dossierPeriod = {GetSQL(d), journalsql::dossierFilterPeriod(fields)};
    ui->filterSpisyID_SPISU->clear();
    ui->filterSpisyUTVAR->clear();
    ui->filterSpisyPOPIS->clear();
    ui->gbSpisyFilter->hide();
}

void TKolvar1Form::popSpisyZaznamyClick()
{
    if (!hasCurrentDossier())
        return;
    db::Query &q = m_dm.QKolvar;
    q.Close();
    SetSQL(q, journalsql::dossierRecords(m_dm, selectedDossier()).join(CRLF));
    q.Open();
    ui->pcKolvar->setCurrentWidget(ui->tabKolvar);
}

void TKolvar1Form::popSpisyNovyClick()
{
    if (!m_canWrite)
        return;
    const db::Query &q = m_dm.QKolvar;
    if (!q.Active() || q.IsEmpty() || q.Eof()) {
        widgets::DialogService::instance().messageBox(
            QStringLiteral("Kolvar"),
            QStringLiteral("Spis je možné založiť len k už existujúcemu registratúrnemu záznamu!") + CRLF
                + QStringLiteral("(číslo spisu je číslo prvého registratúrneho záznamu v spise)"),
            widgets::MsgIcon::None, widgets::MsgButtons::Ok);
        return;
    }
    db::Query &d = m_dm.QRSpisy;
    d.Append();
    d.FieldByName(QStringLiteral("c_podatelne")).setAsInteger(q.FieldByName(QStringLiteral("c_podatelne")).AsInteger());
    d.FieldByName(QStringLiteral("id_spisu")).setAsString(q.FieldByName(QStringLiteral("id_posty")).AsString());
    d.FieldByName(QStringLiteral("utvar")).setAsString(dossierUnitOfRecord());
    editDossierInDialog();
}

void TKolvar1Form::popDennikSpisNovyClick()
{
    if (!m_canWrite)
        return;
    const db::Query &q = m_dm.QKolvar;
    if (!q.Active() || q.IsEmpty())
        return;
    QString proposed = q.FieldByName(QStringLiteral("id_spisu")).AsString();
    if (proposed.isEmpty())
        proposed = q.FieldByName(QStringLiteral("id_posty")).AsString();
    if (proposed.isEmpty())
        return;
    db::Query &d = m_dm.QRSpisy;
    d.Append();
    d.FieldByName(QStringLiteral("c_podatelne")).setAsInteger(m_dm.Podatelna);
    d.FieldByName(QStringLiteral("id_spisu")).setAsString(proposed);
    d.FieldByName(QStringLiteral("utvar")).setAsString(dossierUnitOfRecord());
    if (editDossierInDialog())
        setRecordDossier(d.FieldByName(QStringLiteral("id_spisu")).AsString());
}

void TKolvar1Form::popSpisyVlozExistClick()
{
    if (!m_canWrite)
        return;
    QString id;
    if (!widgets::DialogService::instance().inputQuery(QStringLiteral("Pridanie do spisu"),
                                                       QStringLiteral("Vložiť existujúci záznam:"), id))
        return;
    const QString dossier = selectedDossier();
    db::Query &q = m_dm.QKolvar;
    q.Close();
    SetSQL(q, journalsql::recordById(m_dm, id).join(CRLF));
    q.Open();
    if (q.IsEmpty()) {
        widgets::DialogService::instance().messageBox(QStringLiteral("Kolvar"),
                                                      QStringLiteral("Registratúrny záznam %1 neexistuje!").arg(id),
                                                      widgets::MsgIcon::None, widgets::MsgButtons::Ok);
        return;
    }
    setRecordDossier(dossier);
}

void TKolvar1Form::popDennikSpisVlozitClick()
{
    if (m_canWrite)
        setRecordDossier(selectedDossier());
}

void TKolvar1Form::popDennikSpisVybratClick()
{
    if (m_canWrite)
        setRecordDossier(QVariant());
}

void TKolvar1Form::DBgSpisyDblClick()
{
    db::Query &d = m_dm.QRSpisy;
    // An empty list has nothing to open; a dossier is made only from a record.
    if (!d.Active() || d.IsEmpty())
        return;
    d.Edit();
    editDossierInDialog();
}

void TKolvar1Form::popSpisyZmazClick()
{
    if (!m_canWrite || !hasCurrentDossier())
        return;
    const QString question = QStringLiteral("Naozaj zmazať spis ") + selectedDossier() + QStringLiteral(" ?");
    if (widgets::DialogService::instance().messageBox(QStringLiteral("Potvrď zmazanie"), question, widgets::MsgIcon::Question,
                                                      widgets::MsgButtons::YesNo)
        != widgets::MsgResult::Yes)
        return;
    m_dm.QRSpisy.Delete();
}

void TKolvar1Form::popupRSpisyPopup()
{
    const bool current = hasCurrentDossier();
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
    // Looked up in the current folder; a missing manual is not reported.
    platform::shellOpen(QStringLiteral("manual.pdf"));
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
    options.checkControlCodes = m_dm.UseKontrolnyKod;
    options.now = m_dm.Now();
    audit::Result result;
    {
        const std::unique_ptr<kontrola::AuditProgress> progress = m_auditProgress();
        result = audit::run(m_dm.DBR, options, [&progress](int done, int total) { return progress->auditProgress(done, total); });
    }
    widgets::DialogService &dialogs = widgets::DialogService::instance();
    if (result.cancelled || result.findings.empty()) {
        const QString text = result.cancelled ? kontrola::cancelledText(result.recordsChecked)
                                              : kontrola::cleanJournalText(result.recordsChecked);
        dialogs.messageBox(QStringLiteral("Kontrola denníka"), text, widgets::MsgIcon::Information, widgets::MsgButtons::Ok);
        return;
    }
    if (!m_kontrola)
        m_kontrola = new TKolvarKontrolaForm(m_dm, this);
    m_kontrola->setResult(result, scope);
    dialogs.runModal(m_kontrola);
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
    if (widgets::DialogService::instance().messageBox(QStringLiteral("Kolvar"), QStringLiteral("Skutočne ukončiť program?"),
                                                      widgets::MsgIcon::Information, widgets::MsgButtons::YesNo)
        != widgets::MsgResult::Yes)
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
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Kolvar"),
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
        connect(a, &QAction::triggered, this, &TKolvar1Form::tbFilterClick);
    connect(ui->btnDennikFilter, &QPushButton::clicked, this, &TKolvar1Form::btnDennikFilterClick);
    connect(ui->btnDennikFiltruj, &QPushButton::clicked, this, &TKolvar1Form::btnDennikFiltrujClick);
    for (QLineEdit *edit : {ui->filterC_POSTY, ui->filterAdresat})
        edit->setValidator(new widgets::UpperCaseValidator(edit));
    // Errors of the quick filters reach the error box; the journal then stays closed.
    auto guarded = [this](QAction *action, void (TKolvar1Form::*handler)()) {
        connect(action, &QAction::triggered, this, [this, handler] {
            try {
                (this->*handler)();
            } catch (...) {
                widgets::showCurrentError();
            }
        });
    };
    guarded(ui->popFilterNevybavene, &TKolvar1Form::popFilterNevybaveneClick);
    guarded(ui->popFilterNezaradene, &TKolvar1Form::popFilterNezaradeneClick);
    guarded(ui->popFilterSuvisiace, &TKolvar1Form::popFilterSuvisiaceClick);
    guarded(ui->popFilterDOP, &TKolvar1Form::popFilterDOPClick);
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
    if (!storeGridEdits())
        return;
    JournalFilterFields fields;
    fields.dateFrom = maskedDateText(ui->filterD_POSTY1);
    fields.dateTo = maskedDateText(ui->filterD_POSTY2);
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
    for (QLineEdit *edit : {ui->filterD_POSTY1, ui->filterD_POSTY2, ui->filterC_POSTY, ui->filterOdosielatel,
                            ui->filterAdresat, ui->filterObsah, ui->filterC_FA, ui->filterHODNOTA})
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
        widgets::showCurrentError();
    }
}
