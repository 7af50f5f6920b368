/*
 * Builds the five fixed banded layouts and the page arithmetic they share. Each make function
 * fills a ReportLayout with absolute boxes and rules in layout units, 3.6 to the millimetre. The
 * public accessors build each layout once in a function-local static and always return that same
 * object, so callers may compare layouts by address. pageLayout turns the margin into an A4
 * QPageLayout. fitPage measures how far the header and row bands reach and derives a shift and a
 * shrink factor for a given printable area. periodText forms the text of a listed period.
 */
#include "reports/ReportLayout.h"

#include <QMarginsF>
#include <QPageSize>
#include <QRectF>
#include <algorithm>

namespace reports {

QPageLayout ReportLayout::pageLayout() const
{
    // margin is in layout units. RSpisyRep1's 36 gives 36 / 3.6 = 10 mm on each side; the other
    // layouts leave margin at 0, which gives the full sheet.
    const double mm = margin / UnitsPerMm;
    return QPageLayout(QPageSize(QPageSize::A4), orientation, QMarginsF(mm, mm, mm, mm), QPageLayout::Millimeter);
}

QString periodText(const QString &from, const QString &to)
{
    if (from.isEmpty() && to.isEmpty())
        return QString();
    // Only a start given: from "A" gives "od A"; only an end gives "do B".
    if (to.isEmpty())
        return QStringLiteral("od ") + from;
    if (from.isEmpty())
        return QStringLiteral("do ") + to;
    // The same day at both ends prints once, not as "A – A".
    if (from == to)
        return from;
    return from + QStringLiteral(" – ") + to;
}

PageFit fitPage(const ReportLayout &layout, double width, double height)
{
    // left starts at bandWidth and right at 0. Only the page header and the row band are measured,
    // and a layout with no boxes or rules keeps right at 0, so it is never moved or shrunk for
    // width.
    double left = layout.bandWidth, right = 0;
    for (const Band *band : {&layout.pageHeader, &layout.rowBand}) {
        for (const TextBox &b : band->boxes) {
            left = std::min(left, b.x);
            right = std::max(right, b.x + b.width);
        }
        for (const Rule &r : band->rules) {
            left = std::min(left, r.x);
            right = std::max(right, r.x + r.width);
        }
    }
    // Content placed left of 0 counts as starting at 0, so shift can never be negative.
    left = std::max(left, 0.0);
    PageFit fit;
    // KolvarRep1 reaches from 20 to 1044 (the [poznamka] box 812 + 232 and the rule 20 + 1024). On
    // an area 1000 units wide, shift = min(20, 44) = 20. Since 1044 − 20 = 1024 still exceeds
    // 1000, factor = 1000 / 1024 ≈ 0.977.
    if (right > width) {
        // First the room left of the bands, then smaller.
        fit.shift = std::min(left, right - width);
        // The content shrinks only when using up the room on the left is not enough. With width
        // 1030, shift = min(20, 14) = 14 and 1044 − 14 = 1030 fits, so factor stays 1.
        if (right - fit.shift > width)
            fit.factor = width / (right - fit.shift);
    }
    // The rows of a page were counted for the layout's own page.
    const double designed = layout.pageLayout().paintRect(QPageLayout::Millimeter).height() * UnitsPerMm;
    if (height < designed)
        fit.factor = std::min(fit.factor, height / designed);
    return fit;
}

namespace {

// The family names go into FontSpec exactly as written here.
const QString Arial = QStringLiteral("Arial");
const QString ArialCE = QStringLiteral("Arial CE");

// Font shorthands; the two flags are bold and italic, in FontSpec's order.
FontSpec plain(const QString &family, double size) { return {family, size, false, false}; }
FontSpec bold(const QString &family, double size) { return {family, size, true, false}; }
FontSpec boldItalic(const QString &family, double size) { return {family, size, true, true}; }

// A box at (x, y), w × h layout units, left-aligned plain text unless the last two arguments say
// otherwise.
TextBox box(double x, double y, double w, double h, const QString &content, FontSpec font,
            Align align = Align::Left, ValueFormat format = ValueFormat::Text)
{
    TextBox b;
    b.x = x, b.y = y, b.width = w, b.height = h;
    b.content = content;
    b.font = std::move(font);
    b.align = align;
    b.format = format;
    return b;
}

// A value longer than 30 characters prints at 7 pt instead of the box's own size; KolvarRep2 uses
// this for the sender and addressee columns.
TextBox shrinking(TextBox b)
{
    b.shrinkAbove = 30;
    b.smallPointSize = 7;
    return b;
}

// Short aliases keep each layout table at one box per line.
const auto L = Align::Left;
const auto C = Align::Center;
const auto R = Align::Right;
const auto Date = ValueFormat::Date;
const auto Number = ValueFormat::Number;

// The compact journal list. Each row has two text lines, at y 4 and y 24, in a 48-unit band under
// an 88-unit header. The second header line holds [OFFICE] on the left and [PERIOD] right-aligned.
ReportLayout makeKolvarRep1()
{
    ReportLayout r;
    r.name = QStringLiteral("KolvarRep1");
    // This printer is asked for by name; choosePrinter uses the default printer when the machine
    // does not have it.
    r.printerName = QStringLiteral("Microsoft Print to PDF");
    r.orientation = QPageLayout::Landscape;
    r.bandWidth = 1064;
    r.pageHeader.height = 88;
    r.pageHeader.boxes = {
        box(20, 4, 196, 20, QStringLiteral("Kolvar"), bold(Arial, 12)),
        box(506, 4, 52, 20, QStringLiteral("[PAGE#]"), bold(Arial, 10), C),
        box(940, 8, 96, 18, QStringLiteral("[DATE]"), bold(Arial, 10)),
        box(20, 40, 36, 18, QStringLiteral("Typ"), boldItalic(Arial, 10)),
        box(80, 40, 40, 18, QStringLiteral("Číslo"), boldItalic(ArialCE, 10)),
        box(136, 40, 84, 18, QStringLiteral("Došlo dňa"), boldItalic(ArialCE, 8), R),
        box(224, 40, 100, 18, QStringLiteral("Odosielatel"), boldItalic(Arial, 10)),
        box(464, 40, 36, 18, QStringLiteral("Vec"), boldItalic(Arial, 10)),
        box(656, 40, 40, 38, QStringLiteral("Počet\npríloh"), boldItalic(ArialCE, 8)),
        box(700, 40, 36, 18, QStringLiteral("Fa"), boldItalic(Arial, 10)),
        box(812, 40, 76, 18, QStringLiteral("Poznámka"), boldItalic(ArialCE, 10)),
        box(20, 60, 52, 18, QStringLiteral("Značka"), boldItalic(ArialCE, 10)),
        box(136, 60, 84, 18, QStringLiteral("Vystavené dňa"), boldItalic(ArialCE, 8), R),
        box(224, 60, 100, 18, QStringLiteral("Adresat"), boldItalic(Arial, 10)),
        box(20, 24, 480, 14, QStringLiteral("[OFFICE]"), bold(Arial, 9)),
        box(560, 24, 476, 14, QStringLiteral("[PERIOD]"), bold(Arial, 9), R),
    };
    // A 2-unit rule at y 84 runs from 20 to 1044, under the column titles and inside the 88-unit
    // header.
    r.pageHeader.rules = {{20, 84, 1024, 2}};
    // d_posty dates give the period when the caller's heading has none.
    r.periodColumn = QStringLiteral("d_posty");
    r.rowBand.height = 48;
    r.rowBand.boxes = {
        box(20, 4, 28, 18, QStringLiteral("[typ_posty1]"), plain(Arial, 9)),
        box(72, 4, 56, 18, QStringLiteral("[c_posty]"), plain(Arial, 9), C),
        box(152, 4, 64, 18, QStringLiteral("[d_posty]"), plain(Arial, 9), R, Date),
        box(224, 4, 236, 18, QStringLiteral("[odosielatel]"), plain(ArialCE, 9)),
        box(464, 4, 196, 38, QStringLiteral("[vec]"), plain(ArialCE, 9)),
        box(664, 4, 24, 18, QStringLiteral("[prilohy]"), plain(Arial, 9), C),
        box(700, 4, 108, 18, QStringLiteral("[vs]"), plain(ArialCE, 9)),
        box(812, 4, 232, 38, QStringLiteral("[poznamka]"), plain(ArialCE, 8)),
        box(20, 24, 46, 18, QStringLiteral("[znacka]"), plain(Arial, 9)),
        box(68, 24, 82, 22, QStringLiteral("[id_posty]"), plain(Arial, 8), C),
        box(152, 24, 64, 18, QStringLiteral("[d_vystav]"), plain(Arial, 9), R, Date),
        box(224, 24, 236, 18, QStringLiteral("[adresat]"), plain(ArialCE, 9)),
        box(700, 24, 76, 18, QStringLiteral("[hodnota]"), plain(Arial, 9), R, Number),
        box(780, 24, 28, 18, QStringLiteral("[mena]"), plain(Arial, 9), C),
    };
    // The row rule sits at y 48, the band's own height, so it is drawn on the boundary with the
    // next row.
    r.rowBand.rules = {{24, 48, 1020, 1}};
    return r;
}

// The extended journal list has the same frame as KolvarRep1 but adds the allotment and handling
// columns with their dates. It names no printer, so print goes to the default printer.
ReportLayout makeKolvarRep2()
{
    ReportLayout r;
    r.name = QStringLiteral("KolvarRep2");
    r.orientation = QPageLayout::Landscape;
    r.bandWidth = 1064;
    r.pageHeader.height = 88;
    // [DATE] sits at 960 + 96 = 1056, so this header reaches further right than the rules and row
    // boxes. fitPage measures it too.
    r.pageHeader.boxes = {
        box(20, 4, 196, 20, QStringLiteral("Kolvar"), bold(Arial, 12)),
        box(506, 4, 52, 20, QStringLiteral("[PAGE#]"), bold(Arial, 10), C),
        box(960, 8, 96, 18, QStringLiteral("[DATE]"), bold(Arial, 10)),
        box(604, 36, 44, 42, QStringLiteral("Počet\nlistov, príloh"), boldItalic(ArialCE, 8)),
        box(20, 40, 36, 18, QStringLiteral("Typ"), boldItalic(Arial, 9)),
        box(76, 40, 40, 18, QStringLiteral("Číslo"), boldItalic(ArialCE, 9)),
        box(132, 40, 84, 18, QStringLiteral("Došlo dňa"), boldItalic(ArialCE, 8), R),
        box(220, 40, 100, 18, QStringLiteral("Odosielatel"), boldItalic(ArialCE, 9)),
        box(424, 40, 36, 18, QStringLiteral("Vec"), boldItalic(ArialCE, 9)),
        box(652, 40, 80, 18, QStringLiteral("Pridelené"), boldItalic(Arial, 8)),
        box(748, 40, 80, 18, QStringLiteral("Vybavené"), boldItalic(Arial, 8)),
        box(848, 40, 76, 18, QStringLiteral("Poznámka"), boldItalic(ArialCE, 8)),
        box(20, 60, 48, 18, QStringLiteral("Značka"), boldItalic(ArialCE, 9)),
        box(132, 60, 84, 18, QStringLiteral("Vystavené dňa"), boldItalic(ArialCE, 8), R),
        box(220, 60, 100, 18, QStringLiteral("Adresat"), boldItalic(ArialCE, 9)),
        box(20, 24, 480, 14, QStringLiteral("[OFFICE]"), bold(Arial, 9)),
        box(652, 24, 404, 14, QStringLiteral("[PERIOD]"), bold(Arial, 9), R),
    };
    r.pageHeader.rules = {{20, 84, 1024, 2}};
    r.periodColumn = QStringLiteral("d_posty");
    r.rowBand.height = 48;
    r.rowBand.boxes = {
        box(20, 4, 28, 18, QStringLiteral("[typ_posty1]"), plain(Arial, 9)),
        box(72, 4, 56, 18, QStringLiteral("[c_posty]"), plain(Arial, 9), C),
        box(148, 4, 64, 18, QStringLiteral("[d_posty]"), plain(Arial, 9), R, Date),
        shrinking(box(220, 4, 200, 18, QStringLiteral("[odosielatel]"), plain(ArialCE, 9))),
        box(424, 4, 180, 38, QStringLiteral("[vec]"), plain(ArialCE, 9)),
        box(608, 4, 36, 18, QStringLiteral("[listy]"), plain(Arial, 8), C),
        box(652, 4, 92, 18, QStringLiteral("[komu_pridel]"), plain(ArialCE, 8)),
        box(748, 4, 100, 18, QStringLiteral("[sposob_vybav]"), plain(ArialCE, 8)),
        box(852, 4, 192, 38, QStringLiteral("[poznamka]"), plain(ArialCE, 8)),
        box(20, 24, 44, 18, QStringLiteral("[znacka]"), plain(Arial, 9)),
        box(66, 24, 80, 18, QStringLiteral("[id_posty]"), plain(Arial, 8), C),
        box(148, 24, 64, 18, QStringLiteral("[d_vystav]"), plain(Arial, 9), R, Date),
        shrinking(box(220, 24, 200, 18, QStringLiteral("[adresat]"), plain(ArialCE, 9))),
        box(608, 24, 36, 18, QStringLiteral("[prilohy]"), plain(Arial, 8), C),
        box(652, 24, 76, 18, QStringLiteral("[d_pridel]"), plain(Arial, 8), L, Date),
        box(748, 24, 76, 18, QStringLiteral("[d_vybav]"), plain(Arial, 8), L, Date),
    };
    r.rowBand.rules = {{24, 48, 1020, 1}};
    return r;
}

// The dossier list, the only portrait layout and the only one with a margin. The header rule
// reaches 32 + 688 = 720. On an area 684 units wide (190 mm), shift = min(32, 36) = 32 and factor
// = 684 / 688 ≈ 0.994.
ReportLayout makeRSpisyRep1()
{
    ReportLayout r;
    r.name = QStringLiteral("RSpisyRep1");
    r.title = QStringLiteral("Spisy");
    r.printerName = QStringLiteral("Microsoft Print to PDF");
    r.orientation = QPageLayout::Portrait;
    r.margin = 36;
    r.bandWidth = 752;
    r.pageHeader.height = 88;
    r.pageHeader.boxes = {
        box(36, 4, 232, 20, QStringLiteral("Kolvar - Spisy"), bold(Arial, 12)),
        box(350, 4, 52, 20, QStringLiteral("[PAGE#]"), plain(Arial, 10), C),
        box(620, 8, 96, 18, QStringLiteral("[DATE]"), plain(Arial, 10), R),
        box(48, 44, 40, 34, QStringLiteral("Číslo spisu"), boldItalic(ArialCE, 10)),
        box(168, 44, 60, 34, QStringLiteral("Vystavený dňa"), boldItalic(ArialCE, 8), R),
        box(112, 52, 52, 18, QStringLiteral("Značka"), boldItalic(ArialCE, 10)),
        box(236, 52, 100, 18, QStringLiteral("Útvar"), boldItalic(Arial, 10)),
        box(408, 52, 80, 18, QStringLiteral("Popis spisu"), boldItalic(Arial, 10)),
        box(36, 24, 360, 16, QStringLiteral("[OFFICE]"), bold(Arial, 9)),
        box(404, 24, 312, 16, QStringLiteral("[PERIOD]"), bold(Arial, 9), R),
    };
    r.pageHeader.rules = {{32, 84, 688, 2}};
    // The period here comes from the issue date, not from the journal's d_posty.
    r.periodColumn = QStringLiteral("d_vystav");
    r.rowBand.height = 32;
    // Only the dossier number is centred vertically.
    TextBox number = box(32, 4, 82, 18, QStringLiteral("[id_spisu]"), plain(Arial, 8), C);
    number.verticalCenter = true;
    r.rowBand.boxes = {
        number,
        box(116, 4, 46, 18, QStringLiteral("[znacka]"), plain(Arial, 9)),
        box(164, 4, 64, 18, QStringLiteral("[d_vystav]"), plain(Arial, 9), R, Date),
        box(236, 4, 168, 18, QStringLiteral("[utvar]"), plain(ArialCE, 9)),
        box(408, 4, 268, 18, QStringLiteral("[popis]"), plain(ArialCE, 9)),
    };
    // The rule at y 26 lies inside the 32-unit band, leaving 6 units below it before the next row.
    r.rowBand.rules = {{32, 26, 688, 1}};
    return r;
}

// The audit findings list sets no periodColumn and no [OFFICE] or [PERIOD] box, so its header
// holds only the title, the page number, the date and the column titles.
ReportLayout makeKontrolaRep1()
{
    ReportLayout r;
    r.name = QStringLiteral("KontrolaRep1");
    r.title = QStringLiteral("Kontrola denníka");
    r.orientation = QPageLayout::Landscape;
    r.bandWidth = 1064;
    r.pageHeader.height = 64;
    r.pageHeader.boxes = {
        box(20, 4, 300, 20, QStringLiteral("Kolvar - Kontrola denníka"), bold(Arial, 12)),
        box(506, 4, 52, 20, QStringLiteral("[PAGE#]"), bold(Arial, 10), C),
        box(940, 8, 96, 18, QStringLiteral("[DATE]"), bold(Arial, 10)),
        box(20, 40, 200, 18, QStringLiteral("Druh"), boldItalic(ArialCE, 9)),
        box(228, 40, 92, 18, QStringLiteral("Záznam"), boldItalic(ArialCE, 9)),
        box(324, 40, 64, 18, QStringLiteral("Podateľňa"), boldItalic(ArialCE, 9), R),
        box(396, 40, 40, 18, QStringLiteral("Rok"), boldItalic(Arial, 9), R),
        box(452, 40, 100, 18, QStringLiteral("Popis"), boldItalic(Arial, 9)),
    };
    r.pageHeader.rules = {{20, 60, 1024, 2}};
    r.rowBand.height = 44;
    r.rowBand.boxes = {
        box(20, 4, 200, 36, QStringLiteral("[druh]"), plain(ArialCE, 9)),
        box(228, 4, 92, 18, QStringLiteral("[id_posty]"), plain(Arial, 9)),
        box(324, 4, 64, 18, QStringLiteral("[c_podatelne]"), plain(Arial, 9), R),
        box(396, 4, 40, 18, QStringLiteral("[rok]"), plain(Arial, 9), R),
        box(452, 4, 592, 36, QStringLiteral("[popis]"), plain(ArialCE, 9)),
    };
    r.rowBand.rules = {{24, 44, 1020, 1}};
    return r;
}

// The disposal proposal names its office through a [podatelna] column box in the header instead of
// [OFFICE], and it sets no periodColumn.
ReportLayout makeVyradenieRep1()
{
    ReportLayout r;
    r.name = QStringLiteral("VyradenieRep1");
    r.title = QStringLiteral("Návrh na vyradenie");
    r.orientation = QPageLayout::Landscape;
    r.bandWidth = 1064;
    r.pageHeader.height = 80;
    r.pageHeader.boxes = {
        box(20, 4, 400, 20, QStringLiteral("Kolvar - Návrh na vyradenie"), bold(Arial, 12)),
        box(506, 4, 52, 20, QStringLiteral("[PAGE#]"), bold(Arial, 10), C),
        box(940, 8, 96, 18, QStringLiteral("[DATE]"), bold(Arial, 10)),
        box(20, 26, 700, 18, QStringLiteral("[podatelna]"), bold(ArialCE, 10)),
        box(20, 52, 36, 18, QStringLiteral("Znak"), boldItalic(ArialCE, 9), C),
        box(60, 52, 52, 18, QStringLiteral("Druh"), boldItalic(Arial, 9)),
        box(116, 52, 100, 18, QStringLiteral("Číslo"), boldItalic(ArialCE, 9)),
        box(220, 52, 60, 18, QStringLiteral("Značka"), boldItalic(ArialCE, 9)),
        box(284, 52, 48, 18, QStringLiteral("Lehota"), boldItalic(Arial, 9), R),
        box(340, 52, 76, 18, QStringLiteral("Založený"), boldItalic(ArialCE, 9), R),
        box(424, 52, 76, 18, QStringLiteral("Uzavretý"), boldItalic(ArialCE, 9), R),
        box(512, 52, 300, 18, QStringLiteral("Vec / popis spisu"), boldItalic(Arial, 9)),
    };
    r.pageHeader.rules = {{20, 76, 1024, 2}};
    r.rowBand.height = 34;
    // A heading row fills only its heading; a proposed item leaves it empty.
    r.rowBand.boxes = {
        box(20, 8, 1024, 20, QStringLiteral("[nadpis]"), bold(ArialCE, 10)),
        box(20, 4, 36, 18, QStringLiteral("[archiv]"), plain(Arial, 9), C),
        box(60, 4, 52, 18, QStringLiteral("[druh]"), plain(ArialCE, 9)),
        box(116, 4, 100, 18, QStringLiteral("[cislo]"), plain(Arial, 9)),
        box(220, 4, 60, 18, QStringLiteral("[znacka]"), plain(Arial, 9)),
        box(284, 4, 48, 18, QStringLiteral("[lehota]"), plain(Arial, 9), R),
        box(340, 4, 76, 18, QStringLiteral("[d_zalozenia]"), plain(Arial, 9), R, Date),
        box(424, 4, 76, 18, QStringLiteral("[d_uzavretia]"), plain(Arial, 9), R, Date),
        box(512, 4, 532, 28, QStringLiteral("[vec]"), plain(ArialCE, 9)),
    };
    r.rowBand.rules = {{24, 34, 1020, 1}};
    return r;
}

}  // namespace

// Built on the first call and kept for the program's life. prepare compares addresses against
// RSpisyRep1, so each accessor must keep returning its one object.
const ReportLayout &KolvarRep1()
{
    static const ReportLayout layout = makeKolvarRep1();
    return layout;
}

const ReportLayout &KolvarRep2()
{
    static const ReportLayout layout = makeKolvarRep2();
    return layout;
}

const ReportLayout &RSpisyRep1()
{
    static const ReportLayout layout = makeRSpisyRep1();
    return layout;
}

const ReportLayout &KontrolaRep1()
{
    static const ReportLayout layout = makeKontrolaRep1();
    return layout;
}

const ReportLayout &VyradenieRep1()
{
    static const ReportLayout layout = makeVyradenieRep1();
    return layout;
}

}  // namespace reports
