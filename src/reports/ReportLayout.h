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

// A text box. content is a literal text, "[PAGE#]", "[DATE]" or "[column]".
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

    // The page layout of an A4 sheet with this layout's margins.
    QPageLayout pageLayout() const;
};

const ReportLayout &KolvarRep1();
const ReportLayout &KolvarRep2();
const ReportLayout &RSpisyRep1();
// The findings of the journal audit: druh, id_posty, c_podatelne, rok, popis.
const ReportLayout &KontrolaRep1();
// The disposal proposal of an office: a heading row (nadpis) before each part, then archiv, druh,
// cislo, znacka, lehota, d_zalozenia, d_uzavretia, vec; the office in podatelna.
const ReportLayout &VyradenieRep1();

}  // namespace reports
