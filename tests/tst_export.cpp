// Writing the listed records to CSV and JSON files, and the command that asks for the file.
#include "TestMain.h"
#include "DataModuleFixture.h"
#include "TestDatabase.h"

#include "journal/ExportCommand.h"
#include "journal/QueryExport.h"
#include "platform/FormatSettings.h"
#include "util/Errors.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using journal::ExportFormat;
using journal::QueryExport;

namespace {

const char *const Table = "CREATE TABLE t (txt VARCHAR(20), n INTEGER, amount DOUBLE, d DATETIME);";

// Returns the file's bytes, or the marker "<missing>" when the file cannot be opened, so a
// comparison against expected content fails and shows that marker instead of stopping the test.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return f.readAll();
}

// Test database built from the schema plus optional INSERT statements, with one query over every
// row ordered by rowid, so exported rows come out in insertion order. The db member is declared
// before query, so it is constructed first and its connection exists when query is initialised.
struct SmallTable {
    explicit SmallTable(const QString &rows = QString()) : db(QString::fromLatin1(Table) + rows), query(db.connection.get())
    {
        // Ordering by rowid keeps the row order fixed; the progress and record-number checks
        // depend on it.
        query.setSQLText(QStringLiteral("select * from t order by rowid"));
        query.Open();
    }
    // count rows of ('r<i>', i, 1.5, NULL), then the query opened again.
    void addRows(int count)
    {
        // All inserts are joined into one script and sent to the database in a single call.
        QString sql;
        for (int i = 0; i < count; ++i)
            sql += QStringLiteral("INSERT INTO t VALUES ('r%1', %1, 1.5, NULL);").arg(i);
        db.run(sql);
        // The query is closed and opened again so that it sees the rows just inserted.
        query.Close();
        query.Open();
    }
    QString path(const QString &name) const { return db.dir.filePath(name); }
    // writeFile chooses CSV or JSON from the file name, as formatByExtension shows. The file is
    // then read back from the same path.
    QByteArray exportTo(const QString &name)
    {
        QueryExport::writeFile(query, path(name));
        return readAll(path(name));
    }
    TestDatabase db;
    db::Query query;
};

// Notes every step it is told of.
struct Recorder {
    // The lambda captures this, so the Recorder must outlive every call the exporter makes to it.
    // Each call records the (done, total) pair and returns true.
    util::Progress progress()
    {
        return [this](int done, int total) {
            calls << qMakePair(done, total);
            return true;
        };
    }
    QList<QPair<int, int>> calls;
};

}  // namespace

class TestExport : public QObject {
    Q_OBJECT

private slots:
    // Every expected CSV value below assumes these settings: a decimal comma (1234567,5) and
    // day.month.year dates (3.2.2024 14:30:00). JSON values stay locale-free.
    void initTestCase() { platform::FormatSettings::setCurrent(platform::FormatSettings::slovak()); }

    // Each row holds the SQL values of one record, its CSV line without the line end, and its JSON
    // object. CSV quotes every text and writes NULL as an empty field. JSON pads amount to ten
    // characters with two decimals: 5 becomes "      5.00" (six spaces) and 1234567.5 becomes
    // "1234567.50".
    void values_data()
    {
        QTest::addColumn<QString>("sqlValues");
        QTest::addColumn<QByteArray>("csv");
        QTest::addColumn<QByteArray>("json");
        // The quote is doubled in CSV and escaped with a backslash in JSON. The amount 5 is
        // written bare in CSV but padded in JSON.
        QTest::newRow("quote in text") << "'a\"b', 7, 5, NULL"
                                       << QByteArray("\"a\"\"b\";7;5;")
                                       << QByteArray("{\"txt\":\"a\\\"b\",\"n\":7,\"amount\":      5.00,\"d\":null}");
        // An empty string stays "" in both formats, while the NULL numbers become an empty CSV
        // field and JSON null.
        QTest::newRow("empty text") << "'', NULL, NULL, NULL" << QByteArray("\"\";;;")
                                    << QByteArray("{\"txt\":\"\",\"n\":null,\"amount\":null,\"d\":null}");
        // A NULL text gives the same "" in CSV as an empty one, but null in JSON, so only JSON
        // tells the two apart.
        QTest::newRow("null text") << "NULL, -3, 1234567.5, NULL" << QByteArray("\"\";-3;1234567,5;")
                                   << QByteArray("{\"txt\":null,\"n\":-3,\"amount\":1234567.50,\"d\":null}");
        // The semicolon stays inside the quoted CSV text and the non-ASCII letters pass through.
        // 123.456 is rounded to 123.46 only in JSON. The date-time keeps its time in CSV, but JSON
        // writes the date alone.
        QTest::newRow("date-time") << "'Žilina; č. 5', 0, 123.456, julianday('2024-02-03 14:30')"
                                   << QByteArray("\"Žilina; č. 5\";0;123,456;3.2.2024 14:30:00")
                                   << QByteArray("{\"txt\":\"Žilina; č. 5\",\"n\":0,\"amount\":    123.46,\"d\":\"2024-02-03\"}");
    }

    // Whole files: header, quoting, value forms, CR LF, no byte-order mark.
    void values()
    {
        QFETCH(QString, sqlValues);
        QFETCH(QByteArray, csv);
        QFETCH(QByteArray, json);
        SmallTable t(QStringLiteral("INSERT INTO t VALUES (%1);").arg(sqlValues));
        // The header lists the column names in table order. Every line, the last included, ends
        // with CR LF. Comparing whole files also rules out any bytes before the header.
        QCOMPARE(t.exportTo(QStringLiteral("out.csv")), "txt;n;amount;d\r\n" + csv + "\r\n");
        // For a single record the JSON is "[" followed at once by the object, then CR LF and "]".
        QCOMPARE(t.exportTo(QStringLiteral("out.json")), "[" + json + "\r\n]");
    }

    // Only a lowercase ".json" as the last suffix of the file name selects JSON. Every other row,
    // upper or mixed case included, falls back to CSV.
    void formatByExtension_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("json");
        QTest::newRow("data.json") << "data.json" << true;
        QTest::newRow("data.JSON") << "data.JSON" << false;
        QTest::newRow("data.Json") << "data.Json" << false;
        QTest::newRow("data.CSV") << "data.CSV" << false;
        QTest::newRow("no extension") << "data" << false;
        QTest::newRow("json not last") << "data.json.txt" << false;
        QTest::newRow("dotted folder") << "v1.json.d/data" << false;
    }

    void formatByExtension()
    {
        QFETCH(QString, name);
        QFETCH(bool, json);
        SmallTable t(QStringLiteral("INSERT INTO t VALUES ('x', 1, 2, NULL);"));
        QDir(t.db.dir.path()).mkpath(QStringLiteral("v1.json.d"));
        // JSON output starts with '['. The CSV header starts with the first column name.
        QCOMPARE(t.exportTo(name).startsWith('['), json);
    }

    void emptyList()
    {
        SmallTable t;
        // With no rows, CSV still writes its header line.
        QCOMPARE(t.exportTo(QStringLiteral("e.csv")), QByteArray("txt;n;amount;d\r\n"));
        // With no rows, JSON is just "[]", without the CR LF that follows each record.
        QCOMPARE(t.exportTo(QStringLiteral("e.json")), QByteArray("[]"));
    }

    // Backslashes and control characters used to make the whole file unreadable.
    void jsonReadsBack()
    {
        // The texts cover a backslash path, CR LF, a tab, the BEL control character and quotes.
        // Each must come back unchanged through Qt's JSON parser.
        const QStringList texts{QStringLiteral("C:\\Pošta\\nová"), QStringLiteral("riadok 1\r\nriadok 2"),
                                QStringLiteral("tab\there"), QStringLiteral("bell") + QChar(7) + QStringLiteral("\"x\""),
                                QStringLiteral("obyčajný text")};
        SmallTable t;
        for (const QString &s : texts) {
            // s is copied because QString::replace works in place and the loop variable is const.
            QString sql = s;
            // Single quotes are doubled so that each text is a valid SQL string literal.
            t.db.run(QStringLiteral("INSERT INTO t VALUES ('%1', 1, 2.5, julianday('2024-01-31'));").arg(sql.replace(QLatin1Char('\''), QStringLiteral("''"))));
        }
        t.query.Close();
        t.query.Open();
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(t.exportTo(QStringLiteral("r.json")), &error);
        // A default-constructed QJsonParseError holds the "no error" text. Comparing strings
        // rather than error codes prints the parser's message when the file is malformed.
        QCOMPARE(error.errorString(), QJsonParseError().errorString());
        const QJsonArray rows = doc.array();
        QCOMPARE(rows.size(), texts.size());
        for (int i = 0; i < texts.size(); ++i) {
            const QJsonObject o = rows[i].toObject();
            QCOMPARE(o.value(QStringLiteral("txt")).toString(), texts[i]);
            QCOMPARE(o.value(QStringLiteral("amount")).toDouble(), 2.5);
            // A julianday value in the DATETIME column is exported to JSON as a date-only string.
            QCOMPARE(o.value(QStringLiteral("d")).toString(), QStringLiteral("2024-01-31"));
        }
    }

    // The journal as the window lists it: every column in the table's order, on every engine.
    void journalColumns_data() { engineRows(); }

    // Each data row names a database engine. MariaDB is given the date as a string literal, the
    // other engines as a julianday() value.
    void journalColumns()
    {
        QFETCH(QString, engine);
        DataModuleFixture f;
        f.setEngine(engine);
        f.createDatabase(QStringLiteral(
            "INSERT INTO Kolvar (c_podatelne, c_posty, id_posty, typ_posty1, odosielatel, listy, hodnota, d_posty) "
            "VALUES (1, 240001, 'A-240001-', 'D', 'Mesto \"Žilina\"', 2, 99.9, %1);")
                             .arg(engine == QLatin1String("MariaDB") ? QStringLiteral("'2024-03-05'") : QStringLiteral("julianday('2024-03-05')")));
        // The data module owns the journal query QKolvar. It is reopened over every column so that
        // the export sees the full table.
        TDMR &dm = f.create();
        dm.QKolvar.setSQLText(QStringLiteral("select * from Kolvar"));
        dm.QKolvar.Open();
        const QString path = f.folder() + QStringLiteral("j.json");
        QueryExport::writeFile(dm.QKolvar, path);
        const QByteArray json = readAll(path);
        const QJsonObject row = QJsonDocument::fromJson(json).array().at(0).toObject();
        QCOMPARE(row.value(QStringLiteral("odosielatel")).toString(), QStringLiteral("Mesto \"Žilina\""));
        // The fragment checks that keys follow the table's column order, that unset columns are
        // written as null and that hodnota is padded to ten characters.
        QVERIFY2(json.contains("\"listy\":2,\"prilohy\":null,\"vs\":null,\"hodnota\":     99.90,"), json.constData());
        QVERIFY2(json.contains("\"d_posty\":\"2024-03-05\""), json.constData());

        QueryExport::writeFile(dm.QKolvar, f.folder() + QStringLiteral("j.csv"));
        // Splitting on LF alone leaves the CR at the end of the header, which the expected value
        // includes.
        const QByteArray header = readAll(f.folder() + QStringLiteral("j.csv")).split('\n').first();
        QCOMPARE(header, QByteArray("c_podatelne;c_posty;id_posty;d_posty;kto_zapis;typ_posty1;typ_posty3;znacka;odosielatel;"
                                    "adresat;vec;d_vystav;c_vystav;sposob_podania;listy;prilohy;vs;hodnota;mena;hodn_dom;"
                                    "poznamka;id_spisu;id_rodica;d_pridel;komu_pridel;d_vybav;kto_vybav;sposob_vybav;"
                                    "stav_posty;posledna_akcia;d_zmeny;kontrolny_kod\r"));
    }

    // The grid is left on the last record, its updates resumed; progress is told as rows go.
    void queryLeftOnLastRow()
    {
        SmallTable t;
        // With 1200 rows, progress is reported every 500 rows and once at the end: 500, 1000, then
        // 1200 of 1200.
        t.addRows(1200);
        // Starting away from the first row shows that the export moves the cursor itself and
        // leaves it on the last row.
        t.query.setRecNo(3);
        Recorder progress;
        QFile file(t.path(QStringLiteral("p.csv")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // write takes a file that is already open and an explicit format, so the file name plays
        // no part here.
        QueryExport::write(t.query, file, ExportFormat::Csv, progress.progress());
        QCOMPARE(t.query.RecNo(), 1200);
        QVERIFY(!t.query.ControlsDisabled());
        QCOMPARE(progress.calls, (QList<QPair<int, int>>{{500, 1200}, {1000, 1200}, {1200, 1200}}));
    }

    void fileCannotBeCreated()
    {
        // Two rows, with the cursor placed on the first so that the failure path can be checked
        // for leaving it there.
        SmallTable t(QStringLiteral("INSERT INTO t VALUES ('a', 1, 1, NULL); INSERT INTO t VALUES ('b', 2, 2, NULL);"));
        t.query.setRecNo(1);
        // The "missing" folder is never created, so the output file cannot be opened.
        const QString path = t.path(QStringLiteral("missing/out.csv"));
        try {
            QueryExport::writeFile(t.query, path);
            // Reached only if writeFile returned without throwing.
            QFAIL("no error");
        } catch (const EKolvarError &e) {
            // The message embeds the path, so only its fixed opening and its fixed fragment are
            // checked.
            QVERIFY2(e.message().startsWith(QStringLiteral("Súbor ")) && e.message().contains(QStringLiteral("sa nedá vytvoriť")),
                     qPrintable(e.message()));
        }
        // On this failure no file is left behind, the cursor stays where it was and the controls
        // are enabled again, unlike a successful export, which ends on the last row.
        QVERIFY(!QFile::exists(path));
        QCOMPARE(t.query.RecNo(), 1);
        QVERIFY(!t.query.ControlsDisabled());
    }

    // A disk that fills up: the error is raised and the grid works again.
    void writeFails()
    {
        // /dev/full lets a file be opened but makes writes fail with "no space left", so the test
        // runs only where that device exists.
        if (!QFile::exists(QStringLiteral("/dev/full")))
            QSKIP("no /dev/full here");
        SmallTable t;
        // Many rows are added so that RecNo() < 6000 can show the export stopped before reaching
        // the last record.
        t.addRows(6000);
        QVERIFY_THROWS_EXCEPTION(EKolvarError, QueryExport::writeFile(t.query, QStringLiteral("/dev/full")));
        QVERIFY(!t.query.ControlsDisabled());
        QVERIFY(t.query.RecNo() < 6000);
    }

    void commandRemembersFile()
    {
        SmallTable t(QStringLiteral("INSERT INTO t VALUES ('a', 1, 1, NULL);"));
        // The scope installs the scripted service for the rest of the test, and queued answers are
        // given out in order.
        widgets::ScriptedDialogService dialogs;
        widgets::DialogServiceScope scope(&dialogs);
        journal::ExportCommand command;
        const QString first = t.path(QStringLiteral("prvy.json"));
        dialogs.queueSaveFile(first);
        // The second dialog answers with an empty string, which stands for Cancel.
        dialogs.queueSaveFile(QString());
        // ExportToFile returns true when a file was written and false when the dialog was
        // cancelled.
        QVERIFY(command.ExportToFile(t.query));
        QVERIFY(!command.ExportToFile(t.query));
        QVERIFY(readAll(first).startsWith("[{\"txt\":\"a\""));

        const auto calls = dialogs.calls(widgets::ScriptedDialogService::CallKind::SaveFile);
        QCOMPARE(calls.size(), 2);
        QCOMPARE(calls[0].title, QStringLiteral("Uložiť registratúrne záznamy do súboru:"));
        QCOMPARE(calls[0].filter, QStringLiteral("Textový súbor (.csv) (*.CSV);;Textový súbor (.json) (*.JSON)"));
        // On first use the dialog proposes "export.csv".
        QCOMPARE(calls[0].value, QStringLiteral("export.csv"));
        // The second dialog is pre-filled with the file chosen last time.
        QCOMPARE(calls[1].value, first);
        // The cancelled dialog does not clear the remembered file name.
        QCOMPARE(command.fileName(), first);
        KOLVAR_VERIFY_SCRIPT(dialogs);
    }
};

KOLVAR_TEST_MAIN(TestExport)
#include "tst_export.moc"
