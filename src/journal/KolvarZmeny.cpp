#include "journal/KolvarZmeny.h"

#include "ui_KolvarZmeny.h"

#include "data/KolvarDM.h"
#include "platform/FormatSettings.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QHideEvent>
#include <QShowEvent>
#include <algorithm>

TKolvarZmenyForm::TKolvarZmenyForm(TDMR &dm, QWidget *parent)
    : QDialog(parent), m_dm(dm), ui(std::make_unique<Ui::TKolvarZmenyForm>())
{
    ui->setupUi(this);
    setWindowFlags((windowFlags() | Qt::MSWindowsFixedSizeDialogHint) & ~Qt::WindowContextHelpButtonHint);
    setFixedSize(452, 380);

    widgets::DBGrid *grid = ui->DBgZmeny;
    grid->setReadOnly(true);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setShowGrid(true);
    grid->horizontalHeader()->setSectionsMovable(true);
    grid->verticalHeader()->setVisible(true);
    grid->setDataSource(&dm.DSKolvarZmeny);
    // The moment in the locale's one date form, the year whole, and the time to the minute; the
    // column wide enough for it in the font in use.
    const platform::FormatSettings &formats = platform::FormatSettings::current();
    const QString moment = formats.shortDateFormat.toLower() + QStringLiteral(" hh:nn");
    const QFontMetrics metrics(grid->font());
    const int dateWidth =
        std::max({80, metrics.horizontalAdvance(formats.formatDateTime(moment, QDateTime(QDate(2000, 12, 28), QTime(20, 58)))) + 12,
                  metrics.horizontalAdvance(QStringLiteral("Dátum a čas")) + 16});
    grid->setColumns({{QStringLiteral("Dátum a čas"), QStringLiteral("d_zapis"), dateWidth, true, {}, moment},
                      {QStringLiteral("Akcia"), QStringLiteral("nazov"), 100},
                      {QStringLiteral("Užívateľ"), QStringLiteral("kto_zapis"), 100},
                      {QStringLiteral("Poznámka"), QStringLiteral("poznamka"), 100, false}});
    connect(ui->btnOk, &QPushButton::clicked, this, &QDialog::accept);
}

TKolvarZmenyForm::~TKolvarZmenyForm() = default;

void TKolvarZmenyForm::FormShow()
{
    db::Query &log = m_dm.QKolvarZmeny;
    // The query may still hold the log of the record posted last; change-log rows a refused
    // post left waiting are kept.
    if (log.Active() && !log.UpdatesPending())
        log.Close();
    log.Open();
}

void TKolvarZmenyForm::FormHide()
{
    if (!m_dm.QKolvarZmeny.UpdatesPending())
        m_dm.QKolvarZmeny.Close();
}

void TKolvarZmenyForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TKolvarZmenyForm::hideEvent(QHideEvent *event)
{
    QDialog::hideEvent(event);
    if (!event->spontaneous())
        FormHide();
}
