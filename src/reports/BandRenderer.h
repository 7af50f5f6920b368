#pragma once

#include "reports/ReportLayout.h"

#include <QDate>
#include <QFont>
#include <QString>
#include <vector>

class QPagedPaintDevice;
class QPaintDevice;
class QPainter;

namespace db {
class Query;
}

namespace reports {

// A text placed on a page: which box of which band, the band's top on the page (layout units
// from the top of the printable area) and the text.
struct PlacedText {
    QString text;
    float bandTop = 0;
    quint16 box = 0;
    bool header = false;
    bool small = false;  // printed at the box's small point size
};

struct PreparedPage {
    int firstRow = 0;  // 0-based row of the query
    int rowCount = 0;
    std::vector<PlacedText> texts;
};

// A layout filled with the rows of a query, split into pages: the page header on top of every
// page, then as many whole row bands as fit.
class PreparedReport {
public:
    PreparedReport(const ReportLayout &layout, const QDate &preparedOn);

    const ReportLayout &layout() const { return *m_layout; }
    QDate preparedOn() const { return m_preparedOn; }
    int pageCount() const { return int(m_pages.size()); }
    const std::vector<PreparedPage> &pages() const { return m_pages; }
    int rowCount() const;

    // Sets the device's page layout to the layout's and draws every page, the first on the
    // device's current page. Raises EKolvarError when the device cannot be painted on.
    void render(QPagedPaintDevice &device) const;
    // Writes the report as a PDF file; raises EKolvarError when the file cannot be written.
    void writePdf(const QString &fileName) const;

private:
    friend PreparedReport prepareReport(const ReportLayout &, const db::Query &, const QDate &, const ListHeading &);
    void paintPage(QPainter &painter, const PreparedPage &page, double scale, double shift) const;

    const ReportLayout *m_layout;
    QDate m_preparedOn;
    std::vector<PreparedPage> m_pages;
};

// Reads every row of the open query, first to last, without moving its current row.
// A closed query gives one page with the page header only.
PreparedReport prepareReport(const ReportLayout &layout, const db::Query &query, const QDate &preparedOn,
                             const ListHeading &heading = ListHeading());

// The lines a text prints as in a box width wide with room for maxLines lines (one at least):
// wrapped at word boundaries (within a word when it has to be); when the text goes on past the
// last line, that line ends in "…".
QStringList fitLines(const QString &text, const QFont &font, QPaintDevice *device, double width, int maxLines);

// The text a column value prints as in a box of the given format; empty for null.
QString formatValue(const QVariant &value, ValueFormat format, const QString &ownText);

// The font a layout font prints with ("Arial CE" is Arial; Liberation Sans stands in for Arial).
QFont layoutFont(const FontSpec &face, double pointSize);

}  // namespace reports
