// The printed lists: positions on the page as PDF text, pages, font sizes, and the print commands.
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

const double PtPerUnit = 72.0 / 25.4 / UnitsPerMm;
const double Mm = 72.0 / 25.4;

struct Word {
    int page = 0;  // 1-based
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    QString text;
    double height() const { return y1 - y0; }
};

struct PdfText {
    QList<Word> words;
    QList<QSizeF> pages;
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
    PdfText result;
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        qFatal("pdftotext (poppler-utils) failed on %s", qPrintable(pdf));
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    static const QRegularExpression tag(QStringLiteral(
        R"re(<page width="([\d.]+)" height="([\d.]+)">|<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
    for (auto it = tag.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        if (!m.captured(1).isEmpty()) {
            result.pages << QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble());
            continue;
        }
        Word w;
        w.page = int(result.pages.size());
        w.x0 = m.captured(3).toDouble(), w.y0 = m.captured(4).toDouble();
        w.x1 = m.captured(5).toDouble(), w.y1 = m.captured(6).toDouble();
        w.text = m.captured(7).replace(QStringLiteral("&amp;"), QStringLiteral("&")).replace(QStringLiteral("&quot;"), QStringLiteral("\""));
        result.words << w;
    }
    return result;
}

const char *const RecordColumns
    = "c_podatelne, c_posty, id_posty, d_posty, typ_posty1, znacka, odosielatel, adresat, vec, d_vystav, listy, prilohy, vs, "
      "hodnota, mena, poznamka, d_pridel, komu_pridel, d_vybav, sposob_vybav";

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

QString dossier(int number)
{
    return QStringLiteral("INSERT INTO RSpisy (c_podatelne, id_spisu, znacka, popis, utvar, d_vystav) VALUES "
                          "(1, 'A-%1-', 'A2-10', 'Stavba', 'Ekonomický odbor', julianday('2024-03-01'));\n")
        .arg(number);
}

// A data module on a database with the given rows, on 5 March 2024; the journal lists office 1
// by descending number, the dossier list every dossier.
struct Lists {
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
        const db::Query &q = &layout == &RSpisyRep1() ? dm->QRSpisy : dm->QKolvar;
        const QString path = f.folder() + layout.name + QStringLiteral(".pdf");
        prepareReport(layout, q, dm->Today()).writePdf(path);
        return pdfText(path);
    }
    DataModuleFixture f;
    TDMR *dm = nullptr;
};

const ReportLayout &layoutNamed(const QString &name)
{
    return name == QLatin1String("KolvarRep1") ? KolvarRep1() : name == QLatin1String("KolvarRep2") ? KolvarRep2() : RSpisyRep1();
}

// A printer set for the commands: the names it has, and the jobs it was given.
struct FakePrinters {
    QStringList names;
    QString defaultName;
    QStringList jobs;  // "layout@printer"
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

class TestReports : public QObject {
    Q_OBJECT

private slots:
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
        const double row1 = 88;
        auto add = [](const char *layout, const char *word, double x, double y, double w, double h, const char *align) {
            QTest::addRow("%s %s %g,%g", layout, word, x, y) << layout << QString::fromUtf8(word) << x << y << w << h << align;
        };
        add("KolvarRep1", "Kolvar", 20, 4, 196, 20, "L");
        add("KolvarRep1", "1", 506, 4, 52, 20, "C");
        add("KolvarRep1", "5.3.2024", 940, 8, 96, 18, "L");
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
        add("KolvarRep1", "05.03.24", 152, row1 + 4, 64, 18, "R");
        add("KolvarRep1", "Mestský", 224, row1 + 4, 236, 18, "L");
        add("KolvarRep1", "Žiadosť", 464, row1 + 4, 196, 38, "L");
        add("KolvarRep1", "2", 664, row1 + 4, 24, 18, "C");
        add("KolvarRep1", "2024001", 700, row1 + 4, 108, 18, "L");
        add("KolvarRep1", "pozn", 812, row1 + 4, 232, 38, "L");
        add("KolvarRep1", "A2-10", 20, row1 + 24, 46, 18, "L");
        add("KolvarRep1", "A-240001-", 68, row1 + 24, 82, 22, "C");
        add("KolvarRep1", "01.03.24", 152, row1 + 24, 64, 18, "R");
        add("KolvarRep1", "Novák", 224, row1 + 24, 236, 18, "L");
        add("KolvarRep1", "1234,50", 700, row1 + 24, 76, 18, "R");
        add("KolvarRep1", "EUR", 780, row1 + 24, 28, 18, "C");
        add("KolvarRep2", "5.3.2024", 960, 8, 96, 18, "L");
        add("KolvarRep2", "Počet", 604, 36, 44, 42, "L");
        add("KolvarRep2", "Pridelené", 652, 40, 80, 18, "L");
        add("KolvarRep2", "Vybavené", 748, 40, 80, 18, "L");
        add("KolvarRep2", "Poznámka", 848, 40, 76, 18, "L");
        add("KolvarRep2", "Značka", 20, 60, 48, 18, "L");
        add("KolvarRep2", "05.03.24", 148, row1 + 4, 64, 18, "R");
        add("KolvarRep2", "Mestský", 220, row1 + 4, 200, 18, "L");
        add("KolvarRep2", "Žiadosť", 424, row1 + 4, 180, 38, "L");
        add("KolvarRep2", "3", 608, row1 + 4, 36, 18, "C");
        add("KolvarRep2", "Sekretariát", 652, row1 + 4, 92, 18, "L");
        add("KolvarRep2", "vybavené", 748, row1 + 4, 100, 18, "L");
        add("KolvarRep2", "pozn", 852, row1 + 4, 192, 38, "L");
        add("KolvarRep2", "A-240001-", 66, row1 + 24, 80, 18, "C");
        add("KolvarRep2", "2", 608, row1 + 24, 36, 18, "C");
        add("KolvarRep2", "06.03.24", 652, row1 + 24, 76, 18, "L");
        add("KolvarRep2", "07.03.24", 748, row1 + 24, 76, 18, "L");
        add("RSpisyRep1", "Kolvar", 36, 4, 232, 20, "L");
        add("RSpisyRep1", "1", 350, 4, 52, 20, "C");
        add("RSpisyRep1", "5.3.2024", 620, 8, 96, 18, "R");
        add("RSpisyRep1", "Číslo", 48, 44, 40, 34, "L");
        add("RSpisyRep1", "Vystavený", 168, 44, 60, 34, "R");
        add("RSpisyRep1", "Útvar", 236, 52, 100, 18, "L");
        add("RSpisyRep1", "Popis", 408, 52, 80, 18, "L");
        add("RSpisyRep1", "A-240001-", 32, row1 + 4, 82, 18, "CV");
        add("RSpisyRep1", "A2-10", 116, row1 + 4, 46, 18, "L");
        add("RSpisyRep1", "01.03.24", 164, row1 + 4, 64, 18, "R");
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
        static std::map<QString, PdfText> rendered;
        if (!rendered.count(layout)) {
            Lists lists(record(1, 240001, QStringLiteral("Mestský úrad Žilina")) + dossier(240001));
            rendered[layout] = lists.render(layoutNamed(layout));
        }
        const PdfText &pdf = rendered[layout];
        const double margin = layoutNamed(layout).margin;
        const double left = (margin + x) * PtPerUnit, top = (margin + y) * PtPerUnit;
        const double right = left + width * PtPerUnit, bottom = top + height * PtPerUnit;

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
        QVERIFY2(w.x0 >= left - 0.5 && w.x1 <= right + 0.5 && w.y0 >= top - Mm && w.y1 <= bottom + Mm, qPrintable(where));
        if (align.startsWith(QLatin1Char('L')))
            QVERIFY2(std::abs(w.x0 - left) < Mm, qPrintable(where));
        else if (align.startsWith(QLatin1Char('R')))
            QVERIFY2(std::abs(w.x1 - right) < Mm, qPrintable(where));
        else
            QVERIFY2(std::abs((w.x0 + w.x1) / 2 - (left + right) / 2) < Mm, qPrintable(where));
        if (align.endsWith(QLatin1Char('V')))
            QVERIFY2(std::abs((w.y0 + w.y1) / 2 - (top + bottom) / 2) < Mm, qPrintable(where));
        else
            QVERIFY2(std::abs(w.y0 - top) < Mm, qPrintable(where));
    }
};

QTEST_MAIN(TestReports)
#include "tst_reports.moc"
