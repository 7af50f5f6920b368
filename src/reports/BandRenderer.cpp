/*
 * Turns a report layout and the rows of a query into prepared pages, then paints those pages on a
 * paged device or a PDF. prepareReport resolves each box's column to a query field once and fills
 * the page header on every page. It places one row band per row and starts a new page when the
 * next band would pass the printable height. render converts layout units to device pixels, fits
 * the drawing into the printer's area with fitPage, and calls paintPage for each page, which wraps
 * each text with fitLines and draws the band rules.
 */
#include "reports/BandRenderer.h"

#include "db/Query.h"
#include "platform/FormatSettings.h"
#include "util/Errors.h"

#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPen>
#include <QPdfWriter>
#include <QFontMetricsF>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>

namespace reports {

namespace {

const QString PageNumberTag = QStringLiteral("[PAGE#]");
const QString DateTag = QStringLiteral("[DATE]");
const QString OfficeTag = QStringLiteral("[OFFICE]");
const QString PeriodTag = QStringLiteral("[PERIOD]");

// The column a box prints, or an empty text for a literal or a tag.
QString columnOf(const TextBox &box)
{
    const QString &c = box.content;
    // At least three characters leave a name between the brackets. For example, "[Cislo]" gives
    // "Cislo", while "[]" and the four tags give empty text.
    if (c.size() < 3 || !c.startsWith(QLatin1Char('[')) || !c.endsWith(QLatin1Char(']')) || c == PageNumberTag || c == DateTag
        || c == OfficeTag || c == PeriodTag)
        return QString();
    return c.mid(1, c.size() - 2);
}

// Per box of a band: the query field it prints, or -1.
std::vector<int> bandFields(const Band &band, const ReportLayout &layout, const db::Query &query)
{
    // There is one entry per box, in box order, so a box's index also indexes its field. A column
    // missing from the query stops preparation with EKolvarError.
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
    // Printable height, converted from millimetres to layout units, the units band heights use.
    return layout.pageLayout().paintRect(QPageLayout::Millimeter).height() * UnitsPerMm;
}

Qt::Alignment alignmentOf(const TextBox &box)
{
    // Anything that is neither Left nor Center aligns right.
    return box.align == Align::Left ? Qt::AlignLeft : box.align == Align::Center ? Qt::AlignHCenter : Qt::AlignRight;
}

// The first and last day of a date column over the rows, as the period's text.
QString periodOfRows(const db::Query &query, const QString &column)
{
    // There is no period when the query is closed, no column is set, or the column is not in the
    // query.
    const db::Field *field = query.Active() && !column.isEmpty() ? query.FindField(column) : nullptr;
    if (!field)
        return QString();
    QDate first, last;
    for (int row = 0; row < query.RecordCount(); ++row) {
        // Null dates are skipped; with no rows, or only nulls, first stays invalid and the period
        // is empty.
        if (query.isNullAt(row, field->Index()))
            continue;
        const QDate day = query.valueAt(row, field->Index()).toDateTime().date();
        if (!first.isValid() || day < first)
            first = day;
        if (!last.isValid() || day > last)
            last = day;
    }
    if (!first.isValid())
        return QString();
    const auto &formats = platform::FormatSettings::current();
    return periodText(formats.formatDate(first), formats.formatDate(last));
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
    // An invalid or null value prints nothing, whatever the format.
    if (!value.isValid() || value.isNull())
        return QString();
    switch (format) {
    case ValueFormat::Date:
        // The date form the grid and the dialogs show, with its four-digit year.
        return platform::FormatSettings::current().formatDate(value.toDateTime().date());
    case ValueFormat::Number:
        // Two decimals with a decimal comma and no grouping: for example, 1234.5 gives "1234,50".
        return QString::number(value.toDouble(), 'f', 2).replace(QLatin1Char('.'), QLatin1Char(','));
    case ValueFormat::Text:
        break;
    }
    // Text boxes print the text the caller passed in for the value.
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

QStringList fitLines(const QString &text, const QFont &font, QPaintDevice *device, double width, int maxLines)
{
    const QFontMetricsF metrics(font, device);
    // A box with room for less than one line still gets one line.
    maxLines = std::max(maxLines, 1);
    // A single-line text that fits is returned as it is, with no layout.
    if (!text.contains(QLatin1Char('\n')) && metrics.horizontalAdvance(text) <= width)
        return {text};
    QString laid = text;
    // Hard breaks become Unicode line separators, at which QTextLayout breaks lines.
    laid.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(laid, font, device);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QList<std::pair<int, int>> spans;  // start, length
    layout.beginLayout();
    // Each line is laid out at the box width; only its start and length are kept, and the text is
    // cut from laid afterwards.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        spans.append({line.textStart(), line.textLength()});
    }
    layout.endLayout();
    QStringList lines;
    const auto lineText = [&laid](int start, int length) {
        QString t = laid.mid(start, length);
        t.remove(QChar::LineSeparator);
        // The spaces left where a line wrapped are dropped, so right and centred alignment are not
        // offset.
        while (t.endsWith(QLatin1Char(' ')))
            t.chop(1);
        return t;
    };
    // Every shown line but the last is copied as laid out, and when all lines fit, the last one is
    // copied too.
    const int shown = std::min(int(spans.size()), maxLines);
    for (int i = 0; i < shown - 1; ++i)
        lines << lineText(spans[i].first, spans[i].second);
    if (shown == int(spans.size())) {
        lines << lineText(spans[shown - 1].first, spans[shown - 1].second);
        return lines;
    }
    // The last line takes the rest of the text and shows that it goes on.
    QString rest = laid.mid(spans[shown - 1].first);
    // The rest is joined into one line so that elidedText can cut it at the width.
    rest.replace(QChar::LineSeparator, QLatin1Char(' '));
    QString elided = metrics.elidedText(rest, Qt::ElideRight, width);
    // When elidedText returned the rest whole, characters are chopped until the text plus "…"
    // fits, so the last line still marks the cut.
    if (!elided.endsWith(QChar(0x2026))) {
        // The text fits once its breaks are gone, but the lines above end where they do.
        while (!elided.isEmpty() && metrics.horizontalAdvance(elided + QChar(0x2026)) > width)
            elided.chop(1);
        elided += QChar(0x2026);
    }
    lines << elided;
    return lines;
}

PreparedReport prepareReport(const ReportLayout &layout, const db::Query &query, const QDate &preparedOn,
                             const ListHeading &heading)
{
    PreparedReport report(layout, preparedOn);
    const bool open = query.Active();
    // A closed query resolves no columns: every header box gets -1, and the row band gets nothing,
    // since no rows are read.
    const std::vector<int> headerFields = open ? bandFields(layout.pageHeader, layout, query) : std::vector<int>(layout.pageHeader.boxes.size(), -1);
    const std::vector<int> rowFields = open ? bandFields(layout.rowBand, layout, query) : std::vector<int>();
    const int rows = open ? query.RecordCount() : 0;
    const double height = usableHeight(layout);
    const QString date = platform::FormatSettings::current().formatDate(preparedOn);
    // Office and period get their labels only when they have a value. An empty heading period
    // falls back to the date range of the layout's period column.
    const QString office = heading.office.isEmpty() ? QString() : QStringLiteral("Registratúra: ") + heading.office;
    const QString periodShown = heading.period.isEmpty() ? periodOfRows(query, layout.periodColumn) : heading.period;
    const QString period = periodShown.isEmpty() ? QString() : QStringLiteral("Obdobie: ") + periodShown;

    // Formats one field of a row and sets small when the text is longer than shrinkAbove. For
    // example, a limit of 40 and a 41-character text choose the small font.
    auto valueText = [&](int field, const TextBox &box, int row, bool &small) {
        const QVariant v = query.valueAt(row, field);
        const QString text = formatValue(v, box.format, box.format == ValueFormat::Text ? query.Fields(field).textOf(v) : QString());
        small = box.shrinkAbove > 0 && text.size() > box.shrinkAbove;
        return text;
    };

    // The number is taken before the page is pushed, so the first page is 1. Header fields show
    // the page's first row, or nothing when that row is past the last.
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
            else if (box.content == OfficeTag)
                t.text = office;
            else if (box.content == PeriodTag)
                t.text = period;
            else if (headerFields[i] >= 0)
                t.text = firstRow < rows ? valueText(headerFields[i], box, firstRow, t.small) : QString();
            else
                t.text = box.content;
            // Empty texts are not stored, so paintPage never lays them out.
            if (!t.text.isEmpty())
                page.texts.push_back(std::move(t));
        }
        report.m_pages.push_back(std::move(page));
    };

    // A page is started even with no rows, so a closed or empty query still gives one page with
    // the header.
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
        // rowCount also tells paintPage how many sets of row rules to draw.
        ++page.rowCount;
        top += layout.rowBand.height;
    }
    return report;
}

void PreparedReport::render(QPagedPaintDevice &device) const
{
    // The device gets the layout's page layout first, so the printable area read below matches it.
    device.setPageLayout(m_layout->pageLayout());
    QPainter painter;
    if (!painter.begin(&device))
        throw EKolvarError(QStringLiteral("Zostavu %1 sa nepodarilo vytlačiť.").arg(m_layout->name));
    const double dpi = device.logicalDpiY();
    // Pixels per layout unit: dpi / 25.4 is pixels per millimetre, which is divided by UnitsPerMm.
    const double scale = dpi / 25.4 / UnitsPerMm;
    // A printer may print less of the sheet than the layout asks for; the bands then fit into
    // what it prints.
    const QRectF area = device.pageLayout().paintRectPixels(device.logicalDpiX());
    // fitPage gets the printable area in layout units; its factor scales the painter, and its
    // shift is subtracted from every x.
    const PageFit fit = fitPage(*m_layout, area.width() / scale, area.height() / scale);
    painter.scale(fit.factor, fit.factor);
    for (std::size_t i = 0; i < m_pages.size(); ++i) {
        // The device already starts on a page, so a new one begins only before the second and
        // later pages.
        if (i > 0)
            device.newPage();
        paintPage(painter, m_pages[i], scale, fit.shift);
    }
    painter.end();
}

void PreparedReport::paintPage(QPainter &painter, const PreparedPage &page, double scale, double shift) const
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
    // The painter's font changes only when the next text uses another font object.
    const QFont *current = nullptr;
    for (const PlacedText &t : page.texts) {
        const Band &band = t.header ? header : rowBand;
        const TextBox &b = band.boxes[t.box];
        const QFont &font = t.header ? headerFonts[t.box] : t.small ? rowSmallFonts[t.box] : rowFonts[t.box];
        if (&font != current) {
            painter.setFont(font);
            current = &font;
        }
        // The box in pixels: x is moved left by the shift, and y is the band's top plus the box's
        // offset within the band.
        const QRectF rect((b.x - shift) * scale, (t.bandTop + b.y) * scale, b.width * scale, b.height * scale);
        const double lineHeight = QFontMetricsF(font, painter.device()).height();
        // Whole lines the box height holds; the 0.01 keeps an exact fit, such as three line
        // heights, at 3 despite rounding.
        const QStringList lines = fitLines(t.text, font, painter.device(), rect.width(), int(rect.height() / lineHeight + 0.01));
        double top = rect.top();
        // Centring uses the height of the lines actually printed.
        if (b.verticalCenter)
            top += (rect.height() - lines.size() * lineHeight) / 2;
        for (const QString &line : lines) {
            painter.drawText(QRectF(rect.left(), top, rect.width(), lineHeight), int(alignmentOf(b) | Qt::AlignTop), line);
            top += lineHeight;
        }
    }

    // Lines, not filled rectangles: a thin rule stays visible in a zoomed-out preview.
    auto drawRules = [&](const Band &band, double top) {
        for (const Rule &r : band.rules) {
            painter.setPen(QPen(Qt::black, r.thickness * scale, Qt::SolidLine, Qt::FlatCap));
            const double y = (top + r.y) * scale;
            painter.drawLine(QPointF((r.x - shift) * scale, y), QPointF((r.x - shift + r.width) * scale, y));
        }
    };
    // The header's rules go at the top of the page, then one set for each row band printed on it.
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
        // A failure to paint is reported as the file not being writable, naming the file.
        throw EKolvarError(QStringLiteral("Súbor %1 sa nedá zapísať.").arg(fileName));
    }
}

}  // namespace reports
