/*
 * The administrator's dialog over the code tables. The constructor binds five grids to the data
 * module's sources, and showEvent opens their queries. done sends every close through FormClose:
 * on OK it applies the five queries in codeTables order and then unlocks; on any other result it
 * cancels each open query's pending updates. The purge button settles a number of years, confirms,
 * and counts the records older than the cutoff. It then asks whether the retained ones stay before
 * calling purgeRecords.
 */
#include "admin/KolvarSettings.h"

#include "ui_KolvarSettings.h"

#include "data/KolvarDM.h"
#include "util/Errors.h"
#include "widgets/DBEdit.h"
#include "widgets/DialogService.h"

#include <QDir>
#include <QGuiApplication>
#include <QLocale>
#include <QShowEvent>

using widgets::DBGridColumn;

namespace {

// The code tables in the order they are written.
std::vector<db::Query *> codeTables(TDMR &dm)
{
    return {&dm.QRPodatelne, &dm.QRUtvary, &dm.QRZnacky, &dm.QRUzivatelia, &dm.QRAkcie};
}

// The last column takes what the others leave of the grid's width.
QList<DBGridColumn> fillingLast(QList<DBGridColumn> columns)
{
    // Every caller here passes three to six columns, so last() always has an element to free.
    columns.last().fixed = false;
    return columns;
}

// The purge's first question; with attachments in a folder it says that their files stay there.
QString purgeQuestion(int years, const QString &attachmentsFolder)
{
    // With years 5 the question reads "older than 5 rokov"; the folder sentence is added only when
    // an attachments folder is set.
    QString text = QStringLiteral("Zmazať záznamy staršie ako %1 rokov?").arg(years);
    // Only the rows of attachment files go; the files are left for the administrator.
    if (!attachmentsFolder.isEmpty()) {
        text += QStringLiteral("\r\n\r\nSúbory príloh v priečinku %1 sa nezmažú, zostanú v ňom; "
                               "Kontrola denníka ich vypíše ako súbory bez prílohy.")
                    .arg(QDir::toNativeSeparators(attachmentsFolder));
    }
    return text;
}

// Whether to keep the old records that are within their retention or carry "A".
QString retainedQuestion(int years, const TPurgeCounts &counts)
{
    // Thousands set apart as Slovak sets them, whatever the desktop's locale.
    const QLocale slovak(QLocale::Slovak, QLocale::Slovakia);
    // With total 1200 and retained 300, the counts show with Slovak grouping as 1 200 and 300, and
    // the Yes line names 900 as what would be deleted.
    return QStringLiteral("Záznamov starších ako %1 rokov: %2.\r\n"
                          "Z nich ešte neuplynula lehota uloženia: %3.\r\n"
                          "Z nich majú znak hodnoty „A“ (patria do archívu): %4.\r\n\r\n"
                          "Ponechať tieto záznamy v denníku (spolu %5)?\r\n"
                          "Áno – ponechať ich a zmazať len ostatné (%6).\r\n"
                          "Nie – zmazať aj ich.\r\n"
                          "Zrušiť – nezmazať nič.")
        .arg(QString::number(years), slovak.toString(counts.total), slovak.toString(counts.withinRetention),
             slovak.toString(counts.archival), slovak.toString(counts.retained), slovak.toString(counts.total - counts.retained));
}

}  // namespace

TKolvarSettingsForm::TKolvarSettingsForm(TDMR &dm, QWidget *parent)
    : QDialog(parent), m_dm(dm), ui(std::make_unique<Ui::TKolvarSettingsForm>())
{
    ui->setupUi(this);
    // A fixed-size frame with no help button; the next line pins the size the .ui file gave.
    setWindowFlags((windowFlags() | Qt::MSWindowsFixedSizeDialogHint) & ~Qt::WindowContextHelpButtonHint);
    setFixedSize(size());

    // Every column starts fixed at its width, and fillingLast frees the last one. picks is handed
    // to the column as given and is empty unless passed.
    const auto column = [](const char *field, const char *title, int width, QStringList picks = {}) {
        return DBGridColumn{QString::fromUtf8(title), QString::fromLatin1(field), width, true, picks};
    };
    ui->DBgRegistratury->setDataSource(&dm.DSRPodatelne);
    ui->DBgRegistratury->setColumns(fillingLast({column("c_podatelne", "č.Registratúry", 90), column("znak", "Znak", 60),
                                     column("nazov", "Názov registratúry", 400)}));
    ui->DBgUtvary->setDataSource(&dm.DSRUtvary);
    ui->DBgUtvary->setColumns(fillingLast({column("c_podatelne", "č.Registratúry", 90), column("nazov", "Názov útvaru", 260),
                               column("email", "E-mail", 200)}));
    ui->DBgZnacky->setDataSource(&dm.DSRZnacky);
    ui->DBgZnacky->setColumns(fillingLast({column("typ1", "D/O", 40), column("znacka", "Značka", 70), column("popis", "Popis", 200),
                               column("archiv", "Znak hodnoty", 90, {QStringLiteral(" "), QStringLiteral("A")}),
                               column("lehota", "Lehota ulož.", 80), column("vec", "Predvolená Vec", 160)}));
    ui->DBgUzivatelia->setDataSource(&dm.DSRUzivatelia);
    ui->DBgUzivatelia->setColumns(fillingLast({column("c_podatelne", "č.Registratúry", 90), column("user_name", "Užívateľ", 150),
                                   column("opravnenie", "Oprávnenie", 80, {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")}),
                                   column("utvar", "Útvar", 220)}));
    ui->DBgAkcie->setDataSource(&dm.DSRAkcie);
    ui->DBgAkcie->setColumns(fillingLast({column("akcia", "Akcia", 60),
                              column("nazov", "Názov", 160, {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")}),
                              column("popis", "Popis", 320)}));
    // Action rows can be edited in place but never added or removed here.
    ui->DBgAkcie->setAllowInsert(false);
    ui->DBgAkcie->setAllowDelete(false);
    ui->PageControl1->setCurrentIndex(0);

    connect(ui->btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->btnZmazatstare, &QPushButton::clicked, this, &TKolvarSettingsForm::btnZmazatstareClick);
}

TKolvarSettingsForm::~TKolvarSettingsForm() = default;

void TKolvarSettingsForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only a show the program asks for reopens the queries; a spontaneous one, such as the window
    // system showing it again, does not. Errors while opening are shown rather than thrown out of
    // the event.
    if (!event->spontaneous())
        widgets::showingErrors([this] { FormShow(); });
}

void TKolvarSettingsForm::FormShow()
{
    m_dm.QRPodatelne.Open();
    m_dm.QRUtvary.Open();
    m_dm.QRZnacky.Open();
    // Every mark is listed here; the dialogs that offer marks by type filter them again.
    m_dm.QRZnacky.setFiltered(false);
    m_dm.QRUzivatelia.Open();
    m_dm.QRAkcie.Open();
}

void TKolvarSettingsForm::done(int result)
{
    // A refused table keeps the dialog open with its changes, so nothing typed is lost.
    if (!FormClose(result))
        return;
    QDialog::done(result);
}

bool TKolvarSettingsForm::FormClose(int result)
{
    // The first table whose apply fails becomes an exception, so showingErrors shows it and the
    // later tables are not tried. Unlock runs only after all five were applied.
    if (result == QDialog::Accepted) {
        return widgets::showingErrors([this] {
            for (db::Query *q : codeTables(m_dm)) {
                if (!m_dm.ApplyIfActive(*q))
                    throw EDatabaseError(QStringLiteral("Zmeny v tabuľke %1 neboli zapísané").arg(q->Name));
            }
            m_dm.Unlock();
        });
    }
    // Cancel or any other result drops the pending changes of each open query, and the dialog
    // always closes.
    for (db::Query *q : codeTables(m_dm)) {
        if (q->Active())
            q->CancelUpdates();
    }
    return true;
}

QDate TKolvarSettingsForm::purgeCutoff(const QDate &today, int years)
{
    // Going back by 12·years months lets QDate clamp the day: 29 February moved back 5 years (60
    // months) lands on 28 February.
    return today.addMonths(-12 * years);
}

void TKolvarSettingsForm::btnZmazatstareClick()
{
    const QString caption = QStringLiteral("Potvrď zmazanie");
    // Five years unless Shift is held during the click, which asks for another count.
    int years = 5;
    if (QGuiApplication::keyboardModifiers() & Qt::ShiftModifier) {
        QString answer = QStringLiteral("5");
        if (!widgets::DialogService::instance().inputQuery(caption, QStringLiteral("Zmazať záznamy staršie ako (roky)"), answer))
            return;
        bool ok = false;
        // Surrounding spaces are trimmed, so " 7 " gives 7; zero passes and puts the cutoff at
        // today.
        years = answer.trimmed().toInt(&ok);
        // A negative count would purge records of the days to come.
        if (!ok || years < 0) {
            widgets::showError(QStringLiteral("\"%1\" nie je platné celé číslo").arg(answer));
            return;
        }
    }
    // This first confirmation comes before anything is counted, so a No touches the database not
    // at all.
    if (!widgets::confirm(purgeQuestion(years, m_dm.PrilohyAdresar), caption, widgets::MsgIcon::Warning))
        return;
    const QDate before = purgeCutoff(m_dm.Today(), years);
    widgets::showingErrors([&] {
        // What the registry must still keep stays unless the administrator says otherwise.
        bool keepRetained = true;
        const TPurgeCounts counts = m_dm.purgeCounts(before);
        // The second question is asked only when some old records are retained; otherwise
        // keepRetained stays true and everything older goes.
        if (counts.retained > 0) {
            const widgets::Choice answer = widgets::askYesNoCancel(retainedQuestion(years, counts), caption, widgets::MsgIcon::Warning);
            // Returning from the lambda skips purgeRecords, so Cancel deletes nothing.
            if (answer == widgets::Choice::Cancel)
                return;
            keepRetained = answer == widgets::Choice::Yes;
        }
        m_dm.purgeRecords(before, keepRetained);
    });
}
