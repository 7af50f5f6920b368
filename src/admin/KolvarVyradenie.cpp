/*
 * Builds and shows the disposal proposal of one office. The constructor binds the proposal query
 * to a read-only grid. setOffice fills the office list from the data module's offices query and
 * then refreshes, and cbPodatelneChange reopens the proposal for the chosen office and today's
 * date and writes a summary. TVyradenieCounts sorts the open proposal's rows into archive or
 * destroy parts and dossiers or records, and items turns one part into text. Saving exports the
 * open proposal; printing runs a separate query for the same office, with heading lines built from
 * the same counts.
 */
#include "admin/KolvarVyradenie.h"

#include "ui_KolvarVyradenie.h"

#include "data/KolvarDM.h"
#include "data/Retention.h"
#include "platform/FormatSettings.h"
#include "util/NumberForm.h"
#include "widgets/DialogService.h"

#include <QApplication>
#include <QLocale>
#include <QScopeGuard>

// Gives all zeros while the proposal is closed. Each row adds to exactly one counter: archiv equal
// to "A" picks the archive side and druh equal to "spis" picks dossiers, and any other value,
// empty or differently cased, counts as destroy or record. For example, a row with archiv "A" and
// druh "záznam" adds one to archiveRecords.
TVyradenieCounts TVyradenieCounts::of(const db::Query &proposal)
{
    TVyradenieCounts counts;
    if (!proposal.Active())
        return counts;
    // Column positions are looked up once, so the loop reads each row by index without moving the
    // query's current record.
    const int archiv = proposal.FieldByName(QStringLiteral("archiv")).Index();
    const int druh = proposal.FieldByName(QStringLiteral("druh")).Index();
    for (int row = 0; row < proposal.RecordCount(); ++row) {
        const bool archive = proposal.valueAt(row, archiv).toString() == QLatin1String("A");
        const bool dossier = proposal.valueAt(row, druh).toString() == QLatin1String("spis");
        ++(archive ? (dossier ? counts.archiveDossiers : counts.archiveRecords)
                   : (dossier ? counts.destroyDossiers : counts.destroyRecords));
    }
    return counts;
}

// Formats both counts with Slovak digit grouping, and numberForm picks one of the three word forms
// for each count, as in "2 spisy, 1 záznam".
QString TVyradenieCounts::items(int dossiers, int records)
{
    // Thousands set apart as Slovak sets them, whatever the desktop's locale.
    const QLocale slovak(QLocale::Slovak, QLocale::Slovakia);
    return QStringLiteral("%1 %2, %3 %4")
        .arg(slovak.toString(dossiers), util::numberForm(dossiers, "spis", "spisy", "spisov"), slovak.toString(records),
             util::numberForm(records, "záznam", "záznamy", "záznamov"));
}

TKolvarVyradenieForm::TKolvarVyradenieForm(TDMR &dm, QWidget *parent)
    : QDialog(parent), m_dm(dm), ui(std::make_unique<Ui::TKolvarVyradenieForm>()),
      m_proposal(&dm.DBR, QStringLiteral("QVyradenie")),
      m_export(this, QStringLiteral("Uložiť návrh na vyradenie do súboru:"), QStringLiteral("vyradenie.csv")), m_print(dm)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    // The grid shows m_proposal through m_source, so it stays empty until an office's proposal is
    // opened.
    m_source.setDataSet(&m_proposal);
    widgets::DBGrid *grid = ui->DBgNavrh;
    grid->showReadOnlyList(&m_source);
    // Wide enough for its title and a whole value in the font in use.
    auto width = [grid](const char *sample) { return grid->widthFor(sample); };
    const QString day = QStringLiteral("dd.mm.yyyy");
    // Each column is a title, a field and a width. Widths are measured from sample texts in the
    // grid's font, and only the description column takes a fixed 200. Both date columns pass the
    // day format.
    grid->setColumns({{QStringLiteral("Znak hodnoty"), QStringLiteral("archiv"), width("Znak hodnoty")},
                      {QStringLiteral("Druh"), QStringLiteral("druh"), width("záznam")},
                      {QStringLiteral("Číslo"), QStringLiteral("cislo"), width("AA-000000-00")},
                      {QStringLiteral("Značka"), QStringLiteral("znacka"), width("Značka00")},
                      {QStringLiteral("Lehota"), QStringLiteral("lehota"), width("Lehota")},
                      {QStringLiteral("Založený"), QStringLiteral("d_zalozenia"), width("00.00.00000"), true, {}, day},
                      {QStringLiteral("Uzavretý"), QStringLiteral("d_uzavretia"), width("00.00.00000"), true, {}, day},
                      {QStringLiteral("Vec / popis spisu"), QStringLiteral("vec"), 200, false}});

    // activated fires only on the user's pick, not on setCurrentIndex, so setOffice calls
    // cbPodatelneChange itself.
    connect(ui->cbPodatelne, &QComboBox::activated, this, [this] { cbPodatelneChange(); });
    connect(ui->btnUlozit, &QPushButton::clicked, this, &TKolvarVyradenieForm::btnUlozitClick);
    connect(ui->btnTlac, &QPushButton::clicked, this, &TKolvarVyradenieForm::btnTlacClick);
    connect(ui->btnZavriet, &QPushButton::clicked, this, &QDialog::reject);
}

TKolvarVyradenieForm::~TKolvarVyradenieForm() = default;

void TKolvarVyradenieForm::setOffice(int office)
{
    // The offices as the main window lists them, read without moving its current one.
    db::Query &offices = m_dm.QRPodatelne;
    if (!offices.Active())
        offices.Open();
    const int number = offices.FieldByName(QStringLiteral("c_podatelne")).Index();
    const int sign = offices.FieldByName(QStringLiteral("znak")).Index();
    const int name = offices.FieldByName(QStringLiteral("nazov")).Index();
    // The list and the combo are rebuilt together in the same order, so a combo index is also an
    // index into m_offices.
    m_offices.clear();
    ui->cbPodatelne->clear();
    // Stays 0 when the given number is not listed. With offices 3 and 5 and office 7 asked for,
    // the first one is shown.
    int chosen = 0;
    for (int row = 0; row < offices.RecordCount(); ++row) {
        const Office o{offices.valueAt(row, number).toInt(),
                       offices.valueAt(row, sign).toString() + QLatin1Char(' ') + offices.valueAt(row, name).toString()};
        if (o.number == office)
            chosen = int(m_offices.size());
        m_offices << o;
        ui->cbPodatelne->addItem(o.name);
    }
    // With no offices the combo gets -1, currentOffice returns null, and the proposal stays closed
    // with an empty summary.
    ui->cbPodatelne->setCurrentIndex(m_offices.isEmpty() ? -1 : chosen);
    cbPodatelneChange();
}

const TKolvarVyradenieForm::Office *TKolvarVyradenieForm::currentOffice() const
{
    const int item = ui->cbPodatelne->currentIndex();
    // Null for index -1 or past the list. The pointer refers into m_offices and is only good until
    // the next setOffice rebuilds it.
    return item >= 0 && item < m_offices.size() ? &m_offices[item] : nullptr;
}

void TKolvarVyradenieForm::cbPodatelneChange()
{
    // Closing and clearing come first, so when no office is chosen or the open fails, no stale
    // proposal or summary is left.
    m_proposal.Close();
    ui->lSuhrn->clear();
    const Office *office = currentOffice();
    if (!office)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Restores the cursor on every way out, including an exception thrown from Open.
    const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    const QDate today = m_dm.Today();
    m_proposal.setSQLText(retention::proposalSQL(m_dm.Dialect(), office->number, today));
    m_proposal.Open();
    m_dm.Unlock();
    // The counts come from the rows just opened, and the date is formatted by the user's format
    // settings.
    const TVyradenieCounts counts = TVyradenieCounts::of(m_proposal);
    ui->lSuhrn->setText(
        QStringLiteral("Ku dňu %1 uplynula lehota uloženia: ponúknuť archívu (znak hodnoty „A“) %2; zničiť %3.\n"
                       "Lehota plynie od 1. januára roka po uzavretí spisu alebo vybavení záznamu; záznam v spise čaká na "
                       "uzavretie spisu. Spisy a záznamy bez značky alebo bez lehoty uloženia sa nenavrhujú.")
            .arg(platform::FormatSettings::current().formatDate(today),
                 TVyradenieCounts::items(counts.archiveDossiers, counts.archiveRecords),
                 TVyradenieCounts::items(counts.destroyDossiers, counts.destroyRecords)));
}

void TKolvarVyradenieForm::btnUlozitClick()
{
    // Does nothing while no proposal is open.
    if (m_proposal.Active())
        m_export.ExportToFile(m_proposal);
}

void TKolvarVyradenieForm::btnTlacClick()
{
    const Office *office = currentOffice();
    if (!office || !m_proposal.Active())
        return;
    // The print headings reuse the counts of the proposal on screen, while the print rows come
    // from their own query built for the same office and today's date.
    const TVyradenieCounts counts = TVyradenieCounts::of(m_proposal);
    db::Query rows(&m_dm.DBR, QStringLiteral("QVyradenieTlac"));
    rows.setSQLText(retention::proposalPrintSQL(
        m_dm.Dialect(), office->number, m_dm.Today(), QStringLiteral("Registratúra: ") + office->name,
        QStringLiteral("So znakom hodnoty „A“ – ponúknuť na odovzdanie do archívu: ") +
            TVyradenieCounts::items(counts.archiveDossiers, counts.archiveRecords),
        QStringLiteral("Bez znaku hodnoty – navrhnuté na zničenie: ") +
            TVyradenieCounts::items(counts.destroyDossiers, counts.destroyRecords)));
    rows.Open();
    m_dm.Unlock();
    m_print.preview(reports::prepareReport(reports::VyradenieRep1(), rows, m_dm.Today()));
}
