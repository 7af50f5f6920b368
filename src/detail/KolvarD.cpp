/*
 * Modal dialog for editing one record of m_dm.QKolvar together with its attachments in
 * m_dm.QKolvarPrilohy. FormCreate binds every edit and combo to m_dm.DSKolvar by column name and
 * wires the buttons, labels and menus. EditRecord opens the matching attachments, adapts the form
 * to the record's typ_posty1 and edit right, snapshots the field values, runs the dialog, and
 * discards the record unless accept wrote it. accept posts through PostZaznam and, when the
 * database refuses, puts the record back into edit. While the dialog is shown, an application-wide
 * key filter turns Ctrl+Enter into accept, and e-mail files dropped on the sender combo are
 * imported.
 */
#include "detail/KolvarD.h"

#include "ui_KolvarD.h"

#include "controls/xCtrls2.h"
#include "data/KolvarDM.h"
#include "detail/KolvarDLookups.h"
#include "detail/KolvarScan.h"
#include "detail/MailImport.h"
#include "util/CommaText.h"
#include "util/Errors.h"
#include "util/FilePaths.h"
#include "widgets/DBComboBox.h"
#include "widgets/DBDateEdit.h"
#include "widgets/DBEdit.h"
#include "widgets/DBText.h"
#include "widgets/DialogService.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QStyle>
#include <QTemporaryDir>
#include <QUrl>

using widgets::DBComboBox;

namespace {

// Sees the dialog's key presses before the focused control does.
class KeyPreview : public QObject {
public:
    // Parented to window, so the filter is deleted with the dialog; handler decides whether a key
    // press is consumed.
    KeyPreview(QWidget *window, std::function<bool(QKeyEvent *)> handler)
        : QObject(window), m_window(window), m_handler(std::move(handler))
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Only key presses aimed at widgets inside m_window reach the handler, so other top-level
        // windows keep their keys even though the filter sits on the application.
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
            return false;
        if (static_cast<QWidget *>(watched)->window() != m_window)
            return false;
        return m_handler(static_cast<QKeyEvent *>(event));
    }

private:
    QWidget *m_window;
    std::function<bool(QKeyEvent *)> m_handler;
};

// Keeps only URLs that name local files. A dropped web link gives an empty list, which the drag
// and drop handling treats as nothing to accept.
QStringList localFiles(const QMimeData *data)
{
    QStringList paths;
    if (!data || !data->hasUrls())
        return paths;
    for (const QUrl &url : data->urls()) {
        if (url.isLocalFile())
            paths << url.toLocalFile();
    }
    return paths;
}

}  // namespace

// The generated UI must exist before FormCreate binds its widgets.
TKolvarDForm::TKolvarDForm(TDMR &dm, QWidget *parent)
    : QDialog(parent), m_dm(dm), ui(std::make_unique<Ui::TKolvarDForm>())
{
    ui->setupUi(this);
    FormCreate();
}

TKolvarDForm::~TKolvarDForm() = default;

void TKolvarDForm::setWriteAllowed(bool allowed)
{
    ui->BtnZapis->setEnabled(allowed);
}

void TKolvarDForm::setRecordDateEditable(bool editable)
{
    // Shown either way; only typed into when editable.
    ui->DBeD_POSTY->setEnabled(true);
    ui->DBeD_POSTY->setReadOnly(!editable);
}

void TKolvarDForm::setAttachmentFolder(const QString &folder, const QString &subDir)
{
    TDBFileListView *list = ui->DBvPrilohy;
    list->setRootDir(folder);
    list->setSubDir(subDir);
    list->FileField.clear();
}

void TKolvarDForm::FormCreate()
{
    // No maximize or minimize buttons, in keeping with the setFixedSize at the end of FormCreate.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    db::DataSource *record = &m_dm.DSKolvar;
    const std::pair<widgets::DBEdit *, const char *> edits[] = {
        {ui->DBeC_POSTY, "c_posty"},   {ui->DBeID_POSTY, "id_posty"}, {ui->DBeD_POSTY, "d_posty"},
        {ui->DBeD_VYSTAV, "d_vystav"}, {ui->DBeC_VYSTAV, "c_vystav"}, {ui->DBeVEC, "vec"},
        {ui->DBePOZNAMKA, "poznamka"}, {ui->DBeVS, "vs"},             {ui->DBeHODNOTA, "hodnota"},
        {ui->DBeHODN_DOM, "hodn_dom"}, {ui->DBeD_PRIDEL, "d_pridel"}, {ui->DBeD_VYBAV, "d_vybav"},
        {ui->DBeSPOSOB_VYBAV, "sposob_vybav"}};
    // Binds each widget to the record's data source and to the field name paired with it.
    for (const auto &[edit, column] : edits) {
        edit->setDataSource(record);
        edit->setDataField(QString::fromLatin1(column));
    }
    const std::pair<DBComboBox *, const char *> combos[] = {
        {ui->DBComboZNACKA, "znacka"},           {ui->DBComboTYP_POSTY3, "typ_posty3"},
        {ui->DBcbODOSIELATEL, "odosielatel"},    {ui->DBcbADRESAT, "adresat"},
        {ui->DBcbSPOSOB_PODANIA, "sposob_podania"}, {ui->DBcomboLISTY, "listy"},
        {ui->DBcomboPRILOHY, "prilohy"},         {ui->DBComboMENA, "mena"},
        {ui->DBcomboKOMU_PRIDEL, "komu_pridel"}};
    for (const auto &[combo, column] : combos) {
        combo->setDataSource(record);
        combo->setDataField(QString::fromLatin1(column));
        // The window has a fixed size: a long item must not widen a combo.
        combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        combo->setMinimumContentsLength(4);
    }
    ui->DBtID_SPISU->setDataSource(record);
    ui->DBtID_SPISU->setDataField(QStringLiteral("id_spisu"));
    // Shown like an edit, so an empty dossier number still has its place.
    ui->DBtID_SPISU->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    // Given an edit's height so the frame lines up with the row of edits even when it is empty.
    ui->DBtID_SPISU->setMinimumHeight(ui->DBeID_POSTY->sizeHint().height());
    ui->DBtID_SPISU->setTextInteractionFlags(Qt::TextSelectableByMouse);

    // Numbers and the record date are shown, not typed.
    for (widgets::DBEdit *info : {ui->DBeC_POSTY, static_cast<widgets::DBEdit *>(ui->DBeD_POSTY)}) {
        QPalette p = info->palette();
        p.setColor(QPalette::Base, p.color(QPalette::ToolTipBase));
        p.setColor(QPalette::Text, p.color(QPalette::ToolTipText));
        info->setPalette(p);
        QFont f = info->font();
        f.setBold(true);
        info->setFont(f);
    }
    // Click focus only, so tabbing skips the record date.
    ui->DBeD_POSTY->setFocusPolicy(Qt::ClickFocus);
    ui->DBeID_POSTY->setCharCase(widgets::CharCase::Upper);

    ui->DBComboZNACKA->setCharCase(widgets::CharCase::Upper);
    // The mark list is rebuilt on each drop-down from the record's current typ_posty1.
    ui->DBComboZNACKA->OnDropDown = [this](DBComboBox &) { DBComboZNACKADropDown(); };
    connect(ui->DBComboZNACKA, &DBComboBox::changed, this, &TKolvarDForm::DBComboZNACKAChange);

    // The second type letter, from the option Typ3.
    ui->DBComboTYP_POSTY3->setCharCase(widgets::CharCase::Upper);
    // Items come from the comma text in m_dm.Typ3.
    ui->DBComboTYP_POSTY3->setItems(util::commaTextItems(m_dm.Typ3));

    ui->DBcbODOSIELATEL->setSorted(true);
    ui->DBcbSPOSOB_PODANIA->setCharCase(widgets::CharCase::Upper);
    ui->DBcbSPOSOB_PODANIA->setItems(
        {QStringLiteral("ELEKTRON."), QStringLiteral("POŠTOU"), QStringLiteral("KURIÉROM"), QStringLiteral("OSOBNE")});
    ui->DBcomboLISTY->setCharCase(widgets::CharCase::Upper);
    ui->DBcomboLISTY->setItems({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
    ui->DBcomboPRILOHY->setCharCase(widgets::CharCase::Upper);
    ui->DBcomboPRILOHY->setItems({QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
    // A drop-down list only, so the currency is picked and not typed.
    ui->DBComboMENA->setComboStyle(DBComboBox::ComboStyle::DropDownList);
    ui->DBComboMENA->setItems({QStringLiteral("EUR"), QStringLiteral("CZK"), QStringLiteral("USD"), QStringLiteral("CHF"),
                               QStringLiteral("FRF"), QStringLiteral("GBP")});
    // Nine rows exceed the six currencies, so all of them show without scrolling.
    ui->DBComboMENA->setMaxVisibleItems(9);

    // Suggestions are rebuilt each time the list opens. The event filter watches this combo's
    // focus loss to run DBcomboKOMU_PRIDELExit.
    ui->DBcomboKOMU_PRIDEL->OnDropDown = [this](DBComboBox &combo) { FillSuggestions(combo); };
    ui->DBcomboKOMU_PRIDEL->installEventFilter(this);

    // The two date labels act as links: releasing the left button on one fills today into its date
    // field if that field is empty (see eventFilter).
    for (QLabel *label : {ui->labelD_PRIDEL, ui->labelD_VYBAV}) {
        QFont f = label->font();
        f.setUnderline(true);
        label->setFont(f);
        label->setCursor(Qt::PointingHandCursor);
        label->installEventFilter(this);
    }

    // The invoice box keeps its place while hidden, so nothing else moves.
    QSizePolicy invoicePolicy = ui->gbFaktura->sizePolicy();
    invoicePolicy.setRetainSizeWhenHidden(true);
    ui->gbFaktura->setSizePolicy(invoicePolicy);

    TDBFileListView *list = ui->DBvPrilohy;
    list->CaptionField = QStringLiteral("nazov");
    list->FileNameField = QStringLiteral("subor");
    list->FileField = QStringLiteral("data");
    list->setViewStyle(vsSmallIcon);
    list->setDataSource(&m_dm.DSKolvarPrilohy);
    // Each goes to the top of the list's menu: "Poznámka", the separator, then its own entries.
    list->AddMenuItem(QStringLiteral("mnuSep0"), QStringLiteral("-"));
    list->AddMenuItem(QStringLiteral("mnuPoznamka"), QStringLiteral("Poz&námka"), [this] { mnuPoznamkaClick(); });

    // The theme icon is used when the platform theme has one; otherwise the standard style icon is
    // used.
    ui->btnAttach->setIcon(QIcon::fromTheme(QStringLiteral("mail-attachment"), style()->standardIcon(QStyle::SP_FileIcon)));
    ui->btnScan->setIcon(QIcon::fromTheme(QStringLiteral("scanner"), style()->standardIcon(QStyle::SP_DesktopIcon)));
    for (QToolButton *button : {ui->btnAttach, ui->btnScan}) {
        button->setIconSize(QSize(24, 24));
        button->setAutoRaise(false);
    }
    connect(ui->btnAttach, &QToolButton::clicked, this, &TKolvarDForm::btnAttachClick);
    connect(ui->btnScan, &QToolButton::clicked, this, &TKolvarDForm::btnScanClick);
    // OK goes through accept, which posts the record before the dialog closes.
    connect(ui->BtnZapis, &QPushButton::clicked, this, &TKolvarDForm::accept);
    connect(ui->BtnNezapis, &QPushButton::clicked, this, &TKolvarDForm::reject);

    // Installed on the application while the dialog is shown.
    m_keyPreview = new KeyPreview(this, [this](QKeyEvent *e) { return FormKeyDown(e); });
    // The size after layout becomes the fixed size. Because the invoice box keeps its place while
    // hidden, it is counted in.
    adjustSize();
    setFixedSize(size());
}

// Returns true only when accept wrote the record during this run.
bool TKolvarDForm::EditRecord()
{
    db::Query &q = m_dm.QKolvar;
    // Both flags belong to one run: accept sets m_written, a database refusal sets m_refusedWrite,
    // and discardRecord reads the latter.
    m_written = false;
    m_refusedWrite = false;
    // The attachments of this record.
    db::Query &attachments = m_dm.QKolvarPrilohy;
    // An open attachment set whose id_posty parameter differs from the record's id_posty is
    // closed, so the Open below runs again; a matching set stays open with its pending rows.
    if (attachments.Active()
        && attachments.ParamByName(QStringLiteral("id_posty")).AsString() != q.FieldByName(QStringLiteral("id_posty")).AsString())
        attachments.Close();
    if (!attachments.Active())
        attachments.Open();
    // Caption, sender and addressee by the record's kind, what may be changed, the invoice box.
    const bool canEdit = m_dm.CanEditZaznam();
    setUpByType(q.FieldByName(QStringLiteral("typ_posty1")).AsString());
    setEnabledStates(canEdit);
    // A stored record keeps its number: its history and attachments are filed under it.
    ui->DBeID_POSTY->setReadOnly(q.UpdateStatus() != db::Query::RowUpdateStatus::Inserted);
    // Called once directly so the invoice box matches the stored mark before the dialog is shown.
    DBComboZNACKAChange();
    // The number first, when it may be changed; the note otherwise.
    (ui->DBeID_POSTY->isEnabled() ? static_cast<QWidget *>(ui->DBeID_POSTY) : ui->DBePOZNAMKA)->setFocus();
    // Snapshot of every field value and of the attachment change count; hasUnsavedChanges compares
    // against it when the window is closed.
    m_shownValues.clear();
    for (int i = 0; i < q.FieldCount(); ++i)
        m_shownValues.push_back(q.Fields(i).Value());
    m_shownAttachmentChanges = attachments.ChangeCount();
    // OK has written the record before the dialog closed; anything else discards it.
    widgets::DialogService::instance().runModal(this);
    // Cancel, the close button or a refused save all leave m_written false, so the edit is dropped
    // here.
    if (!m_written)
        discardRecord();
    // Attachment rows still waiting go with it.
    attachments.Close();
    return m_written;
}

// Sets the caption and decides which of sender and addressee lists the departments from Utvary and
// which offers earlier values. For any other type only the caption changes, and both combos keep
// their earlier setup.
void TKolvarDForm::setUpByType(const QString &type)
{
    const QStringList departments = util::commaTextItems(m_dm.Utvary);
    DBComboBox *sender = ui->DBcbODOSIELATEL;
    DBComboBox *addressee = ui->DBcbADRESAT;
    auto suggestions = [this](DBComboBox &combo) { FillSuggestions(combo); };
    // One department and nothing chosen yet: that department.
    auto preselect = [&](DBComboBox *combo) {
        db::Field *f = combo->field();
        // Fills the field only when it is empty and Utvary lists exactly one department: a single
        // department "X" with an empty adresat gives adresat "X".
        if (departments.size() == 1 && f && f->AsString().isEmpty())
            f->setAsString(departments.first());
    };
    if (type == QLatin1String("D")) {
        setWindowTitle(QStringLiteral("Došlá pošta"));
        sender->setItems({});
        sender->OnDropDown = suggestions;
        addressee->setItems(departments);
        addressee->OnDropDown = nullptr;
        preselect(addressee);
    } else if (type == QLatin1String("O")) {
        setWindowTitle(QStringLiteral("Odoslaná pošta"));
        sender->setItems(departments);
        sender->OnDropDown = nullptr;
        preselect(sender);
        addressee->setItems({});
        addressee->OnDropDown = suggestions;
    } else if (type == QLatin1String("I")) {
        setWindowTitle(QStringLiteral("Interná pošta"));
        sender->setItems(departments);
        sender->OnDropDown = nullptr;
        addressee->setItems(departments);
        addressee->OnDropDown = nullptr;
    } else {
        setWindowTitle(QStringLiteral("Registratúrny záznam"));
    }
}

void TKolvarDForm::setEnabledStates(bool canEdit)
{
    // These fields of the registration follow the edit right exactly.
    const std::initializer_list<QWidget *> registration = {
        ui->DBeID_POSTY, ui->DBComboZNACKA,      ui->DBComboTYP_POSTY3, ui->DBeD_VYSTAV, ui->DBeC_VYSTAV,
        ui->DBcbSPOSOB_PODANIA, ui->DBcbODOSIELATEL, ui->DBcomboLISTY,      ui->gbFaktura};
    for (QWidget *w : registration)
        w->setEnabled(canEdit);
    // What is still empty may be completed on a locked record.
    auto isEmpty = [this](const char *column) {
        return m_dm.QKolvar.FieldByName(QString::fromLatin1(column)).AsString().trimmed().isEmpty();
    };
    ui->DBcbADRESAT->setEnabled(canEdit || isEmpty("adresat"));
    ui->DBeVEC->setEnabled(canEdit || isEmpty("vec"));
    // Attachments stay editable on a locked record while PrilohyZmena is above zero; the attach
    // and scan buttons follow this combo.
    ui->DBcomboPRILOHY->setEnabled(canEdit || m_dm.PrilohyZmena > 0);
    ui->btnAttach->setEnabled(ui->DBcomboPRILOHY->isEnabled());
    // Scanning also needs ScannerAvailable.
    ui->btnScan->setEnabled(ui->DBcomboPRILOHY->isEnabled() && ScannerAvailable());
    // Always enabled so the attachments can be browsed; read-only follows the attach button.
    ui->DBvPrilohy->setEnabled(true);
    ui->DBvPrilohy->setReadOnly(!ui->btnAttach->isEnabled());
}

void TKolvarDForm::FormShow()
{
    // The sender box takes dropped e-mail messages; its line edit is where a drop lands.
    if (m_dropTarget)
        return;
    m_dropTarget = true;
    // lineEdit() is null for a non-editable combo, hence the skip.
    for (QWidget *target : {static_cast<QWidget *>(ui->DBcbODOSIELATEL), static_cast<QWidget *>(ui->DBcbODOSIELATEL->lineEdit())}) {
        if (!target)
            continue;
        target->setAcceptDrops(true);
        target->installEventFilter(this);
    }
}

void TKolvarDForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
    // The key filter lives only while the dialog is visible; hideEvent removes it again.
    qApp->installEventFilter(m_keyPreview);
}

void TKolvarDForm::hideEvent(QHideEvent *event)
{
    qApp->removeEventFilter(m_keyPreview);
    QDialog::hideEvent(event);
}

bool TKolvarDForm::eventFilter(QObject *watched, QEvent *event)
{
    // Handles drops on the sender combo, focus leaving DBcomboKOMU_PRIDEL and clicks on the two
    // date labels. Drag and drop events on the sender combo that carry local files are consumed;
    // everything else continues to QDialog::eventFilter.
    QComboBox *sender = ui->DBcbODOSIELATEL;
    const bool onSender = watched == sender || watched == sender->lineEdit();
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
        if (onSender) {
            auto *drag = static_cast<QDropEvent *>(event);
            // Drags without local files are left to the default handling.
            if (localFiles(drag->mimeData()).isEmpty())
                return false;
            // Accepting the proposed action on enter and move is what lets the drop arrive here.
            drag->acceptProposedAction();
            return true;
        }
        break;
    case QEvent::Drop:
        if (onSender) {
            auto *drop = static_cast<QDropEvent *>(event);
            const QStringList paths = localFiles(drop->mimeData());
            if (paths.isEmpty())
                return false;
            drop->acceptProposedAction();
            importDroppedFiles(paths);
            return true;
        }
        break;
    case QEvent::FocusOut:
        // The typed assignee is committed only when leavesControl reports that focus really left
        // the combo.
        if (watched == ui->DBcomboKOMU_PRIDEL && widgets::leavesControl(static_cast<QFocusEvent *>(event)))
            DBcomboKOMU_PRIDELExit();
        break;
    case QEvent::MouseButtonRelease:
        // Acts on the left button's release, so a click started elsewhere and released over the
        // label still counts.
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            if (watched == ui->labelD_PRIDEL)
                labelD_PRIDELClick();
            else if (watched == ui->labelD_VYBAV)
                labelD_VYBAVClick();
        }
        break;
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

bool TKolvarDForm::FormKeyDown(QKeyEvent *event)
{
    // Both Return and keypad Enter count. KeypadModifier is masked out, so Ctrl with keypad Enter
    // passes, while Ctrl+Shift+Enter does not.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Ctrl+Enter confirms from any control; no other modifier may be held.
    if (!enter || (event->modifiers() & ~Qt::KeypadModifier) != Qt::ControlModifier || !ui->BtnZapis->isEnabled())
        return false;
    // The key is consumed only when it triggers accept; any other key reaches the focused control.
    accept();
    return true;
}

void TKolvarDForm::accept()
{
    // Ctrl+Enter and the unsaved-changes prompt also end up here, so the write right is checked
    // again.
    if (!ui->BtnZapis->isEnabled())
        return;
    // Confirming from "Komu" counts as leaving it.
    if (focusWidget() == ui->DBcomboKOMU_PRIDEL)
        DBcomboKOMU_PRIDELExit();
    TPostOutcome outcome;
    // A rule that refused the record has said why: it is still being edited, with every value typed.
    if (!widgets::showingErrors([&] { outcome = m_dm.PostZaznam(); }))
        return;
    if (!outcome.written) {
        // The database refused it and the message was shown: the clerk corrects and confirms
        // again, or cancels.
        m_refusedWrite = true;
        // Puts the record back into edit so the clerk's values remain for the next try.
        widgets::showingErrors([this] { m_dm.QKolvar.Edit(); });
        return;
    }
    // Tells EditRecord not to discard the record.
    m_written = true;
    QDialog::accept();
}

// First pushes the focused control's pending text into the record, then compares with the snapshot
// taken by EditRecord. Any attachment change since then counts as unsaved.
bool TKolvarDForm::hasUnsavedChanges()
{
    QWidget *focused = focusWidget();
    // Walks up from the focused widget, such as a combo's inner line edit, to the first bound
    // control, and updates only that one.
    for (QWidget *w = focused; w && w != this; w = w->parentWidget()) {
        if (auto *bound = dynamic_cast<widgets::BoundField *>(w)) {
            bound->updateRecord();
            break;
        }
    }
    // isAncestorOf covers focus on the combo's line edit.
    if (ui->DBcomboKOMU_PRIDEL->isAncestorOf(focused) || focused == ui->DBcomboKOMU_PRIDEL)
        DBcomboKOMU_PRIDELExit();
    const db::Query &q = m_dm.QKolvar;
    if (!q.Active())
        return false;
    if (m_dm.QKolvarPrilohy.Active() && m_dm.QKolvarPrilohy.ChangeCount() != m_shownAttachmentChanges)
        return true;
    // When the field count differs from the snapshot, no comparison is made and no changes are
    // reported.
    if (int(m_shownValues.size()) != q.FieldCount())
        return false;
    for (int i = 0; i < q.FieldCount(); ++i) {
        if (!db::sameValue(q.Fields(i).Value(), m_shownValues[std::size_t(i)]))
            return true;
    }
    return false;
}

void TKolvarDForm::closeEvent(QCloseEvent *event)
{
    // Without the write right nothing could be stored: closing discards as "Zrušiť" does.
    if (!isVisible() || !ui->BtnZapis->isEnabled() || !hasUnsavedChanges()) {
        QDialog::closeEvent(event);
        return;
    }
    // Ignored first so the window stays open when the clerk cancels or the save is refused; accept
    // and reject close it themselves.
    event->ignore();
    const widgets::Choice answer = widgets::askYesNoCancel(QStringLiteral("Záznam má neuložené zmeny. Uložiť ich?"), windowTitle());
    if (answer == widgets::Choice::Yes)
        accept();  // a record the rules refuse keeps the dialog open
    else if (answer == widgets::Choice::No)
        reject();
}

// EditRecord calls this whenever the dialog closed without a write; it does nothing when the query
// is closed.
void TKolvarDForm::discardRecord()
{
    db::Query &q = m_dm.QKolvar;
    if (!q.Active())
        return;
    q.Cancel();
    if (m_refusedWrite) {
        // The refused row and its change-log rows wait to be written: they must not reach the
        // database with the next record.
        q.CancelUpdates();
        if (m_dm.QKolvarZmeny.Active())
            m_dm.QKolvarZmeny.CancelUpdates();
    }
}

void TKolvarDForm::DBComboZNACKADropDown()
{
    FillMarks(m_dm.QKolvar.FieldByName(QStringLiteral("typ_posty1")).AsString());
}

void TKolvarDForm::FillMarks(const QString &type)
{
    // The list shows what each mark means and how long it is kept; the field keeps the code.
    QStringList texts;
    // When FilterZnacky returns nothing, the combo keeps its current items; texts supply the shown
    // descriptions for the codes.
    if (const std::optional<QStringList> marks = m_dm.FilterZnacky(type, &texts))
        ui->DBComboZNACKA->setItems(*marks, texts);
}

void TKolvarDForm::DBComboZNACKAChange()
{
    // Visibility follows whatever mark IsFaktura accepts, and the box's retained size keeps the
    // layout still.
    ui->gbFaktura->setVisible(m_dm.IsFaktura(ui->DBComboZNACKA->currentText()));
}

void TKolvarDForm::FillSuggestions(DBComboBox &combo)
{
    const db::Query &q = m_dm.QKolvar;
    // Asks earlierValues for values of the combo's own column, passing the typed text, c_podatelne
    // and typ_posty1.
    combo.setItems(detail::earlierValues(m_dm, combo.dataField(), combo.currentText(),
                                         q.FieldByName(QStringLiteral("c_podatelne")).AsInteger(),
                                         q.FieldByName(QStringLiteral("typ_posty1")).AsString()));
}

void TKolvarDForm::fillToday(widgets::DBEdit &edit)
{
    auto *date = qobject_cast<widgets::DBDateEdit *>(&edit);
    // Writes only into an empty field: a date edit must be blank and any other edit must have no
    // text, so clicking the label over a filled date changes nothing.
    if (!edit.field() || (date ? !date->isBlank() : !edit.text().isEmpty()))
        return;
    widgets::showingErrors([&] {
        // A record in browse state is put into edit first; insert and edit states are left as they
        // are.
        if (m_dm.QKolvar.State() == db::DatasetState::Browse)
            m_dm.QKolvar.Edit();
        // Midnight of m_dm.Today(), so only the date carries.
        edit.field()->setAsDateTime(QDateTime(m_dm.Today(), QTime(0, 0)));
    });
}

void TKolvarDForm::labelD_PRIDELClick()
{
    fillToday(*ui->DBeD_PRIDEL);
}

void TKolvarDForm::labelD_VYBAVClick()
{
    fillToday(*ui->DBeD_VYBAV);
}

void TKolvarDForm::DBcomboKOMU_PRIDELExit()
{
    const QString text = ui->DBcomboKOMU_PRIDEL->currentText();
    // A named assignee also gets today as the assignment date when none is set yet.
    if (!text.isEmpty())
        fillToday(*ui->DBeD_PRIDEL);
    db::Field *assignee = ui->DBcomboKOMU_PRIDEL->field();
    // Nothing is written when the field already holds the text, so passing through the combo
    // leaves the record unchanged.
    if (!assignee || assignee->AsString() == text)
        return;
    // A typed name reaches the record even when it was not picked from the list.
    widgets::showingErrors([&] {
        if (m_dm.QKolvar.State() == db::DatasetState::Browse)
            m_dm.QKolvar.Edit();
        assignee->setAsString(text);
    });
}

void TKolvarDForm::btnAttachClick()
{
    ui->DBvPrilohy->AddFilesFromDialog();
}

void TKolvarDForm::btnScanClick()
{
    widgets::showingErrors([&] {
        // The page waits in a folder of the clerk's own, removed with it once it is attached.
        const auto folder = util::makePrivateTemporaryFolder(QStringLiteral("sken"));
        // The file is named from the folder and the number shown in DBeID_POSTY, and it is
        // attached only when ScanToFile reports success.
        const QString path = ScanFilePath(folder->path(), ui->DBeID_POSTY->text());
        if (ScanToFile(path))
            ui->DBvPrilohy->AddFile(path);
    });
}

void TKolvarDForm::mnuPoznamkaClick()
{
    TDBFileListView *list = ui->DBvPrilohy;
    QListWidgetItem *selected = list->Selected();
    if (!selected || !list->DataSource() || !list->DataSource()->DataSet())
        return;
    db::Query &rows = *list->DataSource()->DataSet();
    const bool noted = widgets::showingErrors([&] {
        // Dataset rows are numbered from 1 and list rows from 0, so list row 0 selects record 1.
        rows.setRecNo(list->row(selected) + 1);
        QString note = rows.FieldByName(QStringLiteral("poznamka")).AsString();
        // A read-only list returns before the input dialog, so its note can be read but not
        // changed.
        if (list->ReadOnly())
            return;
        if (!widgets::DialogService::instance().inputQuery(QStringLiteral("Prílohy"), QStringLiteral("Poznámka"), note))
            return;
        rows.Edit();
        rows.FieldByName(QStringLiteral("poznamka")).setAsString(note);
        // Each note edit records who wrote it and when.
        rows.FieldByName(QStringLiteral("kto_zapis")).setAsString(m_dm.Uzivatel.Meno);
        rows.FieldByName(QStringLiteral("d_zapis")).setAsDateTime(m_dm.Now());
        rows.Post();
    });
    // A refused note leaves the attachment as it was.
    if (!noted && rows.State() != db::DatasetState::Browse)
        rows.Cancel();
}

void TKolvarDForm::importDroppedFiles(const QStringList &paths)
{
    TDBFileListView *list = ui->DBvPrilohy;
    // The sink lets the importer add files to the list and count them. DBComboZNACKAChange is
    // passed so that a mark set by the import also updates the invoice box.
    const mail::AttachmentSink attachments{[list](const QString &path) { list->AddFile(path); },
                                           [list] { return list->count(); }};
    for (const QString &path : paths) {
        // A message that could not be read was reported; the ones after it are left alone.
        if (!mail::ImportMessage(path, m_dm.QKolvar, attachments, [this] { DBComboZNACKAChange(); }))
            break;
    }
}
