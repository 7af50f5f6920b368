#include "reports/BandRenderer.h"

#include "db/Query.h"
#include "platform/FormatSettings.h"
#include "util/Errors.h"

#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QTextOption>

namespace reports {

namespace {

const QString PageNumberTag = QStringLiteral("[PAGE#]");
const QString DateTag = QStringLiteral("[DATE]");

// The column a box prints, or an empty text for a literal, "[PAGE#]" or "[DATE]".
QString columnOf(const TextBox &box)
{
    const QString &c = box.content;
    if (c.size() < 3 || !c.startsWith(QLatin1Char('[')) || !c.endsWith(QLatin1Char(']')) || c == PageNumberTag || c == DateTag)
        return QString();
    return c.mid(1, c.size() - 2);
}

// Per box of a band: the query field it prints, or -1.
std::vector<int> bandFields(const Band &band, const ReportLayout &layout, const db::Query &query)
{
    std::vector<int> fields;
    for (const TextBox &box : band.boxes) {
        const QString column = columnOf(box);
        if (column.isEmpty()) {
            fields.push_back(-1);
            continue;
        }
        const db::Field *field = query.FindField(column);
        if (!field)
            throw EKolvarError(QStringLiteral("Zostava %1 tlačí stĺpec %2, ktorý v dotaze nie je.").arg(layout.name, column));
        fields.push_back(field->Index());
    }
    return fields;
}

double usableHeight(const ReportLayout &layout)
{
    return layout.pageLayout().paintRect(QPageLayout::Millimeter).height() * UnitsPerMm;
}

Qt::Alignment alignmentOf(const TextBox &box)
{
    Qt::Alignment a = box.align == Align::Left ? Qt::AlignLeft : box.align == Align::Center ? Qt::AlignHCenter : Qt::AlignRight;
    return a | (box.verticalCenter ? Qt::AlignVCenter : Qt::AlignTop);
}

}  // namespace

QFont layoutFont(const FontSpec &face, double pointSize)
{
    // Fonts named for Windows: the CE variant is plain Arial today, and where Arial is not
    // installed the metric-compatible Liberation Sans takes its place.
    static const bool substituted = [] {
        QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
        return true;
    }();
    Q_UNUSED(substituted);
    QString family = face.family;
    if (family == QLatin1String("Arial CE"))
        family = QStringLiteral("Arial");
    QFont font(family);
    font.setPointSizeF(pointSize);
    font.setBold(face.bold);
    font.setItalic(face.italic);
    return font;
}

QString formatValue(const QVariant &value, ValueFormat format, const QString &ownText)
{
    if (!value.isValid() || value.isNull())
        return QString();
    switch (format) {
    case ValueFormat::Date:
        // The date form the grid and the dialogs show, with its four-digit year.
        return platform::FormatSettings::current().formatDate(value.toDateTime().date());
    case ValueFormat::Number:
        return QString::number(value.toDouble(), 'f', 2).replace(QLatin1Char('.'), QLatin1Char(','));
    case ValueFormat::Text:
        break;
    }
    return ownText;
}

PreparedReport::PreparedReport(const ReportLayout &layout, const QDate &preparedOn)
    : m_layout(&layout), m_preparedOn(preparedOn)
{
}

int PreparedReport::rowCount() const
{
    int n = 0;
    for (const PreparedPage &p : m_pages)
        n += p.rowCount;
    return n;
}

PreparedReport prepareReport(const ReportLayout &layout, const db::Query &query, const QDate &preparedOn)
{
    PreparedReport report(layout, preparedOn);
    const bool open = query.Active();
    const std::vector<int> headerFields = open ? bandFields(layout.pageHeader, layout, query) : std::vector<int>(layout.pageHeader.boxes.size(), -1);
    const std::vector<int> rowFields = open ? bandFields(layout.rowBand, layout, query) : std::vector<int>();
    const int rows = open ? query.RecordCount() : 0;
    const double height = usableHeight(layout);
    const QString date = platform::FormatSettings::current().formatDate(preparedOn);

    auto valueText = [&](int field, const TextBox &box, int row, bool &small) {
        const QVariant v = query.valueAt(row, field);
        const QString text = formatValue(v, box.format, box.format == ValueFormat::Text ? query.Fields(field).textOf(v) : QString());
        small = box.shrinkAbove > 0 && text.size() > box.shrinkAbove;
        return text;
    };

    auto startPage = [&](int firstRow) {
        PreparedPage page;
        page.firstRow = firstRow;
        const int number = report.pageCount() + 1;
        const auto &boxes = layout.pageHeader.boxes;
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            const TextBox &box = boxes[i];
            PlacedText t;
            t.header = true;
            t.box = quint16(i);
            if (box.content == PageNumberTag)
                t.text = QString::number(number);
            else if (box.content == DateTag)
                t.text = date;
            else if (headerFields[i] >= 0)
                t.text = firstRow < rows ? valueText(headerFields[i], box, firstRow, t.small) : QString();
            else
                t.text = box.content;
            if (!t.text.isEmpty())
                page.texts.push_back(std::move(t));
        }
        report.m_pages.push_back(std::move(page));
    };

    startPage(0);
    double top = layout.pageHeader.height;
    const auto &boxes = layout.rowBand.boxes;
    for (int row = 0; row < rows; ++row) {
        // A row that does not fit whole goes to the next page (a page always takes one row).
        if (top + layout.rowBand.height > height && report.m_pages.back().rowCount > 0) {
            startPage(row);
            top = layout.pageHeader.height;
        }
        PreparedPage &page = report.m_pages.back();
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            PlacedText t;
            t.box = quint16(i);
            t.bandTop = float(top);
            if (rowFields[i] >= 0)
                t.text = valueText(rowFields[i], boxes[i], row, t.small);
            else if (boxes[i].content == PageNumberTag)
                t.text = QString::number(report.pageCount());
            else if (boxes[i].content == DateTag)
                t.text = date;
            else
                t.text = boxes[i].content;
            if (!t.text.isEmpty())
                page.texts.push_back(std::move(t));
        }
        ++page.rowCount;
        top += layout.rowBand.height;
    }
    return report;
}

void PreparedReport::render(QPagedPaintDevice &device) const
{
    device.setPageLayout(m_layout->pageLayout());
    QPainter painter;
    if (!painter.begin(&device))
        throw EKolvarError(QStringLiteral("Zostavu %1 sa nepodarilo vytlačiť.").arg(m_layout->name));
    const double dpi = device.logicalDpiY();
    const double scale = dpi / 25.4 / UnitsPerMm;
    for (std::size_t i = 0; i < m_pages.size(); ++i) {
        if (i > 0)
            device.newPage();
        paintPage(painter, m_pages[i], scale);
    }
    painter.end();
}

void PreparedReport::paintPage(QPainter &painter, const PreparedPage &page, double scale) const
{
    const Band &header = m_layout->pageHeader;
    const Band &rowBand = m_layout->rowBand;

    // Fonts and options per box, made once per page.
    auto fontsOf = [](const Band &band, bool small) {
        std::vector<QFont> fonts;
        for (const TextBox &b : band.boxes)
            fonts.push_back(layoutFont(b.font, small && b.smallPointSize > 0 ? b.smallPointSize : b.font.pointSize));
        return fonts;
    };
    const std::vector<QFont> headerFonts = fontsOf(header, false);
    const std::vector<QFont> rowFonts = fontsOf(rowBand, false);
    const std::vector<QFont> rowSmallFonts = fontsOf(rowBand, true);

    painter.setPen(Qt::black);
    const QFont *current = nullptr;
    for (const PlacedText &t : page.texts) {
        const Band &band = t.header ? header : rowBand;
        const TextBox &b = band.boxes[t.box];
        const QFont &font = t.header ? headerFonts[t.box] : t.small ? rowSmallFonts[t.box] : rowFonts[t.box];
        if (&font != current) {
            painter.setFont(font);
            current = &font;
        }
        const QRectF rect(b.x * scale, (t.bandTop + b.y) * scale, b.width * scale, b.height * scale);
        QTextOption option(alignmentOf(b));
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        painter.drawText(rect, t.text, option);
    }

    auto drawRules = [&](const Band &band, double top) {
        for (const Rule &r : band.rules)
            painter.fillRect(QRectF(r.x * scale, (top + r.y - r.thickness / 2) * scale, r.width * scale, r.thickness * scale), Qt::black);
    };
    drawRules(header, 0);
    for (int i = 0; i < page.rowCount; ++i)
        drawRules(rowBand, header.height + i * rowBand.height);
}

void PreparedReport::writePdf(const QString &fileName) const
{
    QPdfWriter writer(fileName);
    writer.setCreator(QStringLiteral("Kolvar"));
    writer.setTitle(m_layout->title.isEmpty() ? m_layout->name : m_layout->title);
    if (!writer.setPageLayout(m_layout->pageLayout()))
        throw EKolvarError(QStringLiteral("Zostavu %1 sa nepodarilo pripraviť.").arg(m_layout->name));
    try {
        render(writer);
    } catch (const EKolvarError &) {
        throw EKolvarError(QStringLiteral("Súbor %1 sa nedá zapísať.").arg(fileName));
    }
}

}  // namespace reports
