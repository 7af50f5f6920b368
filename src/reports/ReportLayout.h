#pragma once

#include <QPageLayout>
#include <QString>
#include <vector>

namespace reports {

// Positions and sizes are in layout units: 18 units make 5 mm.
constexpr double UnitsPerMm = 18.0 / 5.0;

enum class Align { Left, Center, Right };

// How a column value becomes the text of its box.
enum class ValueFormat {
    Text,    // the value's own text
    Date,    // the locale's short date, as the grid shows it
    Number,  // fixed point, 2 decimals, decimal comma
};

struct FontSpec {
    QString family;  // as the layout names it ("Arial", "Arial CE")
    double pointSize = 10;
    bool bold = false;
    bool italic = false;
};

// A text box. content is a literal text, "[PAGE#]", "[DATE]", "[OFFICE]", "[PERIOD]" or
// "[column]". Its text wraps within the width; lines the height has no room for are left out
// and the last line shown ends in "…".
struct TextBox {
    double x = 0, y = 0, width = 0, height = 0;
    QString content;
    FontSpec font;
    Align align = Align::Left;
    ValueFormat format = ValueFormat::Text;
    bool verticalCenter = false;
    // A value longer than this many characters prints at smallPointSize (0: never).
    int shrinkAbove = 0;
    double smallPointSize = 0;
};

// A horizontal rule starting at (x, y), thickness in layout units.
struct Rule {
    double x = 0, y = 0, width = 0, thickness = 1;
};

struct Band {
    double height = 0;
    std::vector<TextBox> boxes;
    std::vector<Rule> rules;
};

// A banded list: a page header on every page and a row band per row of the query.
struct ReportLayout {
    QString name;
    QString title;        // caption of the preview, empty for none
    QString printerName;  // the printer the layout asks for; empty: the default printer
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    double margin = 0;    // on every side, layout units
    double bandWidth = 0;
    Band pageHeader;
    Band rowBand;
    // The date column whose first and last day name the listed period when the caller gives none.
    QString periodColumn;

    // The page layout of an A4 sheet with this layout's margins.
    QPageLayout pageLayout() const;
};

// What a list's page header says about it besides the layout's own texts.
struct ListHeading {
    QString office;  // the filing office, as the window names it
    QString period;  // the listed period (periodText); empty: the first and last day of the rows
};

// "od A", "do B", "A – B", or A alone when both are the same day; empty without either.
QString periodText(const QString &from, const QString &to);

// How a layout's bands are placed on a page whose printable area is width × height layout
// units: moved left by shift and made smaller by factor (1: as designed), so that nothing the
// bands hold lies outside the area.
struct PageFit {
    double shift = 0;
    double factor = 1;
};
PageFit fitPage(const ReportLayout &layout, double width, double height);

const ReportLayout &KolvarRep1();
const ReportLayout &KolvarRep2();
const ReportLayout &RSpisyRep1();
// The findings of the journal audit: druh, id_posty, c_podatelne, rok, popis.
const ReportLayout &KontrolaRep1();
// The disposal proposal of an office: a heading row (nadpis) before each part, then archiv, druh,
// cislo, znacka, lehota, d_zalozenia, d_uzavretia, vec; the office in podatelna.
const ReportLayout &VyradenieRep1();

}  // namespace reports
