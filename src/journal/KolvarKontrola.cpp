/*
 * Provides the journal audit's progress bar and the dialog that lists its findings. setResult
 * fills the findings table and the summary line, and the grid reads the table's query through
 * m_source. Saving, printing and the show handler all work on that same query.
 */
#include "journal/KolvarKontrola.h"

#include "ui_KolvarKontrola.h"

#include "data/KolvarDM.h"

#include <QHeaderView>
#include <QShowEvent>

namespace audit {

util::Progress progressBar(QWidget *parent, int delayMs)
{
    const util::Progress bar = widgets::progressBar(parent, QStringLiteral("Kontrola denníka"),
                                                    QStringLiteral("Kontroluje sa denník..."), QStringLiteral("Zrušiť"), delayMs);
    // The searches that follow the journal's pass count as one more step: the bar stands just
    // short of its end while they run, and still shows up when they are what takes long.
    return [bar](int done, int total) { return bar(done, total + 1); };
}

}  // namespace audit

TKolvarKontrolaForm::TKolvarKontrolaForm(TDMR &dm, QWidget *parent)
    : QDialog(parent), m_dm(dm), ui(std::make_unique<Ui::TKolvarKontrolaForm>()),
      m_export(this, QStringLiteral("Uložiť nálezy kontroly do súboru:"), QStringLiteral("kontrola.csv")),
      m_print(dm)
{
    ui->setupUi(this);
    // Drops the title bar's help button.
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    // m_source is bound to the table's query once, here; setResult only refills that query.
    m_source.setDataSet(&m_table.query());
    widgets::DBGrid *grid = ui->DBgNalezy;
    grid->showReadOnlyList(&m_source);
    // Wide enough for the longest kind and a whole record number in the font in use.
    auto width = [grid](const char *sample) { return grid->widthFor(sample); };
    // Columns are sized from sample text so they fit the font in use; only Popis takes a fixed
    // 200.
    grid->setColumns({{QStringLiteral("Druh"), QStringLiteral("druh"), width("Nedokončená rezervácia čísla")},
                      {QStringLiteral("Záznam"), QStringLiteral("id_posty"), width("AA-000000-00")},
                      {QStringLiteral("Podateľňa"), QStringLiteral("c_podatelne"), width("Podateľňa")},
                      {QStringLiteral("Rok"), QStringLiteral("rok"), width("00000")},
                      {QStringLiteral("Popis"), QStringLiteral("popis"), 200, false}});

    connect(ui->btnUlozit, &QPushButton::clicked, this, &TKolvarKontrolaForm::btnUlozitClick);
    connect(ui->btnTlac, &QPushButton::clicked, this, &TKolvarKontrolaForm::btnTlacClick);
    connect(ui->btnZavriet, &QPushButton::clicked, this, &QDialog::reject);
}

TKolvarKontrolaForm::~TKolvarKontrolaForm() = default;

void TKolvarKontrolaForm::setResult(const audit::Result &result, const QString &scope)
{
    m_table.fill(result.findings);
    // The summary joins the scope, the checked count as audit::checkedRecords words it, and the
    // number of findings.
    ui->lSuhrn->setText(QStringLiteral("%1: %2, počet nálezov: %3.")
                            .arg(scope, audit::checkedRecords(result.recordsChecked))
                            .arg(result.findings.size()));
}

void TKolvarKontrolaForm::btnUlozitClick()
{
    m_export.ExportToFile(m_table.query());
}

void TKolvarKontrolaForm::btnTlacClick()
{
    m_print.preview(reports::prepareReport(reports::KontrolaRep1(), m_table.query(), m_dm.Today()));
}

void TKolvarKontrolaForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Each showing starts on the first finding, with the focus on the list.
    m_table.query().First();
    ui->DBgNalezy->setFocus();
}
