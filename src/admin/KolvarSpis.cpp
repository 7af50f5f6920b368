/*
 * The dossier edit dialog. The constructor binds its texts, combos and edits to DSRSpisy fields.
 * EditSpis fills the mark list, remembers the dossier's number and runs the dialog modally.
 * BtnZapisClick writes the editable controls to the record and posts it with the remembered
 * number, accepting only when that succeeds and otherwise putting the row back into edit. Any
 * other close cancels QRSpisy's pending updates. An event filter turns a left click on the
 * settling-date label into today's date, and leaving the mark combo into a check of the mark.
 */
#include "admin/KolvarSpis.h"

#include "ui_KolvarSpis.h"

#include "data/DossierCommands.h"
#include "data/KolvarDM.h"
#include "util/Errors.h"
#include "widgets/DialogService.h"

#include <QFocusEvent>
#include <QMouseEvent>

using widgets::DialogService;

namespace {

// The row is shown again for editing after a write that did not go through.
void continueEditing(db::Query &q)
{
    // Only a row back in Browse is reopened; one still being edited or inserted keeps its state,
    // and an inactive query is left alone.
    if (q.Active() && q.State() == db::DatasetState::Browse)
        q.Edit();
}

}  // namespace

TRSpisForm::TRSpisForm(TDMR &dm, QWidget *parent) : QDialog(parent), m_dm(dm), ui(std::make_unique<Ui::TRSpisForm>())
{
    ui->setupUi(this);
    setWindowFlags((windowFlags() | Qt::MSWindowsFixedSizeDialogHint) & ~Qt::WindowContextHelpButtonHint);
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    const struct {
        widgets::DBText *control;
        const char *field;
    } texts[] = {{ui->DBtID_SPISU, "id_spisu"},
                 {ui->DBtD_VYSTAV, "d_vystav"},
                 {ui->DBtKTO_ZAPIS, "kto_zapis"},
                 {ui->DBtID_SPISU_POVODNE, "id_spisu_povodne"}};
    for (const auto &t : texts) {
        t.control->setDataSource(&dm.DSRSpisy);
        t.control->setDataField(QString::fromLatin1(t.field));
    }
    ui->DBcbUTVAR->setDataSource(&dm.DSRSpisy);
    ui->DBcbUTVAR->setDataField(QStringLiteral("utvar"));
    ui->DBcbZNACKA->setDataSource(&dm.DSRSpisy);
    ui->DBcbZNACKA->setDataField(QStringLiteral("znacka"));
    // Marks are typed in upper case, with at most ten shown in the open list.
    ui->DBcbZNACKA->setCharCase(widgets::CharCase::Upper);
    ui->DBcbZNACKA->setMaxVisibleItems(10);
    const struct {
        widgets::DBEdit *control;
        const char *field;
    } edits[] = {{ui->DBePOPIS, "popis"}, {ui->DBeD_VYBAV, "d_vybav"}, {ui->DBeSPOSOB_VYBAV, "sposob_vybav"}};
    for (const auto &e : edits) {
        e.control->setDataSource(&dm.DSRSpisy);
        e.control->setDataField(QString::fromLatin1(e.field));
    }

    ui->labelD_VYBAV->installEventFilter(this);
    ui->DBcbZNACKA->installEventFilter(this);
    connect(ui->btnPrenes, &QPushButton::clicked, this, &TRSpisForm::btnPrenesClick);
    connect(ui->BtnZapis, &QPushButton::clicked, this, &TRSpisForm::BtnZapisClick);
    connect(ui->BtnNezapis, &QPushButton::clicked, this, &QDialog::reject);
}

TRSpisForm::~TRSpisForm() = default;

bool TRSpisForm::EditSpis()
{
    FillMarks(QString());
    ui->lZnackaPopis->clear();
    db::Query &q = m_dm.QRSpisy;
    ui->btnPrenes->setEnabled(DossierCommands(m_dm).canTransfer());
    // Taken before any edit, so postDossier gets the number the dossier had when the dialog
    // opened.
    m_oldNo = q.FieldByName(QStringLiteral("id_spisu")).AsString();
    ui->DBcbUTVAR->setFocus();
    // OK closes the dialog only once the dossier is written (BtnZapisClick).
    if (DialogService::instance().runModal(this) == QDialog::Accepted)
        return true;
    if (q.Active())
        q.CancelUpdates();
    return false;
}

void TRSpisForm::FillMarks(const QString &typ)
{
    // The list shows what each mark means and how long it is kept; the field keeps the code.
    QStringList texts;
    // When FilterZnacky returns no list, the combo keeps the items it already had.
    if (const std::optional<QStringList> marks = m_dm.FilterZnacky(typ, &texts))
        ui->DBcbZNACKA->setItems(*marks, texts);
}

void TRSpisForm::DBcbZNACKAExit()
{
    const QString mark = ui->DBcbZNACKA->currentText();
    db::Query &marks = m_dm.QRZnacky;
    if (marks.Active()) {
        // A linear scan that moves QRZnacky's cursor. The first matching mark shows its
        // description and retention, e.g. "… (10 rokov)".
        for (marks.First(); !marks.Eof(); marks.Next()) {
            if (marks.FieldByName(QStringLiteral("znacka")).AsString() == mark) {
                ui->lZnackaPopis->setText(QStringLiteral("%1 (%2 rokov)")
                                              .arg(marks.FieldByName(QStringLiteral("popis")).AsString())
                                              .arg(marks.FieldByName(QStringLiteral("lehota")).AsInteger()));
                return;
            }
        }
    }
    // Only a mark not found in the table is checked for shape: five characters with a dash third,
    // as in "A1-05". Letters and digits are not checked.
    if (mark.size() != 5 || mark.at(2) != QLatin1Char('-'))
        widgets::inform(QStringLiteral("Registratúrna značka musí mať formát A9-99 !"));
}

void TRSpisForm::labelD_VYBAVClick()
{
    // A filled settling date is never overwritten by the click.
    if (!ui->DBeD_VYBAV->isBlank())
        return;
    db::Query &q = m_dm.QRSpisy;
    if (q.State() == db::DatasetState::Browse)
        q.Edit();
    q.FieldByName(QStringLiteral("d_vybav")).setAsDateTime(QDateTime(m_dm.Today(), QTime(0, 0)));
}

void TRSpisForm::btnPrenesClick()
{
    QString newNo;
    // newNo starts empty; a cancelled input does nothing, otherwise the transfer's notice is shown
    // whatever its outcome.
    if (DialogService::instance().inputQuery(QStringLiteral("Prenos spisu"), QStringLiteral("Nové číslo spisu:"), newNo))
        widgets::show(DossierCommands(m_dm).transfer(newNo).notice);
}

void TRSpisForm::BtnZapisClick()
{
    if (!writeControls())
        return;
    // A dossier the database or an error refused is edited on, with everything typed.
    bool written = false;
    widgets::showingErrors([&] { written = m_dm.postDossier(m_oldNo); });
    if (!written) {
        continueEditing(m_dm.QRSpisy);
        return;
    }
    accept();
}

bool TRSpisForm::writeControls()
{
    // The && chain stops at the first control that refuses its value, leaving the later ones
    // unwritten.
    return ui->DBcbUTVAR->updateRecord() && ui->DBcbZNACKA->updateRecord() && ui->DBePOPIS->updateRecord()
           && ui->DBeD_VYBAV->updateRecord() && ui->DBeSPOSOB_VYBAV->updateRecord();
}

bool TRSpisForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->labelD_VYBAV && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        labelD_VYBAVClick();
        // The release is consumed, so the label does nothing further with the click.
        return true;
    }
    if (watched == ui->DBcbZNACKA && event->type() == QEvent::FocusOut
        && widgets::leavesControl(static_cast<QFocusEvent *>(event))) {
        // The combo writes its text first; the check only informs, the value stays.
        ui->DBcbZNACKA->updateRecord();
        DBcbZNACKAExit();
    }
    // Every other event goes on, the combo's focus loss included, so the combo still sees it after
    // the check.
    return QDialog::eventFilter(watched, event);
}
