// The printed lists: positions on the page as PDF text, pages, font sizes, and the print commands.
#include "TestMain.h"
#include "DataModuleFixture.h"

#include "reports/BandRenderer.h"
#include "reports/PrintCommands.h"
#include "util/Errors.h"

#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

using namespace reports;
using widgets::MsgResult;
using Kind = widgets::ScriptedDialogService::CallKind;

namespace {

// Converts layout units to PDF points: 72 points per inch, 25.4 mm per inch, UnitsPerMm layout
// units per millimetre; Mm is one millimetre in points (about 2.83) and serves as the tolerance
// for edges and centres.
const double PtPerUnit = 72.0 / 25.4 / UnitsPerMm;
const double Mm = 72.0 / 25.4;

// One word as pdftotext reports it, with its box in points measured from the top-left corner of
// its page, so y grows downwards.
struct Word {
    int page = 0;  // 1-based
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    QString text;
    // Compared between words of the same PDF in fontSizes, where a ratio of heights stands in for
    // a ratio of font sizes.
    double height() const { return y1 - y0; }
};

// The pages and words of one PDF in reading order; pages holds each page's size in points, in the
// order the page tags appear.
struct PdfText {
    QList<Word> words;
    QList<QSizeF> pages;
    // Keeps the document order of the words, which follows the order in which pdftotext emits
    // them.
    QList<Word> onPage(int page) const
    {
        QList<Word> out;
        for (const Word &w : words)
            if (w.page == page)
                out << w;
        return out;
    }
};

// The words of a PDF with their boxes in points, as pdftotext finds them.
PdfText pdfText(const QString &pdf)
{
    // Runs pdftotext with -bbox, which writes an HTML listing of page and word tags to standard
    // output, and collects both kinds of tag with a single regular expression.
    PdfText result;
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    // A missing tool, a timeout after 30 seconds or a nonzero exit aborts the whole test run
    // instead of failing a single test.
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        qFatal("pdftotext (poppler-utils) failed on %s", qPrintable(pdf));
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    // Two alternatives: a page tag fills groups 1-2 (width, height), a word tag fills groups 3-7
    // (its box and its text).
    static const QRegularExpression tag(QStringLiteral(
        R"re(<page width="([\d.]+)" height="([\d.]+)">|<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
    for (auto it = tag.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        // Group 1 is empty for word matches, so a non-empty group 1 marks a new page.
        if (!m.captured(1).isEmpty()) {
            result.pages << QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble());
            continue;
        }
        Word w;
        // A word belongs to the last page tag seen, so the page count at that moment is its
        // 1-based page number.
        w.page = int(result.pages.size());
        w.x0 = m.captured(3).toDouble(), w.y0 = m.captured(4).toDouble();
        w.x1 = m.captured(5).toDouble(), w.y1 = m.captured(6).toDouble();
        // Only &amp; and &quot; are turned back into characters; any other entity stays in the
        // text as written.
        w.text = m.captured(7).replace(QStringLiteral("&amp;"), QStringLiteral("&")).replace(QStringLiteral("&quot;"), QStringLiteral("\""));
        result.words << w;
    }
    return result;
}

// The column order that the VALUES list built in record() fills, one value per column.
const char *const RecordColumns
    = "c_podatelne, c_posty, id_posty, d_posty, typ_posty1, znacka, odosielatel, adresat, vec, d_vystav, listy, prilohy, vs, "
      "hodnota, mena, poznamka, d_pridel, komu_pridel, d_vybav, sposob_vybav";

// One INSERT for the journal table; for example, record(1, 240001, "X") gives c_posty 240001,
// id_posty 'A-240001-', sender 'X' and amount 1234.5, and office 2 would give 'B-240001-'. The
// amount is pasted in without quotes, so "NULL" stores no amount. The first arg fills %1, the next
// two fill %2 and %3, and the last call fills %4 to %6.
QString record(int office, int number, const QString &sender, const QString &amount = QStringLiteral("1234.5"))
{
    return QStringLiteral("INSERT INTO Kolvar (%1) VALUES (%2, %3, '%4-%3-', julianday('2024-03-05'), 'D', 'A2-10', '%5', "
                          "'Novák', 'Žiadosť', julianday('2024-03-01'), 3, 2, '2024001', %6, 'EUR', 'pozn', "
                          "julianday('2024-03-06'), 'Sekretariát', julianday('2024-03-07'), 'vybavené');\n")
        .arg(QString::fromLatin1(RecordColumns))
        .arg(office)
        .arg(number)
        .arg(office == 1 ? QStringLiteral("A") : QStringLiteral("B"), sender, amount);
}

// One dossier of office 1 whose identity is "A-<number>-", with fixed text fields.
QString dossier(int number)
{
    return QStringLiteral("INSERT INTO RSpisy (c_podatelne, id_spisu, znacka, popis, utvar, d_vystav) VALUES "
                          "(1, 'A-%1-', 'A2-10', 'Stavba', 'Ekonomický odbor', julianday('2024-03-01'));\n")
        .arg(number);
}

// A data module on a database with the given rows, on 5 March 2024; the journal lists office 1
// by descending number, the dossier list every dossier.
struct Lists {
    // Builds the database from the SQL first, then the data module on it. The clock is fixed so
    // that Today() is 5 March 2024 and the printed dates are predictable, and both queries are
    // opened so render() can use them right away.
    explicit Lists(const QString &sql)
    {
        f.createDatabase(sql);
        dm = &f.create();
        dm->Now = [] { return QDateTime(QDate(2024, 3, 5), QTime(9, 0)); };
        dm->QKolvar.setSQLText(QStringLiteral("select * from Kolvar where c_podatelne=1 order by c_posty desc"));
        dm->QKolvar.Open();
        dm->QRSpisy.setSQLText(QStringLiteral("select * from RSpisy order by id_spisu"));
        dm->QRSpisy.Open();
    }
    PdfText render(const ReportLayout &layout)
    {
        // The layout is recognised by its address: only the RSpisyRep1 instance reads the dossier
        // query, and every other layout reads the journal query.
        const db::Query &q = &layout == &RSpisyRep1() ? dm->QRSpisy : dm->QKolvar;
        // The PDF is named after the layout inside the fixture folder, so rendering the same
        // layout twice overwrites the file.
        const QString path = f.folder() + layout.name + QStringLiteral(".pdf");
        prepareReport(layout, q, dm->Today()).writePdf(path);
        return pdfText(path);
    }
    DataModuleFixture f;
    TDMR *dm = nullptr;
};

// Maps the layout names used in the test data to the layout objects; any name other than the two
// journal layouts yields the dossier layout.
const ReportLayout &layoutNamed(const QString &name)
{
    return name == QLatin1String("KolvarRep1") ? KolvarRep1() : name == QLatin1String("KolvarRep2") ? KolvarRep2() : RSpisyRep1();
}

// A printer set for the commands: the names it has, and the jobs it was given.
struct FakePrinters {
    QStringList names;
    QString defaultName;
    QStringList jobs;  // "layout@printer"
    // The lambdas capture this, so the FakePrinters must outlive every PrinterAccess taken from
    // it. print records "layoutname@printer" in jobs and produces no output.
    PrinterAccess access()
    {
        PrinterAccess a;
        a.printerNames = [this] { return names; };
        a.defaultPrinterName = [this] { return defaultName; };
        a.print = [this](const PreparedReport &r, const QString &printer) { jobs << r.layout().name + QLatin1Char('@') + printer; };
        return a;
    }
};

}  // namespace

// Data-driven Qt Test cases: each X_data slot declares columns and rows, and the slot X reads them
// with QFETCH once per row.
class TestReports : public QObject {
    Q_OBJECT

private slots:
    // Slovak formatting for the whole run, which the expectations rely on: dates such as
    // "05.03.2024" and a decimal comma as in "1234,50".
    void initTestCase() { platform::FormatSettings::setCurrent(platform::FormatSettings::slovak()); }

    // Boxes of the header and of the first row, where the layouts put them (x, y, width in
    // layout units from the band; L/R/C: the edge or centre the text keeps; V: centred vertically).
    void positions_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QString>("word");
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("y");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::addColumn<QString>("align");
        // Top of the first detail band in layout units, below the page and column headers; its
        // second line starts 20 units lower (row1 + 24).
        const double row1 = 88;
        auto add = [](const char *layout, const char *word, double x, double y, double w, double h, const char *align) {
            // The row name includes the layout, the word and x,y, so a word that occurs twice,
            // such as the date in the header and in the row, still gets a distinct row name.
            QTest::addRow("%s %s %g,%g", layout, word, x, y) << layout << QString::fromUtf8(word) << x << y << w << h << align;
        };
        add("KolvarRep1", "Kolvar", 20, 4, 196, 20, "L");
        add("KolvarRep1", "1", 506, 4, 52, 20, "C");
        add("KolvarRep1", "05.03.2024", 940, 8, 96, 18, "L");
        add("KolvarRep1", "Typ", 20, 40, 36, 18, "L");
        add("KolvarRep1", "Číslo", 80, 40, 40, 18, "L");
        add("KolvarRep1", "dňa", 136, 40, 84, 18, "R");
        add("KolvarRep1", "Počet", 656, 40, 40, 38, "L");
        add("KolvarRep1", "Fa", 700, 40, 36, 18, "L");
        add("KolvarRep1", "Poznámka", 812, 40, 76, 18, "L");
        add("KolvarRep1", "Značka", 20, 60, 52, 18, "L");
        add("KolvarRep1", "Adresat", 224, 60, 100, 18, "L");
        add("KolvarRep1", "D", 20, row1 + 4, 28, 18, "L");
        add("KolvarRep1", "240001", 72, row1 + 4, 56, 18, "C");
        add("KolvarRep1", "05.03.2024", 152, row1 + 4, 64, 18, "R");
        add("KolvarRep1", "Mestský", 224, row1 + 4, 236, 18, "L");
        add("KolvarRep1", "Žiadosť", 464, row1 + 4, 196, 38, "L");
        add("KolvarRep1", "2", 664, row1 + 4, 24, 18, "C");
        add("KolvarRep1", "2024001", 700, row1 + 4, 108, 18, "L");
        add("KolvarRep1", "pozn", 812, row1 + 4, 232, 38, "L");
        add("KolvarRep1", "A2-10", 20, row1 + 24, 46, 18, "L");
        add("KolvarRep1", "A-240001-", 68, row1 + 24, 82, 22, "C");
        add("KolvarRep1", "01.03.2024", 152, row1 + 24, 64, 18, "R");
        add("KolvarRep1", "Novák", 224, row1 + 24, 236, 18, "L");
        add("KolvarRep1", "1234,50", 700, row1 + 24, 76, 18, "R");
        add("KolvarRep1", "EUR", 780, row1 + 24, 28, 18, "C");
        add("KolvarRep2", "05.03.2024", 960, 8, 96, 18, "L");
        add("KolvarRep2", "Počet", 604, 36, 44, 42, "L");
        add("KolvarRep2", "Pridelené", 652, 40, 80, 18, "L");
        add("KolvarRep2", "Vybavené", 748, 40, 80, 18, "L");
        add("KolvarRep2", "Poznámka", 848, 40, 76, 18, "L");
        add("KolvarRep2", "Značka", 20, 60, 48, 18, "L");
        add("KolvarRep2", "05.03.2024", 148, row1 + 4, 64, 18, "R");
        add("KolvarRep2", "Mestský", 220, row1 + 4, 200, 18, "L");
        add("KolvarRep2", "Žiadosť", 424, row1 + 4, 180, 38, "L");
        add("KolvarRep2", "3", 608, row1 + 4, 36, 18, "C");
        add("KolvarRep2", "Sekretariát", 652, row1 + 4, 92, 18, "L");
        add("KolvarRep2", "vybavené", 748, row1 + 4, 100, 18, "L");
        add("KolvarRep2", "pozn", 852, row1 + 4, 192, 38, "L");
        add("KolvarRep2", "A-240001-", 66, row1 + 24, 80, 18, "C");
        add("KolvarRep2", "2", 608, row1 + 24, 36, 18, "C");
        add("KolvarRep2", "06.03.2024", 652, row1 + 24, 76, 18, "L");
        add("KolvarRep2", "07.03.2024", 748, row1 + 24, 76, 18, "L");
        add("RSpisyRep1", "Kolvar", 36, 4, 232, 20, "L");
        add("RSpisyRep1", "1", 350, 4, 52, 20, "C");
        add("RSpisyRep1", "05.03.2024", 620, 8, 96, 18, "R");
        add("RSpisyRep1", "Číslo", 48, 44, 40, 34, "L");
        add("RSpisyRep1", "Vystavený", 168, 44, 60, 34, "R");
        add("RSpisyRep1", "Útvar", 236, 52, 100, 18, "L");
        add("RSpisyRep1", "Popis", 408, 52, 80, 18, "L");
        add("RSpisyRep1", "A-240001-", 32, row1 + 4, 82, 18, "CV");
        add("RSpisyRep1", "A2-10", 116, row1 + 4, 46, 18, "L");
        add("RSpisyRep1", "01.03.2024", 164, row1 + 4, 64, 18, "R");
        add("RSpisyRep1", "Ekonomický", 236, row1 + 4, 168, 18, "L");
        add("RSpisyRep1", "Stavba", 408, row1 + 4, 268, 18, "L");
    }

    void positions()
    {
        QFETCH(QString, layout);
        QFETCH(QString, word);
        QFETCH(double, x);
        QFETCH(double, y);
        QFETCH(double, width);
        QFETCH(double, height);
        QFETCH(QString, align);
        // Each layout is rendered once and kept for the process, so the many rows for one layout
        // share a single PDF.
        static std::map<QString, PdfText> rendered;
        if (!rendered.count(layout)) {
            // A database with one journal record and one dossier, both with number 240001, so each
            // expected word occurs on page 1.
            Lists lists(record(1, 240001, QStringLiteral("Mestský úrad Žilina")) + dossier(240001));
            rendered[layout] = lists.render(layoutNamed(layout));
        }
        const PdfText &pdf = rendered[layout];
        const double margin = layoutNamed(layout).margin;
        // The dossier list's bands reach from 32 to 720 units, wider than the 684 between its
        // margins: they are moved to the left margin and made that much smaller.
        const bool fitted = layout == QLatin1String("RSpisyRep1");
        // For example, the dossier page number at x 350 is expected at (margin + (350 - 32) *
        // 684/688) points times PtPerUnit. The vertical position is scaled but not shifted. The
        // other layouts use shift 0 and factor 1.
        const double shift = fitted ? 32 : 0, factor = fitted ? 684.0 / 688.0 : 1;
        const double left = (margin + (x - shift) * factor) * PtPerUnit, top = (margin + y * factor) * PtPerUnit;
        const double right = left + width * factor * PtPerUnit, bottom = top + height * factor * PtPerUnit;

        // When a word occurs more than once on page 1, the closest one wins, measured as the
        // distance of its top-left corner from the expected corner along x plus along y.
        const Word *found = nullptr;
        double best = 1e9;
        for (const Word &w : pdf.words) {
            const double d = std::abs(w.x0 - left) + std::abs(w.y0 - top);
            if (w.page == 1 && w.text == word && d < best)
                best = d, found = &w;
        }
        QVERIFY2(found, qPrintable(QStringLiteral("\"%1\" is not on page 1").arg(word)));
        const Word &w = *found;
        const QString where = QStringLiteral("%1 at %2,%3-%4,%5 pt; box %6,%7-%8,%9 pt")
                                  .arg(word).arg(w.x0).arg(w.y0).arg(w.x1).arg(w.y1).arg(left).arg(top).arg(right).arg(bottom);
        // The word must lie inside the expected box with 0.5 pt of slack sideways and 1 mm up and
        // down, because glyph boxes do not start exactly at a band's top.
        QVERIFY2(w.x0 >= left - 0.5 && w.x1 <= right + 0.5 && w.y0 >= top - Mm && w.y1 <= bottom + Mm, qPrintable(where));
        // The first letter of align selects the edge that is checked: L the left edge, R the right
        // edge, anything else the horizontal centre, each within 1 mm.
        if (align.startsWith(QLatin1Char('L')))
            QVERIFY2(std::abs(w.x0 - left) < Mm, qPrintable(where));
        else if (align.startsWith(QLatin1Char('R')))
            QVERIFY2(std::abs(w.x1 - right) < Mm, qPrintable(where));
        else
            QVERIFY2(std::abs((w.x0 + w.x1) / 2 - (left + right) / 2) < Mm, qPrintable(where));
        // A trailing V checks the vertical centre; otherwise the word's top must be within 1 mm of
        // the box's top.
        if (align.endsWith(QLatin1Char('V')))
            QVERIFY2(std::abs((w.y0 + w.y1) / 2 - (top + bottom) / 2) < Mm, qPrintable(where));
        else
            QVERIFY2(std::abs(w.y0 - top) < Mm, qPrintable(where));
    }

    // Long texts end in "…" inside their boxes: every word stays within the margins, and no
    // word of a row reaches into the next row.
    void textStaysInItsRowAndInsideTheMargins_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::newRow("compact") << "KolvarRep1";
        QTest::newRow("extended") << "KolvarRep2";
        QTest::newRow("dossiers") << "RSpisyRep1";
    }
    void textStaysInItsRowAndInsideTheMargins()
    {
        QFETCH(QString, layout);
        const ReportLayout &l = layoutNamed(layout);
        const bool dossiers = &l == &RSpisyRep1();
        // Every text of row k carries "rK", so each word tells its row.
        auto words = [](int k, const char *what, int n) {
            QStringList out;
            for (int i = 1; i <= n; ++i)
                out << QStringLiteral("r%1%2%3").arg(k, 2, 10, QLatin1Char('0')).arg(QLatin1String(what)).arg(i);
            return out.join(QLatin1Char(' '));
        };
        QString sql;
        // Thirty rows whose texts are far longer than their boxes, so every long field is cut and
        // the list runs over more than one page.
        for (int k = 1; k <= 30; ++k) {
            const int number = 240000 + k;
            if (dossiers) {
                sql += QStringLiteral("INSERT INTO RSpisy (c_podatelne, id_spisu, znacka, popis, utvar, d_vystav) VALUES "
                                      "(1, 'A-%1-', 'A2-10', '%2', '%3', julianday('2024-03-01'));\n")
                           .arg(number)
                           .arg(words(k, "popis", 30), words(k, "utvar", 12));
            } else {
                // Only the text columns plus those needed to find and order the row are filled;
                // the remaining columns are left to the table's defaults.
                sql += QStringLiteral("INSERT INTO Kolvar (c_podatelne, c_posty, id_posty, d_posty, typ_posty1, znacka, odosielatel, "
                                      "adresat, vec, poznamka, komu_pridel, sposob_vybav, vs) VALUES (1, %1, 'A-%1-', "
                                      "julianday('2024-03-05'), 'D', 'A2-10', '%2', '%3', '%4', '%5', '%6', '%7', '%8');\n")
                           .arg(number)
                           .arg(words(k, "od", 12), words(k, "ad", 12), words(k, "vec", 40), words(k, "pozn", 40),
                                words(k, "komu", 8), words(k, "sposob", 8), words(k, "vs", 8));
            }
        }
        Lists lists(sql);
        const PdfText pdf = lists.render(l);
        // At least two pages, so the row checks also cover the rows just before and after a page
        // break.
        QVERIFY(pdf.pages.size() >= 2);
        const double margin = l.margin * PtPerUnit;
        static const QRegularExpression tagged(QStringLiteral("^r(\\d\\d)"));
        int elided = 0;
        for (int page = 1; page <= pdf.pages.size(); ++page) {
            const QSizeF size = pdf.pages[page - 1];
            std::map<int, std::pair<double, double>> rows;  // row: top, bottom of its words
            for (const Word &w : pdf.onPage(page)) {
                const QString where = QStringLiteral("\"%1\" on page %2 at %3,%4-%5,%6").arg(w.text).arg(page).arg(w.x0).arg(w.y0).arg(w.x1).arg(w.y1);
                // Each word must lie within the layout margin on all four sides of its own page,
                // with 0.5 pt of slack.
                QVERIFY2(w.x0 >= margin - 0.5 && w.x1 <= size.width() - margin + 0.5 && w.y0 >= margin - 0.5
                             && w.y1 <= size.height() - margin + 0.5,
                         qPrintable(where + QStringLiteral(" outside the margins")));
                // A word ending in the ellipsis character U+2026 is the last word of a cut text.
                elided += w.text.endsWith(QChar(0x2026)) ? 1 : 0;
                const auto m = tagged.match(w.text);
                if (!m.hasMatch())
                    continue;
                // The first word of a row sets that row's span; every later word of the row can
                // widen it upwards or downwards.
                auto &span = rows.try_emplace(m.captured(1).toInt(), w.y0, w.y1).first->second;
                span = {std::min(span.first, w.y0), std::max(span.second, w.y1)};
            }
            // More than one tagged row per page is required, or the overlap check below would have
            // nothing to compare.
            QVERIFY(rows.size() > 1);
            // In the order they are printed, each row ends above the next one's first word.
            std::vector<std::pair<int, std::pair<double, double>>> printed(rows.begin(), rows.end());
            // Sorted by top edge, so the order is the print order on the page and not the row
            // number (the journal prints rows by descending number).
            std::sort(printed.begin(), printed.end(), [](const auto &a, const auto &b) { return a.second.first < b.second.first; });
            for (std::size_t i = 0; i + 1 < printed.size(); ++i) {
                // The lowest word of one row may end no lower than the highest word of the next
                // row starts.
                QVERIFY2(printed[i].second.second <= printed[i + 1].second.first,
                         qPrintable(QStringLiteral("row %1 reaches into row %2 on page %3").arg(printed[i].first).arg(printed[i + 1].first).arg(page)));
            }
        }
        // Every long text of every row shows that it goes on.
        QCOMPARE(elided, dossiers ? 2 * 30 : (&l == &KolvarRep1() ? 5 : 6) * 30);
    }

    // Where the printable area is smaller than the layout's page, the bands are moved left as
    // far as their own margin allows, and made smaller only when that is not enough.
    void fitToPrintableArea_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::addColumn<double>("shift");
        QTest::addColumn<double>("factor");
        // A4 in layout units: the long side is 297 mm and the short side 210 mm.
        const double a4 = 297 * UnitsPerMm, a4short = 210 * UnitsPerMm;
        QTest::newRow("compact list on its own page") << "KolvarRep1" << a4 << a4short << 0.0 << 1.0;
        // The dossier bands run from 32 to 720 units. Taking 72 units off each dimension leaves
        // 684 units, so the bands move 32 units left and shrink by 684/688.
        QTest::newRow("dossier list between its margins") << "RSpisyRep1" << a4short - 72 << a4 - 72 << 32.0 << 684.0 / 688.0;
        // The compact bands end at 1044 units. With 10 units less width, moving them 10 units left
        // is enough and no shrinking is needed.
        QTest::newRow("compact list, 3 mm less on the right") << "KolvarRep1" << 1044 - 10.0 << a4short << 10.0 << 1.0;
        // The width overflow is taken up by shifting alone, and the lost height alone sets the
        // factor: (a4short - 36) / a4short.
        QTest::newRow("compact list, 5 mm less on each side")
            << "KolvarRep1" << a4 - 36 << a4short - 36 << 1044 - (a4 - 36) << (a4short - 36) / a4short;
        // The extended bands reach 1056 units. Shifting by the full 20-unit margin is not enough,
        // so the factor becomes the available width over the band span of 1036 units.
        QTest::newRow("extended list, 10 mm less on each side")
            << "KolvarRep2" << a4 - 72 << a4short << 20.0 << (a4 - 72) / (1056 - 20);
    }
    void fitToPrintableArea()
    {
        QFETCH(QString, layout);
        QFETCH(double, width);
        QFETCH(double, height);
        QFETCH(double, shift);
        QFETCH(double, factor);
        // Shift is compared in layout units to within 0.01, factor to within 0.0001.
        const PageFit fit = fitPage(layoutNamed(layout), width, height);
        QVERIFY2(std::abs(fit.shift - shift) < 0.01, qPrintable(QString::number(fit.shift)));
        QVERIFY2(std::abs(fit.factor - factor) < 0.0001, qPrintable(QString::number(fit.factor)));
    }

    // A text in a box: wrapped within its width, as many lines as the box holds, the last one
    // ending in "…" when the text goes on.
    void linesOfABox_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("chars");  // the box's width in widths of "x"
        QTest::addColumn<int>("maxLines");
        QTest::addColumn<QStringList>("lines");
        // The ellipsis character that fitLines appends to a cut line.
        const QString e(QChar(0x2026));
        QTest::newRow("fits") << "Žiadosť" << 20 << 1 << QStringList{"Žiadosť"};
        // In a 14-character box the cut line holds 13 characters plus the ellipsis.
        QTest::newRow("one line, cut") << "Žiadosť o dotáciu na opravu" << 14 << 1 << QStringList{"Žiadosť o dot" + e};
        QTest::newRow("two lines, both full") << "aaa bbb ccc ddd" << 8 << 2 << QStringList{"aaa bbb", "ccc ddd"};
        QTest::newRow("two lines, more text") << "aaa bbb ccc ddd eee fff" << 8 << 2 << QStringList{"aaa bbb", "ccc ddd" + e};
        QTest::newRow("a line break kept") << "Počet\npríloh" << 20 << 3 << QStringList{"Počet", "príloh"};
        // A word wider than the box is split at the box width: 12 characters in a 5-character box
        // give 5, 5 and 2.
        QTest::newRow("a long word broken") << "xxxxxxxxxxxx" << 5 << 3 << QStringList{"xxxxx", "xxxxx", "xx"};
    }
    void linesOfABox()
    {
        QFETCH(QString, text);
        QFETCH(int, chars);
        QFETCH(int, maxLines);
        QFETCH(QStringList, lines);
        // A small image serves as the paint device, so the font metrics and fitLines measure at
        // the same resolution.
        QImage device(10, 10, QImage::Format_RGB32);
        // A monospaced font makes every character as wide as "x", so the chars column counts
        // characters per line.
        QFont font(QStringLiteral("DejaVu Sans Mono"));
        font.setStyleHint(QFont::Monospace);
        font.setPointSize(10);
        const QFontMetricsF metrics(font, &device);
        // The half-point of slack lets a line of exactly chars characters fit despite rounding in
        // the width measurement.
        const double width = metrics.horizontalAdvance(QString(chars, QLatin1Char('x'))) + 0.5;
        const QStringList got = fitLines(text, font, &device, width, maxLines);
        for (const QString &line : got)
            QVERIFY2(metrics.horizontalAdvance(line) <= width, qPrintable(line));
        QCOMPARE(got, lines);
    }

    // The page header names the office and the listed period: the caller's, or the first and
    // last day of the rows.
    void headerNamesOfficeAndPeriod_data()
    {
        QTest::addColumn<QString>("period");
        QTest::addColumn<QString>("shown");
        QTest::newRow("the caller's") << "od 1.3.2024" << "Obdobie: od 1.3.2024";
        // With an empty period the header shows the date range of the rows: the update below moves
        // the first record to 1 March, and the second keeps 5 March.
        QTest::newRow("from the rows") << "" << "Obdobie: 01.03.2024 – 05.03.2024";
    }
    void headerNamesOfficeAndPeriod()
    {
        QFETCH(QString, period);
        QFETCH(QString, shown);
        QString sql = record(1, 240001, QStringLiteral("Mesto"));
        // The update runs between the two inserts, so it changes only the first record.
        sql += QStringLiteral("UPDATE Kolvar SET d_posty=julianday('2024-03-01') WHERE c_posty=240001;\n");
        sql += record(1, 240002, QStringLiteral("Obec"));
        Lists lists(sql);
        for (const ReportLayout *l : {&KolvarRep1(), &KolvarRep2()}) {
            const QString path = lists.f.folder() + l->name + QStringLiteral("-heading.pdf");
            // ListHeading passes the office name and the period; the header is expected to print
            // the name after "Registratúra: ".
            prepareReport(*l, lists.dm->QKolvar, lists.dm->Today(), ListHeading{QStringLiteral("A Mestský úrad"), period}).writePdf(path);
            QString header;
            for (const Word &w : pdfText(path).onPage(1)) {
                // The header is taken to be the words ending less than 40 layout units below the
                // top of the page, joined with spaces.
                if (w.y1 < 40 * PtPerUnit)
                    header += w.text + QLatin1Char(' ');
            }
            QVERIFY2(header.contains(QStringLiteral("Registratúra: A Mestský úrad")), qPrintable(header));
            QVERIFY2(header.contains(shown), qPrintable(header));
        }
    }

    // Every row of the query once, in its order, whole on one page; pages numbered upwards.
    void pages_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QList<int>>("rowsPerPage");
        QTest::newRow("compact") << "KolvarRep1" << 40 << QList<int>{13, 13, 13, 1};
        QTest::newRow("extended") << "KolvarRep2" << 26 << QList<int>{13, 13};
        QTest::newRow("dossiers") << "RSpisyRep1" << 30 << QList<int>{28, 2};
        // An empty query still yields one page, which carries no rows.
        QTest::newRow("empty") << "KolvarRep1" << 0 << QList<int>{0};
    }

    void pages()
    {
        QFETCH(QString, layout);
        QFETCH(int, rows);
        QFETCH(QList<int>, rowsPerPage);
        const ReportLayout &l = layoutNamed(layout);
        const bool dossiers = &l == &RSpisyRep1();
        QString sql;
        QStringList expected;  // the query's order: office 1 by descending number, dossiers ascending
        for (int i = 1; i <= rows; ++i) {
            // Because 7 and 100 have no common factor, (i * 7) % 100 gives distinct numbers for i
            // up to 100, in an order unlike insertion: i = 1 gives 240007, i = 2 gives 240014.
            const int number = 240000 + (i * 7) % 100;  // not in insertion order
            sql += dossiers ? dossier(number) : record(1, number, QStringLiteral("Odosielateľ %1").arg(i));
            // Office 2 rows carry the same numbers. The journal query keeps only office 1, and the
            // dossier query reads only RSpisy, so none of these rows may appear.
            sql += record(2, number, QStringLiteral("iná podateľňa"));  // never listed by the journal query
            expected << QString::number(number);
        }
        // The numbers all have six digits, so sorting them as strings gives numeric order. The
        // journal is then reversed to match its descending query.
        std::sort(expected.begin(), expected.end());
        if (!dossiers)
            std::reverse(expected.begin(), expected.end());
        Lists lists(sql);
        const PdfText pdf = lists.render(l);
        QCOMPARE(pdf.pages.size(), rowsPerPage.size());

        // Centre of the page-number box, which is 52 units wide at x 506; for dossiers it is
        // shifted and scaled as in positions.
        const double pageNumberCentre = (l.margin + 506 + 26) * PtPerUnit;
        const double pageNumberCentreDossiers = (l.margin + (350 + 26 - 32) * 684.0 / 688.0) * PtPerUnit;  // fitted, see positions
        QStringList printed;
        for (int page = 1; page <= pdf.pages.size(); ++page) {
            const double bottom = pdf.pages[page - 1].height() - l.margin * PtPerUnit;
            QList<Word> numbers, identities;
            bool numbered = false;
            for (const Word &w : pdf.onPage(page)) {
                // No word may run below the bottom margin of its page.
                QVERIFY2(w.y1 <= bottom + 0.5, qPrintable(w.text + QStringLiteral(" runs off page %1").arg(page)));
                const double centre = dossiers ? pageNumberCentreDossiers : pageNumberCentre;
                // A page counts as numbered only when a word near the top, centred within 1 mm on
                // the page-number box, is that page's number.
                if (w.y0 < 20 * PtPerUnit + l.margin * PtPerUnit && std::abs((w.x0 + w.x1) / 2 - centre) < Mm)
                    numbered = numbered || w.text == QString::number(page);
                // Row identities look like "A-24xxxx-" and journal numbers like "240007". The
                // seven-digit variable symbol "2024001" matches neither pattern.
                if (w.text.contains(QRegularExpression(QStringLiteral("^A-24\\d{4}-$"))))
                    identities << w;
                else if (w.text.contains(QRegularExpression(QStringLiteral("^24\\d{4}$"))))
                    numbers << w;
            }
            QVERIFY2(numbered, qPrintable(QStringLiteral("page %1 does not say its number").arg(page)));
            auto byTop = [](const Word &a, const Word &b) { return a.y0 < b.y0; };
            std::sort(numbers.begin(), numbers.end(), byTop);
            std::sort(identities.begin(), identities.end(), byTop);
            QCOMPARE(identities.size(), rowsPerPage[page - 1]);
            if (!dossiers) {
                // Both lines of a row on the same page: the number and, below it, the identity.
                QCOMPARE(numbers.size(), identities.size());
                for (int i = 0; i < numbers.size(); ++i) {
                    QCOMPARE(identities[i].text, QStringLiteral("A-%1-").arg(numbers[i].text));
                    // Each identity must start below its number and less than 48 units beneath it,
                    // so a row is never split across pages.
                    QVERIFY(identities[i].y0 > numbers[i].y1 && identities[i].y0 - numbers[i].y0 < 48 * PtPerUnit);
                }
            }
            for (const Word &w : identities)
                printed << w.text.mid(2, 6);
        }
        // Over all pages together, this shows that each row is printed once and in the query's
        // order.
        QCOMPARE(printed, expected);
    }

    // Long senders and addressees shrink in the extended list only; a missing amount is blank.
    void fontSizes_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<int>("length");
        QTest::addColumn<double>("points");
        QTest::newRow("extended, 30") << "KolvarRep2" << 30 << 9.0;
        QTest::newRow("extended, 31") << "KolvarRep2" << 31 << 7.0;
        QTest::newRow("compact, 31") << "KolvarRep1" << 31 << 9.0;
    }

    void fontSizes()
    {
        QFETCH(QString, layout);
        QFETCH(int, length);
        QFETCH(double, points);
        // A text of exactly length characters; the leading Š also checks that non-Latin-1 text is
        // printed.
        const QString sender = QStringLiteral("Š") + QString(length - 1, QLatin1Char('x'));
        // The amount is NULL, so the compact list's amount box must stay empty.
        Lists lists(record(1, 240001, sender, QStringLiteral("NULL")));
        // The addressee gets the same text through the data module's query, so two words in the
        // PDF equal sender.
        lists.dm->QKolvar.Edit();
        lists.dm->QKolvar.FieldByName(QStringLiteral("adresat")).setAsString(sender);
        lists.dm->QKolvar.Post();
        const PdfText pdf = lists.render(layoutNamed(layout));
        // The row's type letter "D" is printed at 9 points, so h / typeHeight * 9 estimates the
        // point size of another word without relying on pdftotext's box scale.
        double typeHeight = 0;  // the 9-point type letter of the same row
        QList<double> heights;
        for (const Word &w : pdf.words) {
            // Only a "D" below the top of the first row counts, which leaves out any header word
            // equal to "D".
            if (w.text == QLatin1String("D") && w.y0 > 88 * PtPerUnit)
                typeHeight = w.height();
            if (w.text == sender)
                heights << w.height();
            // The amount box of the compact list stays empty.
            QVERIFY2(!(w.x0 > 700 * PtPerUnit && w.x1 < 776 * PtPerUnit && w.y0 > 112 * PtPerUnit && w.y1 < 130 * PtPerUnit),
                     qPrintable(w.text + QStringLiteral(" in the amount box")));
        }
        QVERIFY(typeHeight > 0);
        QCOMPARE(heights.size(), 2);  // sender and addressee
        for (double h : heights)
            QVERIFY2(std::abs(h / typeHeight * 9 - points) < 0.3, qPrintable(QStringLiteral("%1 pt").arg(h / typeHeight * 9)));
    }

    void printerChoice_data()
    {
        QTest::addColumn<QString>("wanted");
        QTest::addColumn<QStringList>("available");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("printer");
        const QString pdf = QStringLiteral("Microsoft Print to PDF");
        QTest::newRow("named printer there") << pdf << QStringList{QStringLiteral("HP"), pdf} << int(PrinterChoice::Printer) << pdf;
        QTest::newRow("named printer missing") << pdf << QStringList{QStringLiteral("HP")} << int(PrinterChoice::Printer) << "HP";
        QTest::newRow("default asked") << QString() << QStringList{QStringLiteral("HP"), pdf} << int(PrinterChoice::Printer) << "HP";
        QTest::newRow("no printer") << pdf << QStringList() << int(PrinterChoice::PdfFile) << QString();
    }

    void printerChoice()
    {
        QFETCH(QString, wanted);
        QFETCH(QStringList, available);
        QFETCH(int, kind);
        QFETCH(QString, printer);
        // "HP" is the default printer. The named printer is used when it is available; otherwise,
        // or when no name is asked for, the default is used, and with no printers at all the
        // choice becomes a PDF file with no printer name.
        const PrinterChoice c = choosePrinter(wanted, available, QStringLiteral("HP"));
        QCOMPARE(int(c.kind), kind);
        QCOMPARE(c.printerName, printer);
    }

    // The toolbar button previews the list of the page shown; the preview holds its pages.
    void previewList_data()
    {
        QTest::addColumn<bool>("dossierPage");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("pages");
        QTest::newRow("journal page") << false << "Náhľad zostavy" << 2;
        QTest::newRow("dossier page") << true << "Spisy" << 1;
    }

    void previewList()
    {
        QFETCH(bool, dossierPage);
        QFETCH(QString, title);
        QFETCH(int, pages);
        QString sql;
        // Twenty journal records and twenty dossiers: two journal pages and one dossier page in
        // the expected counts.
        for (int i = 1; i <= 20; ++i)
            sql += record(1, 240000 + i, QStringLiteral("Odosielateľ")) + dossier(240000 + i);
        Lists lists(sql);
        FakePrinters printers;
        PrintCommands commands(*lists.dm, printers.access());
        int shown = -1;
        // The queued handler stands in for the user. updatePreview lays out the pages before
        // pageCount is read, and rejecting closes the preview without printing.
        lists.f.dialogs.queueModal([&shown](QDialog *d) {
            auto *preview = d->findChild<QPrintPreviewWidget *>();
            preview->updatePreview();
            shown = preview->pageCount();
            d->reject();
            return int(QDialog::Rejected);
        });
        // The argument selects whether the dossier page is the one shown.
        commands.tbTlac(dossierPage);
        QCOMPARE(shown, pages);
        const auto modal = lists.f.dialogs.calls(Kind::Modal);
        QCOMPARE(modal.size(), 1);
        QCOMPARE(modal[0].title, title);
        // A preview never sends a job to a printer.
        QVERIFY(printers.jobs.isEmpty());
        KOLVAR_VERIFY_SCRIPT(lists.f.dialogs);
    }

    // "Zhustená": Yes prints one job on the layout's printer (or the default one) without a
    // preview; No previews; with no printer at all the list goes to a PDF file the user names.
    void printCompact_data()
    {
        QTest::addColumn<QStringList>("printers");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("pdfFile");  // answer to the file question; "-": not asked
        QTest::addColumn<QStringList>("jobs");
        QTest::addColumn<bool>("previewed");
        const QString pdf = QStringLiteral("Microsoft Print to PDF");
        QTest::newRow("yes, PDF printer") << QStringList{QStringLiteral("HP"), pdf} << int(MsgResult::Yes) << "-"
                                          << QStringList{QStringLiteral("KolvarRep1@") + pdf} << false;
        QTest::newRow("yes, default printer") << QStringList{QStringLiteral("HP")} << int(MsgResult::Yes) << "-"
                                              << QStringList{QStringLiteral("KolvarRep1@HP")} << false;
        QTest::newRow("no") << QStringList{QStringLiteral("HP")} << int(MsgResult::No) << "-" << QStringList() << true;
        QTest::newRow("yes, no printer") << QStringList() << int(MsgResult::Yes) << "zoznam.pdf" << QStringList() << false;
        QTest::newRow("yes, no printer, no file") << QStringList() << int(MsgResult::Yes) << "" << QStringList() << false;
    }

    void printCompact()
    {
        QFETCH(QStringList, printers);
        QFETCH(int, answer);
        QFETCH(QString, pdfFile);
        QFETCH(QStringList, jobs);
        QFETCH(bool, previewed);
        Lists lists(record(1, 240001, QStringLiteral("Mestský úrad")));
        FakePrinters fake;
        fake.names = printers;
        fake.defaultName = QStringLiteral("HP");
        PrintCommands commands(*lists.dm, fake.access());
        auto &dialogs = lists.f.dialogs;
        // The answer to the "Tlačiť na tlačiareň ?" question.
        dialogs.queueMessage(MsgResult(answer));
        // "-" means the file question is never asked, and an empty answer means it is asked but no
        // file is named; in both cases no PDF may be written.
        const QString path = pdfFile.isEmpty() || pdfFile == QLatin1String("-") ? QString() : lists.f.folder() + pdfFile;
        if (pdfFile != QLatin1String("-"))
            dialogs.queueSaveFile(path);
        // Only the No answer opens a preview, and it is closed unchanged.
        if (previewed)
            dialogs.queueModalResult(QDialog::Rejected);

        commands.PostaTlac1();

        const auto question = dialogs.calls(Kind::Message);
        QCOMPARE(question.size(), 1);
        QCOMPARE(question[0].title, QStringLiteral("Tlač"));
        QCOMPARE(question[0].text, QStringLiteral("Tlačiť na tlačiareň ?"));
        QCOMPARE(question[0].icon, widgets::MsgIcon::Question);
        QCOMPARE(question[0].buttons, widgets::MsgButtons::YesNo);
        QCOMPARE(fake.jobs, jobs);
        QCOMPARE(dialogs.calls(Kind::Modal).size(), previewed ? 1 : 0);
        KOLVAR_VERIFY_SCRIPT(dialogs);
        if (!path.isEmpty()) {
            const PdfText pdf = pdfText(path);
            QCOMPARE(pdf.pages.size(), 1);
            QVERIFY(std::any_of(pdf.words.begin(), pdf.words.end(), [](const Word &w) { return w.text == QLatin1String("A-240001-"); }));
        }
        // Nothing else writes PDFs to this folder here, so its PDF count shows whether the file
        // was written.
        QCOMPARE(QDir(lists.f.folder()).entryList({QStringLiteral("*.pdf")}).size(), path.isEmpty() ? 0 : 1);
    }
};

KOLVAR_TEST_MAIN(TestReports)
#include "tst_reports.moc"
