// Behaviour that depends on the database engine, on SQLite and on the MariaDB server
// (through ODBC) when the test script started one: one data row per engine.
#include "DataModuleFixture.h"

#include "data/JournalAudit.h"
#include "data/RecordCommands.h"
#include "util/Errors.h"

#include <QDeadlineTimer>
#include <QTest>
#include <QThread>
#include <thread>

using widgets::MsgResult;

namespace {

const QDateTime Now2024(QDate(2024, 3, 5), QTime(12, 30, 15));

struct Workstation {
    explicit Workstation(DataModuleFixture &f, const QString &user = QStringLiteral("novak"),
                         const platform::FormatSettings &formats = platform::FormatSettings::slovak())
    {
        TDMRSetup setup;
        setup.programFolder = f.folder();
        setup.iniFileName = QStringLiteral("kolvar.ini");
        setup.logonName = user;
        setup.commonAppDataFolder = f.dir.path();
        setup.formats = formats;
        dm = std::make_unique<TDMR>(setup);
        if (dm->ConnectionFailed)
            qFatal("the data module could not connect");
        dm->Now = [] { return Now2024; };
        dm->SetPodatelna(1);
        dm->QRPodatelne.Open();
        dm->QKolvar.Open();
    }
    db::Field &field(const char *name) const { return dm->QKolvar.FieldByName(QString::fromLatin1(name)); }
    std::unique_ptr<TDMR> dm;
};

// What the journal audit (control codes checked) reports, one finding a line.
QString auditFindings(TDMR &dm)
{
    audit::Options options;
    options.checkControlCodes = true;
    options.now = Now2024;
    QStringList findings;
    for (const audit::Finding &finding : audit::run(dm.DBR, options).findings)
        findings << finding.text();
    return findings.join(QLatin1Char('\n'));
}

}  // namespace

class TestEngines : public QObject {
    Q_OBJECT

    // A fresh database on the engine of the current data row and a data module on it.
    std::unique_ptr<DataModuleFixture> fixture(const QString &extraSql = QString())
    {
        QFETCH(QString, engine);
        auto f = std::make_unique<DataModuleFixture>();
        f->setEngine(engine);
        f->createDatabase(extraSql);
        f->writeIni(QStringLiteral("[Zaznamy]\nZmena=2\nKontrolnyKod=1\n[Prilohy]\nAdresar=Databaza\n"));
        return f;
    }

    static int count(TDMR &dm, const QString &sql) { return dm.QueryInt(sql); }

private slots:
    void initTestCase()
    {
        // Said once in the output, so a reader of the run knows what was covered.
        qInfo("Database engines tested: %s", qPrintable(testEngines().join(QStringLiteral(", "))));
    }

    void datesAreFoundBySqlDateLiterals_data() { engineRows(); }
    void datesAreFoundBySqlDateLiterals()
    {
        auto f = fixture();
        Workstation w(*f);
        w.dm->QKolvar.Append();
        w.field("d_vystav").setAsString(QStringLiteral("29.2.2024"));
        w.field("d_vybav").setAsString(QStringLiteral("4.3.2024"));
        w.dm->QKolvar.Post();
        TDMR &dm = *w.dm;
        QCOMPARE(count(dm, QStringLiteral("select count(*) from Kolvar where d_posty=") + dm.SQLDate(QDate(2024, 3, 5))), 1);
        QCOMPARE(count(dm, QStringLiteral("select count(*) from Kolvar where d_vystav=") + dm.SQLDateText(QStringLiteral("29.2.2024"))), 1);
        QCOMPARE(count(dm, QStringLiteral("select count(*) from Kolvar where d_vybav<") + dm.SQLDate(QDate(2024, 3, 4))), 0);
        QCOMPARE(count(dm, QStringLiteral("select count(*) from Kolvar where d_vybav<=") + dm.SQLDate(QDate(2024, 3, 4))), 1);
        // Read back with the time of the change to the second.
        dm.QKolvar.Close();
        dm.QKolvar.Open();
        QCOMPARE(w.field("d_zmeny").AsDateTime(), QDateTime(QDate(2024, 3, 5), QTime(12, 30, 15, 500)));
        QCOMPARE(w.field("d_vystav").AsString(), QStringLiteral("29.02.2024"));
    }

    // The copy command takes the values of a record through their text form: every value comes
    // back unchanged in the formats of the locale, and the copy is created with its creation
    // entry, so the audit finds nothing to report.
    void copyThroughTextKeepsValuesAndCreation_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QLocale>("locale");
        for (const QString &e : testEngines()) {
            for (const char *name : {"sk_SK", "en_US", "C"})
                QTest::newRow(qPrintable(e + QLatin1Char(' ') + QLatin1String(name))) << e << QLocale(QLatin1String(name));
        }
    }
    void copyThroughTextKeepsValuesAndCreation()
    {
        QFETCH(QLocale, locale);
        auto f = fixture();
        Workstation w(*f, QStringLiteral("novak"), platform::FormatSettings::fromLocale(locale));
        db::Query &q = w.dm->QKolvar;
        // Registered as the journal window does: reserved, then filled in.
        q.Append();
        w.field("typ_posty1").setAsString(QStringLiteral("D"));
        w.field("odosielatel").setAsString(QStringLiteral("-"));
        w.field("adresat").setAsString(QStringLiteral("-"));
        q.Post();
        q.Edit();
        w.field("odosielatel").setAsString(QStringLiteral("Mesto Nitra"));
        w.field("adresat").setAsString(QStringLiteral("Ekonomický odbor"));
        w.field("vec").setAsString(QStringLiteral("Žiadosť o súčinnosť"));
        w.field("d_vystav").setAsDateTime(QDateTime(QDate(2024, 2, 29), QTime(0, 0)));
        w.field("listy").setAsInteger(2);
        w.field("hodnota").setAsFloat(1234567.25);
        w.field("mena").setAsString(QStringLiteral("EUR"));
        w.field("d_pridel").setAsDateTime(QDateTime(QDate(2024, 3, 4), QTime(0, 0)));
        w.field("komu_pridel").setAsString(QStringLiteral("Ekonomický odbor"));
        w.field("poznamka").setAsString(QStringLiteral("pôvodná"));
        q.Post();
        const QString original = w.field("id_posty").AsString();

        // The copy command (every field from the sixth on, as text, into a new row), reserved,
        // then confirmed in its dialog unchanged.
        QStringList texts;
        QVariantList values;
        for (int i = 5; i < q.FieldCount(); ++i) {
            texts << q.Fields(i).AsString();
            values << q.Fields(i).Value();
        }
        RecordCommands records(*w.dm);
        QVERIFY(records.appendCopy());
        QVERIFY(records.reserveNew());
        QVERIFY(w.dm->PostZaznam().written);
        records.finishNew(true);
        const QString copy = w.field("id_posty").AsString();
        QVERIFY(copy != original);

        // Read back from the database.
        q.Close();
        q.Open();
        QVERIFY(q.Locate(QStringLiteral("id_posty"), {copy}));
        for (int i = 5; i < q.FieldCount(); ++i) {
            const QString name = q.Fields(i).FieldName();
            if (name == QLatin1String("d_zmeny") || name == QLatin1String("kontrolny_kod"))
                continue;  // the rules set them at every post
            QVERIFY2(db::sameValue(q.Fields(i).Value(), values[i - 5]), qPrintable(QStringLiteral("%1: \"%2\" became \"%3\"").arg(name, texts[i - 5], q.Fields(i).AsString())));
        }
        // The copy of a record in no dossier and no chain is in none either: the quick filter
        // "Nezaradené" asks for "ID_SPISU IS NULL".
        QVERIFY(w.field("id_spisu").IsNull());
        QVERIFY(w.field("id_rodica").IsNull());
        // Created and assigned, as the original; nothing else changed.
        QCOMPARE(count(*w.dm, QStringLiteral("select count(*) from KolvarZmeny where akcia=0 and id_posty='%1'").arg(copy)), 1);
        QCOMPARE(count(*w.dm, QStringLiteral("select count(*) from KolvarZmeny where id_posty='%1'").arg(copy)), 2);
        const QString findings = auditFindings(*w.dm);
        QVERIFY2(findings.isEmpty(), qPrintable(findings));
    }

    // Every text column has its declared length on both engines; a longer text is refused
    // before the database sees it, a text as long as the column is kept whole.
    void textsFitTheirColumns_data() { engineRows(); }
    void textsFitTheirColumns()
    {
        auto f = fixture();
        Workstation w(*f);
        QCOMPARE(w.field("odosielatel").Size, 100);
        QCOMPARE(w.field("mena").Size, 3);
        QCOMPARE(w.field("poznamka").Size, 250);
        QCOMPARE(w.field("hodnota").Size, 0);
        const QString full(100, QChar(0x17E));  // "ž": two bytes in UTF-8, one character
        w.dm->QKolvar.Append();
        w.field("odosielatel").setAsString(full + QLatin1Char('x'));
        try {
            w.dm->QKolvar.Post();
            QFAIL("a text longer than its column was posted");
        } catch (const EDatabaseError &e) {
            QCOMPARE(e.message(), QStringLiteral("Pole \"odosielatel\" pojme najviac 100 znakov, zadaný text má 101."));
        }
        QCOMPARE(count(*w.dm, QStringLiteral("select count(*) from Kolvar")), 0);
        QVERIFY(!w.dm->QKolvarZmeny.Active() || !w.dm->QKolvarZmeny.UpdatesPending());
        w.field("odosielatel").setAsString(full);
        w.dm->QKolvar.Post();
        w.dm->QKolvar.Close();
        w.dm->QKolvar.Open();
        QCOMPARE(w.field("odosielatel").AsString(), full);
    }

    // A dossier's transfer moves its records to the new number and seals them anew (the number is
    // sealed with them): the audit finds them intact.
    void transferredDossierRecordsStaySealed_data() { engineRows(); }
    void transferredDossierRecordsStaySealed()
    {
        auto f = fixture();
        Workstation w(*f);
        // Registered as the program does: reserved, then filled in.
        for (int i = 0; i < 2; ++i) {
            w.dm->QKolvar.Append();
            w.field("odosielatel").setAsString(QStringLiteral("-"));
            w.field("adresat").setAsString(QStringLiteral("-"));
            w.field("id_spisu").setAsString(QStringLiteral("A-240001-"));
            w.dm->QKolvar.Post();
            w.dm->QKolvar.Edit();
            w.field("odosielatel").setAsString(QStringLiteral("Mesto"));
            w.field("adresat").setAsString(QStringLiteral("Úrad"));
            w.dm->QKolvar.Post();
        }
        w.dm->DBR.execute(QStringLiteral("INSERT INTO RSpisy (c_podatelne, id_spisu, kto_zapis, stav_spisu) "
                                         "VALUES (1, 'A-240001-', 'novak', 0)"));
        w.dm->Unlock();
        db::Query &d = w.dm->QRSpisy;
        d.ParamByName(QStringLiteral("c_podatelne")).setAsInteger(1);
        d.ParamByName(QStringLiteral("kto_zapis")).setAsString(QStringLiteral("novak"));
        d.Open();
        d.Edit();
        d.FieldByName(QStringLiteral("id_spisu_povodne")).setAsString(QStringLiteral("A-240001-"));
        d.FieldByName(QStringLiteral("id_spisu")).setAsString(QStringLiteral("A-240009-"));
        QVERIFY(w.dm->postDossier(QStringLiteral("A-240001-")));
        QCOMPARE(count(*w.dm, QStringLiteral("select count(*) from Kolvar where id_spisu='A-240009-'")), 2);
        const QString findings = auditFindings(*w.dm);
        QVERIFY2(findings.isEmpty(), qPrintable(findings));
    }

    void rowLimit_data() { engineRows(); }
    void rowLimit()
    {
        auto f = fixture();
        Workstation w(*f);
        for (const char *sender : {"Mesto", "Obec", "Kraj", "Obec"}) {
            w.dm->QKolvar.Append();
            w.field("odosielatel").setAsString(QString::fromUtf8(sender));
            w.dm->QKolvar.Post();
        }
        db::Query q(&w.dm->DBR);
        q.setSQLText(w.dm->LimitSQL(QStringLiteral("select distinct odosielatel from Kolvar where odosielatel like 'O%' or odosielatel like 'M%'"), 1));
        q.Open();
        QCOMPARE(q.RecordCount(), 1);
        q.Close();
        q.setSQLText(w.dm->LimitSQL(QStringLiteral("select distinct odosielatel from Kolvar"), 10));
        q.Open();
        QCOMPARE(q.RecordCount(), 3);
    }

    // The journal comes in record order (office, date, number) unless sorted; sorting reads the
    // rows again through ORDER BY, either way round, staying on the record, while the statement's
    // text stays what the commands appended their conditions to.
    void journalOrderAndSorting_data() { engineRows(); }
    void journalOrderAndSorting()
    {
        QFETCH(QString, engine);
        DataModuleFixture probe;
        probe.setEngine(engine);
        auto day = [&probe](int d) { return probe.sqlDay(QStringLiteral("2024-03-%1").arg(d, 2, 10, QLatin1Char('0'))); };
        const QString rows = QStringLiteral(
            "INSERT INTO Kolvar (c_podatelne, c_posty, id_posty, d_posty, typ_posty1, typ_posty3, odosielatel) VALUES "
            "(2, 240001, 'B-240001-', %1, 'D', 'D', 'Alfa'), (1, 240003, 'A-240003-', %2, 'D', '', 'Beta'), "
            "(1, 240001, 'A-240001-', %3, 'D', 'D', 'Gama'), (1, 240002, 'A-240002-', %3, 'O', 'D', 'Alfa'), "
            "(1, 240004, 'A-240004-', %4, 'I', '', 'Delta');\n")
                                 .arg(day(1), day(2), day(4), day(3));
        auto f = fixture(rows);
        Workstation w(*f);
        db::Query &q = w.dm->QKolvar;
        auto ids = [&q] {
            QStringList out;
            for (int row = 0; row < q.RecordCount(); ++row)
                out << q.valueAt(row, q.FieldByName(QStringLiteral("id_posty")).Index()).toString();
            return out;
        };
        const QString text = QStringLiteral("select *\r\nfrom Kolvar\r\nwhere c_podatelne in (1,2) ");
        q.Close();
        SetSQL(q, text);
        q.Open();
        QCOMPARE(ids(), (QStringList{"A-240003-", "A-240004-", "A-240001-", "A-240002-", "B-240001-"}));
        QVERIFY(q.Locate(QStringLiteral("id_posty"), {QStringLiteral("A-240004-")}));
        q.setSort(QStringLiteral("odosielatel"), false);
        // Equal senders keep the record order.
        QCOMPARE(ids(), (QStringList{"A-240002-", "B-240001-", "A-240003-", "A-240004-", "A-240001-"}));
        QCOMPARE(q.FieldByName(QStringLiteral("id_posty")).AsString(), QStringLiteral("A-240004-"));
        q.setSort(QStringLiteral("odosielatel"), true);
        QCOMPARE(ids(), (QStringList{"A-240001-", "A-240004-", "A-240003-", "A-240002-", "B-240001-"}));
        // A quick filter's condition goes to the end of the text; the sort stays.
        q.Close();
        SetSQL(q, GetSQL(q) + QStringLiteral(" and TYP_POSTY3='D'"));
        q.Open();
        QCOMPARE(ids(), (QStringList{"A-240001-", "A-240002-", "B-240001-"}));
        QCOMPARE(GetSQL(q), text + QStringLiteral(" and TYP_POSTY3='D'"));
        // A statement with its own order keeps it.
        q.setSort(QString(), false);
        q.Close();
        SetSQL(q, QStringLiteral("select * from Kolvar order by c_posty desc, c_podatelne"));
        q.Open();
        QCOMPARE(ids(), (QStringList{"A-240004-", "A-240003-", "A-240002-", "A-240001-", "B-240001-"}));
        // Only a plain column name sorts.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, q.setSort(QStringLiteral("odosielatel; delete from Kolvar"), false));
        QCOMPARE(q.RecordCount(), 5);
    }

    void selectEndsWhenTheReaderStops_data() { engineRows(); }
    void selectEndsWhenTheReaderStops()
    {
        // Takes two rows, then wants no more.
        struct TwoRows final : db::ResultSink {
            void columns(const std::vector<db::ColumnInfo> &) override {}
            db::RowBuilder &rowBuilder() override { return builder; }
            void rowDone() override { ++rows; }
            bool stopped() const override { return rows >= 2; }
            db::RowBuilder builder;
            int rows = 0;
        };
        auto f = fixture();
        auto c = f->connect();
        TwoRows sink;
        c->select(QStringLiteral("SELECT nazov FROM RUtvary"), {}, sink);
        QCOMPARE(sink.rows, 2);
        // The statement left unread does not hold the connection up.
        QVERIFY(scalar(*c, QStringLiteral("SELECT COUNT(*) FROM RUtvary")).toInt() > 2);
        c->execute(QStringLiteral("DELETE FROM RUtvary"));
        c->SQLTransaction().Commit();
        QCOMPARE(scalar(*c, QStringLiteral("SELECT COUNT(*) FROM RUtvary")).toInt(), 0);
    }

    void numbering_data() { engineRows(); }
    void numbering()
    {
        auto f = fixture(QStringLiteral("INSERT INTO Kolvar (c_podatelne, c_posty, id_posty) VALUES (1, 240016, 'A-240016-');"
                                        "INSERT INTO Kolvar (c_podatelne, c_posty, id_posty) VALUES (1, 239999, 'A-239999-');"
                                        "INSERT INTO Kolvar (c_podatelne, c_posty, id_posty) VALUES (2, 240050, 'B-240050-');"));
        Workstation w(*f);
        QCOMPARE(w.dm->NextCPosty(1), 240017);
        QCOMPARE(w.dm->NextCPosty(2), 240051);
        QCOMPARE(w.dm->NextCPosty(3), 240001);
        w.dm->QKolvar.Append();
        QCOMPARE(w.field("id_posty").AsString(), QStringLiteral("A-240017-"));
    }

    void changeLogAndControlCode_data() { engineRows(); }
    void changeLogAndControlCode()
    {
        auto f = fixture();
        Workstation w(*f);
        TDMR &dm = *w.dm;
        dm.QKolvar.Append();
        w.field("typ_posty1").setAsString(QStringLiteral("D"));
        w.field("odosielatel").setAsString(QStringLiteral("-"));
        w.field("adresat").setAsString(QStringLiteral("-"));
        dm.QKolvar.Post();
        const QString id = w.field("id_posty").AsString();
        dm.QKolvar.Edit();
        w.field("odosielatel").setAsString(QStringLiteral("Ústredie práce, sociálnych vecí"));
        w.field("adresat").setAsString(QStringLiteral("Odbor sociálnych vecí"));
        w.field("komu_pridel").setAsString(QStringLiteral("Odbor sociálnych vecí"));
        w.field("hodnota").setAsFloat(1234.56);
        w.field("vec").setAsString(QStringLiteral("Žiadosť o 'príspevok' "));
        dm.QKolvar.Post();
        QCOMPARE(count(dm, QStringLiteral("select count(*) from KolvarZmeny where id_posty='%1' and akcia=0").arg(id)), 1);
        QCOMPARE(count(dm, QStringLiteral("select count(*) from KolvarZmeny where id_posty='%1' and akcia=2").arg(id)), 1);
        QCOMPARE(count(dm, QStringLiteral("select count(*) from KolvarZmeny where id_posty='%1'").arg(id)), 2);

        // Another workstation reads the record back: the seal holds.
        Workstation other(*f, QStringLiteral("kovacova"));
        QVERIFY(other.dm->QKolvar.Locate(QStringLiteral("id_posty"), {id}));
        QVERIFY(other.dm->KontrolnyKodOK());
        other.dm->QKolvarZmeny.Open();
        QCOMPARE(other.dm->QKolvarZmeny.RecordCount(), 2);
        QCOMPARE(other.dm->QKolvarZmeny.FieldByName(QStringLiteral("nazov")).AsString(), QStringLiteral("Zaevidovanie"));

        // A change made outside the program is detected.
        auto outside = f->connect();
        outside->execute(QStringLiteral("UPDATE Kolvar SET hodnota=1234.57 WHERE id_posty=?"), {id});
        outside->SQLTransaction().Commit();
        other.dm->QKolvar.Close();
        other.dm->QKolvar.Open();
        QVERIFY(other.dm->QKolvar.Locate(QStringLiteral("id_posty"), {id}));
        QVERIFY(!other.dm->KontrolnyKodOK());
    }

    void textRoundTrip_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("text");
        const QStringList texts = {QStringLiteral("Žiadosť o predĺženie lehoty"), QStringLiteral("ĽŠČŤŽÝÁÍÉ ľščťžýáíéúäôňŕĺ"),
                                   QStringLiteral("O'Brien's 'office'"), QStringLiteral("trailing blank "),
                                   QStringLiteral("a"),
                                   // A driver once reported this one's length short and it came back cut.
                                   QStringLiteral("Ústredie práce, sociálnych vecí")};
        for (const QString &e : testEngines()) {
            for (const QString &t : texts)
                QTest::newRow(qPrintable(e + QStringLiteral(": ") + t)) << e << t;
        }
    }
    void textRoundTrip()
    {
        QFETCH(QString, text);
        auto f = fixture();
        Workstation w(*f);
        w.dm->QKolvar.Append();
        w.field("vec").setAsString(text);
        w.dm->QKolvar.Post();
        db::Query q(&w.dm->DBR);
        // A bound text finds the row by equality, and what is stored is exactly the text.
        q.setSQLText(QStringLiteral("select vec, hex(vec) as bajty from Kolvar where vec=:vec"));
        q.ParamByName(QStringLiteral("vec")).setAsString(text);
        q.Open();
        QCOMPARE(q.RecordCount(), 1);
        QCOMPARE(q.FieldByName(QStringLiteral("vec")).AsString(), text);
        QCOMPARE(q.FieldByName(QStringLiteral("bajty")).AsString().toUpper(), QString::fromLatin1(text.toUtf8().toHex().toUpper()));
    }

    // MariaDB takes a backslash in a literal as an escape: a name ending its literal early must
    // not widen the offices offered.
    void officesOfferedToAnyName_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("user");
        const QStringList names = {QStringLiteral("\\') or 1=1) -- "), QStringLiteral("a\\'; DELETE FROM RUzivatelia; #"),
                                   QStringLiteral("o'brien\\"), QStringLiteral("\\\\'")};
        for (const QString &e : testEngines()) {
            for (const QString &n : names)
                QTest::newRow(qPrintable(e + QStringLiteral(": ") + n)) << e << n;
        }
    }
    void officesOfferedToAnyName()
    {
        QFETCH(QString, user);
        auto f = fixture();
        {
            // Bound, so the set-up does not depend on the quoting under test.
            auto c = f->connect();
            const QString insert = QStringLiteral("INSERT INTO RUzivatelia (c_podatelne, user_name, opravnenie, utvar) VALUES (?, ?, ?, '')");
            c->execute(insert, {1, user, 0});
            c->execute(insert, {2, user, 2});
            c->SQLTransaction().Commit();
        }
        Workstation w(*f, user);
        const int users = count(*w.dm, QStringLiteral("select count(*) from RUzivatelia"));
        db::Query q(&w.dm->DBR);
        q.setSQL(w.dm->offeredOfficesSQL());
        q.Open();
        QList<int> offices;
        for (q.First(); !q.Eof(); q.Next())
            offices << int(q.FieldByName(QStringLiteral("c_podatelne")).AsInteger());
        QCOMPARE(offices, QList<int>{2});
        QCOMPARE(count(*w.dm, QStringLiteral("select count(*) from RUzivatelia")), users);
    }

    // A typed text matches itself only, wildcards and quotes included.
    void likePatternsMatchTheTypedText_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("prefixMatches");
        QTest::addColumn<int>("containsMatches");
        const struct {
            const char *typed;
            int prefix, contains;
        } cases[] = {{"50%", 1, 1}, {"a_c", 1, 2}, {"O'B", 1, 1}, {"x\\y", 1, 1}, {"[ab]", 0, 1}, {"!", 0, 1}, {"", 6, 6}};
        for (const QString &e : testEngines()) {
            for (const auto &c : cases)
                QTest::newRow(qPrintable(e + QStringLiteral(": ") + QString::fromUtf8(c.typed)))
                    << e << QString::fromUtf8(c.typed) << c.prefix << c.contains;
        }
    }
    void likePatternsMatchTheTypedText()
    {
        QFETCH(QString, typed);
        QFETCH(int, prefixMatches);
        QFETCH(int, containsMatches);
        auto f = fixture();
        Workstation w(*f);
        for (const char *sender : {"50% zľava", "500 zľava", "a_c s.r.o.", "abc a_c", "O'Brien", "x\\y[ab]!"}) {
            w.dm->QKolvar.Append();
            w.field("odosielatel").setAsString(QString::fromUtf8(sender));
            w.dm->QKolvar.Post();
        }
        const db::SqlDialect &d = w.dm->Dialect();
        const QString base = QStringLiteral("select count(*) from Kolvar where ");
        QCOMPARE(count(*w.dm, base + d.likePrefix(QStringLiteral("odosielatel"), typed)), prefixMatches);
        QCOMPARE(count(*w.dm, base + d.likeContains(QStringLiteral("odosielatel"), typed)), containsMatches);
    }

    void boundTextCarriesNoTrailingNul_data() { engineRows(); }
    void boundTextCarriesNoTrailingNul()
    {
        auto f = fixture();
        Workstation w(*f);
        db::Query q(&w.dm->DBR);
        q.setSQLText(QStringLiteral("select hex(:a) as h"));
        q.ParamByName(QStringLiteral("a")).setAsString(QStringLiteral("a"));
        q.Open();
        QCOMPARE(q.Fields(0).AsString().toUpper(), QStringLiteral("61"));
    }

    void blobs_data() { engineRows(); }
    void blobs()
    {
        auto f = fixture();
        Workstation w(*f);
        QByteArray bytes(70000, '\0');
        for (int i = 0; i < bytes.size(); ++i)
            bytes[i] = char(i * 7 % 256);
        const QString source = f->dir.filePath(QStringLiteral("príloha.pdf"));
        {
            QFile file(source);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }
        TDMR &dm = *w.dm;
        dm.QKolvar.Append();
        dm.QKolvarPrilohy.Open();
        dm.QKolvarPrilohy.Append();
        dm.QKolvarPrilohy.FieldByName(QStringLiteral("nazov")).setAsString(QStringLiteral("príloha.pdf"));
        dm.QKolvarPrilohy.FieldByName(QStringLiteral("data")).LoadFromFile(source);
        dm.QKolvarPrilohy.Post();
        dm.QKolvar.Post();
        dm.QKolvarPrilohy.Close();
        dm.QKolvarPrilohy.Open();
        QCOMPARE(dm.QKolvarPrilohy.RecordCount(), 1);
        const QString copy = f->dir.filePath(QStringLiteral("kópia.pdf"));
        dm.QKolvarPrilohy.FieldByName(QStringLiteral("data")).SaveToFile(copy);
        QFile file(copy);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), bytes);
        // A row the database numbered can be changed and deleted at once.
        dm.QKolvarPrilohy.Edit();
        dm.QKolvarPrilohy.FieldByName(QStringLiteral("poznamka")).setAsString(QStringLiteral("podpísaná"));
        dm.QKolvarPrilohy.Post();
        QVERIFY(dm.QKolvarPrilohy.ApplyUpdates());
        QCOMPARE(count(dm, QStringLiteral("select count(*) from KolvarPrilohy where poznamka='podpísaná'")), 1);
    }

    // The server's rows are read a block at a time: every row and cell of a result spanning
    // several blocks comes back as written, texts that fill their column with four-byte letters
    // included, and nulls stay in their own rows.
    void largeResultComesBackWhole_data() { engineRows(); }
    void largeResultComesBackWhole()
    {
        QFETCH(QString, engine);
        const bool server = engine == QLatin1String("MariaDB");
        auto f = fixture(QStringLiteral("CREATE TABLE Blok (id INTEGER NOT NULL PRIMARY KEY, t VARCHAR(4), n INTEGER, "
                                        "x DOUBLE, d %1)")
                             .arg(server ? QStringLiteral("DATETIME(3)") : QStringLiteral("DATETIME")));
        const QStringList texts = {QStringLiteral("žšťľ"), QString::fromUtf8("\xF0\x9F\x98\x80\xF0\x9D\x84\x9E" "ab"),
                                   QStringLiteral("a"), QString(), QStringLiteral("t\t\\ ")};
        const int rows = 2500;
        auto valuesOf = [&](int i) {
            return std::vector<QVariant>{
                i, i % 7 == 0 ? QVariant() : QVariant(texts[i % texts.size()]),
                i % 5 == 0 ? QVariant() : QVariant(i % 2 ? -i * 100003 : i * 100003),
                i % 3 == 0 ? QVariant() : QVariant(i / 8.0),
                i % 11 == 0 ? QVariant() : QVariant(QDateTime(QDate(2024, 1, 1).addDays(i), QTime(i % 24, i % 60, i % 59, i % 1000)))};
        };
        auto c = f->connect();
        c->SQLTransaction().StartTransaction();
        for (int i = 0; i < rows; ++i)
            c->execute(QStringLiteral("INSERT INTO Blok VALUES (?, ?, ?, ?, ?)"), valuesOf(i));
        c->SQLTransaction().Commit();

        db::Query q(c.get());
        q.setSQLText(QStringLiteral("select id, t, n, x, d from Blok order by id"));
        q.Open();
        QCOMPARE(q.RecordCount(), rows);
        int i = 0;
        for (q.First(); !q.Eof(); q.Next(), ++i) {
            const std::vector<QVariant> expected = valuesOf(i);
            QCOMPARE(q.Fields(0).AsInteger(), i);
            for (int col = 1; col < 5; ++col)
                QVERIFY2(q.Fields(col).IsNull() == expected[std::size_t(col)].isNull(), qPrintable(QStringLiteral("row %1 column %2").arg(i).arg(col)));
            if (!expected[1].isNull())
                QCOMPARE(q.Fields(1).AsString(), expected[1].toString());
            if (!expected[2].isNull())
                QCOMPARE(q.Fields(2).AsInteger(), expected[2].toLongLong());
            if (!expected[3].isNull())
                QCOMPARE(q.Fields(3).AsFloat(), expected[3].toDouble());
            if (!expected[4].isNull())
                QCOMPARE(q.Fields(4).AsDateTime(), expected[4].toDateTime());
        }
        QCOMPARE(i, rows);
    }

    // The window learns whether its record reached the database; the refusal is shown after
    // the rollback and the commit, so another workstation is not held up by the open box.
    void postTellsWhetherTheRecordWasWritten_data() { engineRows(); }
    void postTellsWhetherTheRecordWasWritten()
    {
        auto f = fixture();
        Workstation w(*f);
        TDMR &dm = *w.dm;
        auto other = f->connect();
        dm.QKolvar.Append();
        const QString id = w.field("id_posty").AsString();
        other->execute(QStringLiteral("INSERT INTO Kolvar (c_podatelne, c_posty, id_posty) VALUES (1, ?, ?)"),
                       {w.field("c_posty").AsInteger(), id});
        other->SQLTransaction().Commit();
        w.field("komu_pridel").setAsString(QStringLiteral("Ekonomický odbor"));

        bool otherWrote = false;
        f->dialogs.whileShown = [&](const widgets::ScriptedDialogService::Call &) {
            other->execute(QStringLiteral("UPDATE Kolvar SET vec='druhá stanica' WHERE id_posty=?"), {id});
            other->SQLTransaction().Commit();
            otherWrote = true;
        };
        f->dialogs.queueMessage(MsgResult::Ok);
        const TPostOutcome refused = dm.PostZaznam();
        f->dialogs.whileShown = nullptr;
        QVERIFY(otherWrote);
        QVERIFY(!refused.written);
        QVERIFY(refused.duplicate);
        QVERIFY(!refused.reason.isEmpty());
        QCOMPARE(f->dialogs.calls().size(), 1);
        QCOMPARE(dm.QKolvar.ChangeCount(), 1);
        QCOMPARE(dm.QKolvarZmeny.ChangeCount(), 1);

        dm.RenumberNewRecord();
        QCOMPARE(dm.QKolvar.ChangeCount(), 0);
        dm.QKolvar.Edit();
        w.field("vec").setAsString(QStringLiteral("Žiadosť"));
        const TPostOutcome written = dm.PostZaznam();
        QVERIFY(written.written);
        QVERIFY(!written.duplicate);
        QCOMPARE(count(dm, QStringLiteral("select count(*) from Kolvar where vec='Žiadosť'")), 1);
        KOLVAR_VERIFY_SCRIPT(f->dialogs);
    }

    void duplicateMessages_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<bool>("dossier");
        for (const QString &e : testEngines()) {
            QTest::newRow(qPrintable(e + QStringLiteral(": record"))) << e << false;
            QTest::newRow(qPrintable(e + QStringLiteral(": dossier"))) << e << true;
        }
    }
    void duplicateMessages()
    {
        QFETCH(bool, dossier);
        auto f = fixture(QStringLiteral("INSERT INTO Kolvar (c_podatelne, c_posty, id_posty) VALUES (9, 1, 'A-240001-');"
                                        "INSERT INTO RSpisy (c_podatelne, id_spisu) VALUES (1, 'A-240001-');"));
        Workstation w(*f);
        f->dialogs.queueMessage(MsgResult::Ok);
        if (dossier) {
            w.dm->QRSpisy.Open();
            w.dm->QRSpisy.Append();
            w.dm->QRSpisy.FieldByName(QStringLiteral("c_podatelne")).setAsInteger(1);
            w.dm->QRSpisy.FieldByName(QStringLiteral("id_spisu")).setAsString(QStringLiteral("A-240001-"));
            w.dm->QRSpisy.Post();
        } else {
            w.dm->QKolvar.Append();  // office 1 has no record this year: the taken number A-240001-
            w.dm->QKolvar.Post();
        }
        KOLVAR_VERIFY_SCRIPT(f->dialogs);
        const auto call = f->dialogs.calls().last();
        QCOMPARE(call.text, dossier ? QStringLiteral("Spis s rovnakým číslom už existuje!")
                                    : QStringLiteral("Registratúrny záznam s rovnakým číslom už existuje!"));
        QCOMPARE(call.title, dossier ? QStringLiteral("Duplicitný spis") : QStringLiteral("Duplicitný registratúrny záznam"));
    }

    void twoWorkstationsAtOnce_data() { engineRows(); }
    void twoWorkstationsAtOnce()
    {
        auto f = fixture();
        Workstation first(*f, QStringLiteral("novak"));
        Workstation second(*f, QStringLiteral("kovacova"));
        // Both start a record of office 1 at the same moment and compute the same number.
        for (Workstation *w : {&first, &second}) {
            w->dm->QKolvar.Append();
            w->field("typ_posty1").setAsString(QStringLiteral("D"));
            w->field("odosielatel").setAsString(QStringLiteral("Odosielateľ ") + w->dm->Uzivatel.Meno);
            w->field("adresat").setAsString(QStringLiteral("Sekretariát primátora"));
            w->field("komu_pridel").setAsString(QStringLiteral("Ekonomický odbor"));
            w->dm->QKolvarPrilohy.Open();
            w->dm->QKolvarPrilohy.Append();
            w->dm->QKolvarPrilohy.FieldByName(QStringLiteral("nazov")).setAsString(w->dm->Uzivatel.Meno + QStringLiteral(".pdf"));
            w->dm->QKolvarPrilohy.FieldByName(QStringLiteral("subor")).setAsString(w->dm->Uzivatel.Meno + QStringLiteral(".pdf"));
            w->dm->QKolvarPrilohy.Post();
        }
        QCOMPARE(first.field("id_posty").AsString(), second.field("id_posty").AsString());
        first.dm->QKolvar.Post();
        f->dialogs.queueMessage(MsgResult::Ok);
        second.dm->QKolvar.Post();
        QCOMPARE(f->dialogs.calls().last().text, QStringLiteral("Registratúrny záznam s rovnakým číslom už existuje!"));

        TDMR &dm = *first.dm;
        // Nothing of the refused record was written.
        QCOMPARE(count(dm, QStringLiteral("select count(*) from Kolvar")), 1);
        // Stored at once with its sender (no reservation): only the assignment is logged.
        QCOMPARE(count(dm, QStringLiteral("select count(*) from KolvarZmeny")), 1);
        QCOMPARE(count(dm, QStringLiteral("select count(*) from KolvarPrilohy")), 1);
        QCOMPARE(count(dm, QStringLiteral("select count(*) from Kolvar where kto_zapis='kovacova'")), 0);

        // Given a fresh number, it goes in whole: its row, its log row and its attachment.
        second.dm->RenumberNewRecord();
        QCOMPARE(second.field("id_posty").AsString(), QStringLiteral("A-240002-"));
        QCOMPARE(count(dm, QStringLiteral("select count(*) from Kolvar")), 2);
        QCOMPARE(count(dm, QStringLiteral("select count(*) from KolvarZmeny where id_posty='A-240002-' and akcia=2")), 1);
        QCOMPARE(count(dm, QStringLiteral("select count(*) from KolvarZmeny")), 2);
        QCOMPARE(count(dm, QStringLiteral("select count(*) from KolvarPrilohy where id_posty='A-240002-' and nazov='kovacova.pdf'")), 1);
        QCOMPARE(count(dm, QStringLiteral("select count(*) from KolvarPrilohy")), 2);
        QCOMPARE(second.dm->QKolvar.ChangeCount() + second.dm->QKolvarZmeny.ChangeCount() + second.dm->QKolvarPrilohy.ChangeCount(), 0);
        QVERIFY(second.dm->KontrolnyKodOK());
    }

    // Two clerks of one office start a new record at the same moment, and the second one's
    // reservation comes while the first one's is between reading the highest number and
    // committing its row. On a server the second waits for the first one's lock and then reads
    // the number after it; on SQLite the second stores first and the first is renumbered. Both
    // end with consecutive numbers and nothing is said to either clerk.
    void reservationsAtOnceGetConsecutiveNumbers_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<bool>("openSnapshot");  // the second read the journal in a transaction still open
        for (const QString &e : testEngines())
            QTest::newRow(qPrintable(e)) << e << false;
        if (testEngines().contains(QStringLiteral("MariaDB")))
            QTest::newRow("MariaDB: the second one's transaction still open") << QStringLiteral("MariaDB") << true;
    }
    void reservationsAtOnceGetConsecutiveNumbers()
    {
        QFETCH(bool, openSnapshot);
        auto f = fixture();
        Workstation first(*f, QStringLiteral("novak"));
        Workstation second(*f, QStringLiteral("kovacova"));
        RecordCommands firstRecords(*first.dm), secondRecords(*second.dm);
        firstRecords.appendNew(QStringLiteral("D"));
        secondRecords.appendNew(QStringLiteral("D"));
        QCOMPARE(second.field("id_posty").AsString(), first.field("id_posty").AsString());
        if (openSnapshot) {
            // Under REPEATABLE READ what this transaction reads stays as it was now.
            second.dm->DBR.beginIfNeeded();
            QCOMPARE(scalar(second.dm->DBR, QStringLiteral("select count(*) from Kolvar")).toInt(), 0);
        }

        // The second reservation runs on a thread of its own while the first one's row is about to
        // be written, and the first goes on once the second waits for the lock (or, on SQLite, is done).
        auto watcher = f->connect();
        bool secondReserved = false;
        QString secondError;
        std::thread secondThread;
        bool secondStarted = false, secondWaited = false;
        auto rules = first.dm->QKolvar.BeforePost;
        first.dm->QKolvar.BeforePost = [&](db::Query &q) {
            rules(q);
            if (std::exchange(secondStarted, true))
                return;
            secondThread = std::thread([&] {
                try {
                    secondReserved = secondRecords.reserveNew();
                } catch (const std::exception &e) {
                    secondError = QString::fromLocal8Bit(e.what());
                }
            });
            if (!f->onServer()) {
                secondThread.join();
                return;
            }
            const QDeadlineTimer deadline(5000);
            while (!secondWaited && !deadline.hasExpired()) {
                secondWaited = scalar(*watcher, QStringLiteral("select count(*) from information_schema.processlist "
                                                               "where info like 'SELECT GET_LOCK(%'")).toInt() > 0;
                QThread::msleep(20);
            }
        };
        QVERIFY(firstRecords.reserveNew());
        first.dm->QKolvar.BeforePost = rules;
        if (secondThread.joinable())
            secondThread.join();
        QVERIFY2(secondError.isEmpty(), qPrintable(secondError));
        QVERIFY(secondReserved);

        const QStringList numbers{first.field("id_posty").AsString(), second.field("id_posty").AsString()};
        QCOMPARE(count(*first.dm, QStringLiteral("select count(*) from Kolvar where id_posty in ('A-240001-', 'A-240002-')")), 2);
        QVERIFY2(f->dialogs.calls().isEmpty(), qPrintable(f->dialogs.calls().isEmpty() ? QString() : f->dialogs.calls().last().text));
        if (f->onServer()) {
            // One after the other: the second read the number after the first one's, no duplicate.
            QVERIFY(secondWaited);
            QCOMPARE(numbers, (QStringList{QStringLiteral("A-240001-"), QStringLiteral("A-240002-")}));
            for (TDMR *dm : {first.dm.get(), second.dm.get()}) {
                QCOMPARE(dm->numbering.renumbered, 0);
                QCOMPARE(dm->numbering.withoutLock, 0);
                QCOMPARE(dm->numbering.reserved, 1);
            }
        } else {
            // The old rule: the first finds its number taken at the insert and takes the next.
            QCOMPARE(numbers, (QStringList{QStringLiteral("A-240002-"), QStringLiteral("A-240001-")}));
            QCOMPARE(first.dm->numbering.renumbered, 1);
        }
    }

    // A lock that another connection holds longer than the workstation waits: the record is
    // numbered by the old rule (its number taken meanwhile, renumbered) and stored all the same;
    // once the lock is free again the next record takes it. The lock is given back every time.
    void lockNotHadInTimeFallsBackToTheOldRule()
    {
        if (mariaDbConnection().isEmpty())
            QSKIP("needs the MariaDB test server (scripts/test.sh starts one)");
        DataModuleFixture f;
        f.setEngine(QStringLiteral("MariaDB"));
        f.createDatabase();
        f.writeIni(QStringLiteral("[Zaznamy]\nZmena=2\n"));
        Workstation w(f);
        TDMR &dm = *w.dm;
        dm.numberLockSeconds = 0.3;
        RecordCommands records(dm);
        records.appendNew(QStringLiteral("D"));

        // The lock's name, typed out here as an administrator would look for it on the server.
        const QString name = QStringLiteral("kolvar:%1:1").arg(f.serverDatabase);
        auto other = f.connect();
        QCOMPARE(scalar(*other, QStringLiteral("SELECT GET_LOCK('%1', 0)").arg(name)).toInt(), 1);
        other->execute(QStringLiteral("INSERT INTO Kolvar (c_podatelne, c_posty, id_posty, odosielatel) "
                                      "VALUES (1, 240001, 'A-240001-', 'iná stanica')"));
        other->SQLTransaction().CommitRetaining();

        QVERIFY(records.reserveNew());
        QCOMPARE(w.field("id_posty").AsString(), QStringLiteral("A-240002-"));
        QCOMPARE(dm.numbering.withoutLock, 1);
        QCOMPARE(dm.numbering.renumbered, 1);
        w.field("odosielatel").setAsString(QStringLiteral("Mesto Nitra"));
        QVERIFY(dm.PostZaznam().written);
        records.finishNew(true);
        QCOMPARE(count(dm, QStringLiteral("select count(*) from Kolvar where id_posty='A-240002-' and kto_zapis='novak'")), 1);
        QVERIFY(f.dialogs.calls().isEmpty());
        // The other connection still has its lock: the workstation never took it over.
        QCOMPARE(scalar(*other, QStringLiteral("SELECT RELEASE_LOCK('%1')").arg(name)).toInt(), 1);

        records.appendNew(QStringLiteral("D"));
        QVERIFY(records.reserveNew());
        QCOMPARE(w.field("id_posty").AsString(), QStringLiteral("A-240003-"));
        QCOMPARE(dm.numbering.withoutLock, 1);
        QCOMPARE(dm.numbering.reserved, 2);
        QCOMPARE(scalar(*other, QStringLiteral("SELECT IS_FREE_LOCK('%1')").arg(name)).toInt(), 1);
    }

    // Lock names stay within what every server takes and apart for different databases.
    void numberLockNames_data()
    {
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("expected");  // empty: a digest stands for the database
        QTest::newRow("short") << "kolvar" << "kolvar:kolvar:7";
        QTest::newRow("longest plain") << QString(50, QLatin1Char('d')) << QStringLiteral("kolvar:%1:7").arg(QString(50, QLatin1Char('d')));
        QTest::newRow("long") << QString(64, QLatin1Char('d')) << "";
    }
    void numberLockNames()
    {
        QFETCH(QString, database);
        QFETCH(QString, expected);
        const QString name = TDMR::numberLockName(database, 7);
        QVERIFY(name.size() <= db::SqlDialect::MaxLockName);
        QCOMPARE(TDMR::numberLockName(database, -32768).size() <= db::SqlDialect::MaxLockName, true);
        if (!expected.isEmpty())
            QCOMPARE(name, expected);
        else
            QVERIFY(name != TDMR::numberLockName(database.chopped(1) + QLatin1Char('e'), 7));
        QVERIFY(name != TDMR::numberLockName(database, 8));
    }

    void givingUpARefusedRecordKeepsOtherAttachments_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<int>("policy");  // -1: the cancel of a new record (an ordinary delete); else DeleteZaznam
        QTest::addColumn<bool>("ownAttachment");
        for (const QString &e : testEngines()) {
            QTest::newRow(qPrintable(e + QStringLiteral(": cancelled"))) << e << -1 << false;
            QTest::newRow(qPrintable(e + QStringLiteral(": deleted, with an attachment of its own"))) << e << 1 << true;
        }
        QTest::newRow("SQLite: deleted under the strict policy") << QStringLiteral("SQLite") << 0 << false;
    }
    void givingUpARefusedRecordKeepsOtherAttachments()
    {
        QFETCH(int, policy);
        QFETCH(bool, ownAttachment);
        auto f = fixture();
        Workstation first(*f, QStringLiteral("novak"));
        Workstation second(*f, QStringLiteral("kovacova"));
        auto addAttachment = [](Workstation &w) {
            w.dm->QKolvarPrilohy.Open();
            w.dm->QKolvarPrilohy.Append();
            w.dm->QKolvarPrilohy.FieldByName(QStringLiteral("nazov")).setAsString(w.dm->Uzivatel.Meno + QStringLiteral(".pdf"));
            w.dm->QKolvarPrilohy.Post();
        };
        // Both take the same number; the second stores it first, with an attachment.
        first.dm->QKolvar.Append();
        second.dm->QKolvar.Append();
        addAttachment(second);
        second.dm->QKolvar.Post();
        const QString id = second.field("id_posty").AsString();
        QCOMPARE(first.field("id_posty").AsString(), id);
        if (ownAttachment)
            addAttachment(first);  // its list now shows the other record's stored attachment too
        f->dialogs.queueMessage(MsgResult::Ok);
        first.dm->QKolvar.Post();
        QCOMPARE(f->dialogs.calls().last().text, QStringLiteral("Registratúrny záznam s rovnakým číslom už existuje!"));

        if (policy >= 0) {
            first.dm->ZaznamyZmena = policy;
            first.dm->DeleteZaznam();
        } else {
            first.dm->QKolvar.Delete();
        }
        QCOMPARE(f->dialogs.calls().size(), 1);
        TDMR &dm = *first.dm;
        QCOMPARE(count(dm, QStringLiteral("select count(*) from KolvarPrilohy where id_posty='%1' and nazov='kovacova.pdf'").arg(id)), 1);
        QCOMPARE(count(dm, QStringLiteral("select count(*) from Kolvar where id_posty='%1' and kto_zapis='kovacova'").arg(id)), 1);
        QCOMPARE(dm.QKolvar.ChangeCount() + dm.QKolvarPrilohy.ChangeCount() + dm.QKolvarZmeny.ChangeCount(), 0);
        // Nothing of the record given up reaches the database with the next one.
        dm.QKolvar.Append();
        dm.QKolvar.Post();
        QCOMPARE(count(dm, QStringLiteral("select count(*) from KolvarPrilohy where nazov='novak.pdf'")), 0);
        QCOMPARE(count(dm, QStringLiteral("select count(*) from KolvarPrilohy")), 1);
    }

    void lockWaitKeepsTheRecordPending_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<bool>("reading");  // the other workstation only reads: on SQLite the commit waits
        for (const QString &e : testEngines())
            QTest::newRow(qPrintable(e + QStringLiteral(": another workstation writing"))) << e << false;
        QTest::newRow("SQLite: another workstation reading") << QStringLiteral("SQLite") << true;
    }
    void lockWaitKeepsTheRecordPending()
    {
        QFETCH(bool, reading);
        auto f = fixture();
        Workstation w(*f);
        TDMR &dm = *w.dm;
        if (f->onServer()) {
            dm.DBR.execute(QStringLiteral("SET SESSION innodb_lock_wait_timeout = 1"));
        } else {
            // A busy office must not reach the limit in normal work; the test waits less.
            QVERIFY(count(dm, QStringLiteral("PRAGMA busy_timeout")) >= 60000);
            dm.DBR.execute(QStringLiteral("PRAGMA busy_timeout = 300"));
        }
        dm.Unlock();
        auto other = f->connect();
        if (reading)
            other->execute(QStringLiteral("SELECT count(*) FROM Kolvar"));  // its read lock lasts until it ends
        else
            other->execute(QStringLiteral("INSERT INTO Kolvar (c_podatelne, c_posty, id_posty) VALUES (1, 240001, 'A-240001-')"));
        dm.QKolvar.Append();
        w.field("komu_pridel").setAsString(QStringLiteral("Ekonomický odbor"));
        f->dialogs.queueMessage(MsgResult::Ok);
        dm.QKolvar.Post();

        KOLVAR_VERIFY_SCRIPT(f->dialogs);
        const auto call = f->dialogs.calls().last();
        QCOMPARE(call.title, QStringLiteral("Chyba pri zápise registratúrneho záznamu"));
        const QString text = call.text;
        QVERIFY2(text.startsWith(QStringLiteral("Do databázy práve zapisuje iná pracovná stanica")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("o chvíľu ich potvrďte znova")), qPrintable(text));
        const QString engineText = f->onServer() ? QStringLiteral("Lock wait timeout exceeded") : QStringLiteral("database is locked");
        QVERIFY2(text.indexOf(engineText) > text.indexOf(QStringLiteral("Podrobnosti pre správcu")), qPrintable(text));
        // The record waits in the program; nothing of it reached the database.
        QCOMPARE(dm.QKolvar.ChangeCount(), 1);
        QCOMPARE(dm.QKolvarZmeny.ChangeCount(), 1);
        other->SQLTransaction().Rollback();
        QCOMPARE(count(dm, QStringLiteral("select count(*) from Kolvar")), 0);
        QCOMPARE(count(dm, QStringLiteral("select count(*) from KolvarZmeny")), 0);

        // Confirmed again once the other workstation is done, it goes in whole, once.
        dm.QKolvar.Edit();
        dm.QKolvar.Post();
        QCOMPARE(f->dialogs.calls().size(), 1);
        QCOMPARE(count(dm, QStringLiteral("select count(*) from Kolvar where id_posty='A-240001-' and kto_zapis='novak'")), 1);
        QCOMPARE(count(dm, QStringLiteral("select count(*) from KolvarZmeny where akcia=2")), 1);
        QCOMPARE(count(dm, QStringLiteral("select count(*) from KolvarZmeny")), 1);
        QCOMPARE(dm.QKolvar.ChangeCount() + dm.QKolvarZmeny.ChangeCount(), 0);
    }

    void longLogonName_data() { engineRows(); }
    void longLogonName()
    {
        // A domain log-on name as long as the systems allow, with letters of more than one byte.
        const QString name = QStringLiteral("ÚRAD.MESTA.ŽILINA.SK@") + QString(235, QLatin1Char('x'));
        QCOMPARE(name.size(), 256);
        auto f = fixture();
        {
            // Rights are given in the users' grid of the code tables.
            Workstation admin(*f, QStringLiteral("spravca"));
            db::Query &users = admin.dm->QRUzivatelia;
            users.Open();
            users.Append();
            users.FieldByName(QStringLiteral("c_podatelne")).setAsInteger(1);
            users.FieldByName(QStringLiteral("user_name")).setAsString(name);
            users.FieldByName(QStringLiteral("opravnenie")).setAsInteger(1);
            users.FieldByName(QStringLiteral("utvar")).setAsString(QStringLiteral("Ekonomický odbor"));
            users.Post();
            QVERIFY(admin.dm->ApplyIfActive(users));
            admin.dm->Unlock();
        }
        Workstation w(*f, name);
        TDMR &dm = *w.dm;
        QCOMPARE(dm.Opravnenie(), (TOpravnenie{true, false}));
        QCOMPARE(dm.UtvarUzivatela(), QStringLiteral("Ekonomický odbor"));

        // A record assigned to and resolved by the same user, with an attachment and a dossier.
        dm.QKolvar.Append();
        w.field("komu_pridel").setAsString(name);
        w.field("kto_vybav").setAsString(name);
        dm.QKolvarPrilohy.Open();
        dm.QKolvarPrilohy.Append();
        dm.QKolvarPrilohy.FieldByName(QStringLiteral("nazov")).setAsString(QStringLiteral("a.pdf"));
        dm.QKolvarPrilohy.FieldByName(QStringLiteral("kto_zapis")).setAsString(name);
        dm.QKolvarPrilohy.Post();
        dm.QKolvar.Post();
        dm.QRSpisy.Open();
        dm.QRSpisy.Append();
        dm.QRSpisy.FieldByName(QStringLiteral("c_podatelne")).setAsInteger(1);
        dm.QRSpisy.FieldByName(QStringLiteral("id_spisu")).setAsString(QStringLiteral("A-240001-"));
        dm.QRSpisy.Post();
        QVERIFY2(f->dialogs.calls().isEmpty(), qPrintable(f->dialogs.calls().isEmpty() ? QString() : f->dialogs.calls().last().text));

        // Every column read back holds the whole name.
        const QString where = QStringLiteral(" where %1=:meno");
        for (const auto &[table, column] : {std::pair{"Kolvar", "kto_zapis"}, {"Kolvar", "komu_pridel"}, {"Kolvar", "kto_vybav"},
                                            {"KolvarPrilohy", "kto_zapis"}, {"KolvarZmeny", "kto_zapis"},
                                            {"KolvarZmeny", "poznamka"}, {"RSpisy", "kto_zapis"}, {"RUzivatelia", "user_name"}}) {
            db::Query q(&dm.DBR);
            q.setSQLText(QStringLiteral("select count(*) from %1").arg(QLatin1String(table)) + where.arg(QLatin1String(column)));
            q.ParamByName(QStringLiteral("meno")).setAsString(name);
            q.Open();
            QVERIFY2(q.Fields(0).AsInteger() == 1, qPrintable(QStringLiteral("%1.%2").arg(QLatin1String(table), QLatin1String(column))));
        }
    }
};

QTEST_GUILESS_MAIN(TestEngines)
#include "tst_engines.moc"
