// The machine's locale: which formats the program takes from it, that every value passes
// through its text form unchanged, and that the grid, the date edit, the printed lists and the
// CSV export show a date alike. CTest also runs this test under C.UTF-8, en_US.UTF-8 and
// sk_SK.UTF-8 (KOLVAR_TEST_LOCALE names the one set), so systemLocale() sees each of them.
#include "TestDatabase.h"
#include "TestMain.h"

#include "db/DataSource.h"
#include "db/DatasetModel.h"
#include "db/Field.h"
#include "journal/QueryExport.h"
#include "platform/FormatSettings.h"
#include "reports/BandRenderer.h"
#include "reports/ReportLayout.h"
#include "widgets/DBDateEdit.h"

#include <QBuffer>
#include <QRegularExpression>
#include <QTest>

using platform::FormatSettings;

namespace {

// Checks the FormatSettings built from a locale, and the code that writes and reads field text
// through them, on a one-row table whose columns hold a date, a date-time, a double, an integer
// and a boolean. Values opens that row in a query and hangs a data source on it. Formats makes a
// locale's formats current and puts the earlier ones back when it is destroyed, so every data row
// starts from the same state. localeRows gives the round-trip and date-form tests their shared
// locale rows, while formatsOfALocale and systemLocale call FormatSettings::fromLocale directly.
const char *const Table = "CREATE TABLE t (id INTEGER PRIMARY KEY, d_posty DATE, d_zmeny DATETIME, hodnota DOUBLE, "
                          "pocet INTEGER, hotovo BOOLEAN);"
                          "INSERT INTO t (id) VALUES (1);";

// One row of every kind of value, in a query.
struct Values {
    // The query needs the connection that db creates, so db must stay declared before query,
    // because members are initialised in declaration order.
    Values() : db(QString::fromLatin1(Table)), query(db.connection.get())
    {
        // The table's only row was inserted with just id set, so every other field starts out
        // empty.
        query.setSQLText(QStringLiteral("select * from t"));
        query.Open();
        source.setDataSet(&query);
    }
    // Returns a reference into the open query, so edits through it change the query's current row.
    db::Field &field(const char *name) { return query.FieldByName(QString::fromLatin1(name)); }
    TestDatabase db;
    db::Query query;
    db::DataSource source;
};

// The formats of the named locale made current for the life of the object.
struct Formats {
    // previous is copied before setCurrent, so the destructor restores whatever was current, even
    // formats that an earlier test left behind.
    explicit Formats(const QLocale &locale) : previous(FormatSettings::current())
    {
        FormatSettings::setCurrent(FormatSettings::fromLocale(locale));
    }
    ~Formats() { FormatSettings::setCurrent(previous); }
    FormatSettings previous;
};

// C, four named locales and whatever the machine reports, so the machine's own locale also goes
// through the round-trip and date-form checks.
void localeRows()
{
    QTest::addColumn<QLocale>("locale");
    QTest::newRow("C") << QLocale::c();
    QTest::newRow("sk_SK") << QLocale(QStringLiteral("sk_SK"));
    QTest::newRow("en_US") << QLocale(QStringLiteral("en_US"));
    QTest::newRow("de_DE") << QLocale(QStringLiteral("de_DE"));
    QTest::newRow("sv_SE") << QLocale(QStringLiteral("sv_SE"));
    QTest::newRow("system") << QLocale::system();
}

}  // namespace

class TestLocale : public QObject {
    Q_OBJECT

private slots:
    void formatsOfALocale_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("dateFormat");
        QTest::addColumn<QString>("dateSeparator");
        QTest::addColumn<QString>("decimalSeparator");
        QTest::addColumn<QString>("languageCode");
        // C and POSIX expect exactly what sk_SK gives, language code SKY included, while each
        // other row expects its own order of day, month and year.
        QTest::newRow("C: the program's Slovak") << QLocale::c() << "dd.MM.yyyy" << "." << "," << "SKY";
        QTest::newRow("POSIX: the same") << QLocale(QStringLiteral("POSIX")) << "dd.MM.yyyy" << "." << "," << "SKY";
        QTest::newRow("sk_SK without its blanks") << QLocale(QStringLiteral("sk_SK")) << "dd.MM.yyyy" << "." << "," << "SKY";
        QTest::newRow("cs_CZ with a four-digit year") << QLocale(QStringLiteral("cs_CZ")) << "dd.MM.yyyy" << "." << "," << "CSY";
        QTest::newRow("en_US month first") << QLocale(QStringLiteral("en_US")) << "MM/dd/yyyy" << "/" << "." << "ENU";
        QTest::newRow("en_GB day first") << QLocale(QStringLiteral("en_GB")) << "dd/MM/yyyy" << "/" << "." << "ENG";
        QTest::newRow("sv_SE year first") << QLocale(QStringLiteral("sv_SE")) << "yyyy-MM-dd" << "-" << "," << "SVX";
    }
    void formatsOfALocale()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, dateFormat);
        QFETCH(QString, dateSeparator);
        QFETCH(QString, decimalSeparator);
        QFETCH(QString, languageCode);
        const FormatSettings fs = FormatSettings::fromLocale(locale);
        QCOMPARE(fs.shortDateFormat, dateFormat);
        // The separators are single characters, so they are wrapped in QString to compare against
        // the text columns.
        QCOMPARE(QString(fs.dateSeparator), dateSeparator);
        QCOMPARE(QString(fs.decimalSeparator), decimalSeparator);
        QCOMPARE(fs.languageCode, languageCode);
    }

    // Copy, filters and export read back what a field wrote as text.
    void valuesRoundTripThroughText_data() { localeRows(); }
    void valuesRoundTripThroughText()
    {
        QFETCH(QLocale, locale);
        const Formats formats(locale);
        Values v;
        // Each value stresses its text form: midnight dates, a time after noon that a 12-hour
        // locale writes with PM, one second past midnight, exactly noon, many digits before the
        // point, a tiny negative fraction, 0.1 (which has no exact binary form), a very large
        // 1e20, a negative integer and a boolean.
        const QList<std::pair<const char *, QVariant>> values = {
            {"d_posty", QDateTime(QDate(2026, 12, 13), QTime(0, 0))},
            {"d_posty", QDateTime(QDate(1998, 1, 5), QTime(0, 0))},
            {"d_zmeny", QDateTime(QDate(2026, 12, 13), QTime(14, 5, 30))},  // afternoon: 2:05:30 PM in en_US
            {"d_zmeny", QDateTime(QDate(2026, 12, 13), QTime(0, 0, 1))},
            {"d_zmeny", QDateTime(QDate(2026, 12, 13), QTime(12, 0, 0))},
            {"hodnota", 1234567.25},
            {"hodnota", -0.000125},
            {"hodnota", 0.1},
            {"hodnota", 1e20},
            {"pocet", qlonglong(-42)},
            {"hotovo", true},
        };
        // Edit lets setValue change the row, and the Cancel at the end throws every change away.
        v.query.Edit();
        for (const auto &[name, value] : values) {
            db::Field &f = v.field(name);
            f.setValue(value);
            const QString text = f.AsString();
            // Clearing between writing and reading back ensures that the value compared comes from
            // setAsString and not from a leftover.
            f.Clear();
            f.setAsString(text);
            QVERIFY2(db::sameValue(f.Value(), value), qPrintable(QStringLiteral("%1 \"%2\" read back as %3")
                                                                        .arg(QString::fromLatin1(name), text, f.Value().toString())));
        }
        v.query.Cancel();
    }

    // The grid, the masked date edit, the printed lists and the CSV export write a date alike.
    void oneDateForm_data() { localeRows(); }
    void oneDateForm()
    {
        QFETCH(QLocale, locale);
        const Formats formats(locale);
        Values v;
        v.query.Edit();
        v.field("d_posty").setAsDateTime(QDateTime(QDate(2026, 12, 3), QTime(0, 0)));
        // Post stores the date, so the grid, edit, export and report all read the saved row.
        v.query.Post();
        // Day 3 is chosen so padding shows: whatever the order and separators, the text must carry
        // "03" and the four-digit year.
        const QString shown = FormatSettings::current().formatDate(QDate(2026, 12, 3));
        QVERIFY2(shown.contains(QStringLiteral("2026")) && shown.contains(QStringLiteral("03")), qPrintable(shown));

        db::DatasetModel grid;
        grid.setDataSource(&v.source);
        grid.setColumns({QStringLiteral("d_posty")});
        // Row 0, column 0 is the only cell, because the table holds one row and the grid shows
        // only d_posty.
        QCOMPARE(grid.data(grid.index(0, 0)).toString(), shown);

        widgets::DBDateEdit edit;
        edit.setDataSource(&v.source);
        edit.setDataField(QStringLiteral("d_posty"));
        QCOMPARE(edit.editText(), shown);

        QBuffer csv;
        QVERIFY(csv.open(QIODevice::WriteOnly));
        journal::QueryExport::write(v.query, csv, journal::ExportFormat::Csv);
        // With select * the date sits between id and d_zmeny, so the export is expected to put a
        // semicolon on each side of it.
        QVERIFY2(csv.data().contains(";" + shown.toUtf8() + ";"), csv.data().constData());

        reports::ReportLayout layout;
        layout.name = QStringLiteral("dátum");
        layout.bandWidth = 400;
        layout.rowBand.height = 20;
        reports::TextBox box;
        box.width = 100;
        box.height = 18;
        box.content = QStringLiteral("[d_posty]");
        box.format = reports::ValueFormat::Date;
        layout.rowBand.boxes.push_back(box);
        // The print date given is a day after the field's date, so a box that printed the print
        // date instead of the field would fail the comparison.
        const reports::PreparedReport printed = reports::prepareReport(layout, v.query, QDate(2026, 12, 4));
        QCOMPARE(printed.pageCount(), 1);
        // The row band holds a single box, so its text is the last one laid out on the only page.
        QCOMPARE(printed.pages().front().texts.back().text, shown);
    }

    // The locale the program meets on this machine (CTest runs this under three of them).
    void systemLocale()
    {
        // The variable holds a POSIX name with a codeset, and QLocale drops the codeset:
        // sk_SK.UTF-8 is expected as sk_SK, and C.UTF-8 as plain C.
        const QString asked = qEnvironmentVariable("KOLVAR_TEST_LOCALE");
        const QLocale system = QLocale::system();
        if (!asked.isEmpty())
            QCOMPARE(system.name(), asked.startsWith(QLatin1String("C.")) ? QStringLiteral("C") : asked.section(QLatin1Char('.'), 0, 0));
        const FormatSettings fs = FormatSettings::fromLocale(system);
        // The format must be exactly dd, MM and yyyy in some order, joined by one separator that
        // is used twice; the backreference \2 makes a mixed form such as dd.MM/yyyy fail.
        static const QRegularExpression numeric(QStringLiteral("^(dd|MM|yyyy)(.)(dd|MM|yyyy)\\2(dd|MM|yyyy)$"));
        QVERIFY2(numeric.match(fs.shortDateFormat).hasMatch(), qPrintable(fs.shortDateFormat));
        if (system.language() == QLocale::C)
            QCOMPARE(fs.shortDateFormat, FormatSettings::slovak().shortDateFormat);
        // What a clerk types in the edit is what the formats read.
        FormatSettings::setCurrent(fs);
        widgets::DBDateEdit edit;
        edit.setDate(QDate(2026, 12, 13));
        QCOMPARE(fs.parseDate(edit.editText()), QDate(2026, 12, 13));
        QCOMPARE(fs.formatDate(QDate(2026, 12, 13)), edit.editText());
        FormatSettings::setCurrent(FormatSettings::slovak());
    }
};

KOLVAR_TEST_MAIN(TestLocale)
#include "tst_locale.moc"
