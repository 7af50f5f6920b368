// When dossiers and records may leave the registry: the disposal proposal's statements run
// against real databases, for a table of marks, closing days and today's dates.
#include "DataModuleFixture.h"

#include "data/Retention.h"
#include "db/Query.h"

#include <QTest>

namespace {

// Wraps UTF-8 literals, so the Slovak diacritics in the seed data and the expected rows stay
// intact.
QString u(const char *text)
{
    return QString::fromUtf8(text);
}

// A day as a literal of the engine; no day is null.
QString dayLiteral(const QString &engine, const QDate &d)
{
    // An invalid QDate, as in the "not closed yet" row or an open dossier, is stored as NULL in
    // d_vybav.
    if (!d.isValid())
        return QStringLiteral("NULL");
    const QString iso = d.toString(Qt::ISODate);
    // For 2018-06-30, MariaDB gets '2018-06-30' and any other engine gets julianday('2018-06-30'),
    // so each engine stores the day in the form it expects.
    return engine == QLatin1String("MariaDB") ? QStringLiteral("'%1'").arg(iso) : QStringLiteral("julianday('%1')").arg(iso);
}

// Builds the engine's database from the seed SQL and keeps the data module whose connection and
// dialect every query and proposal uses; setEngine must come before createDatabase, and that
// before create.
struct Registry {
    Registry(const QString &engine, const QString &sql)
    {
        f.setEngine(engine);
        f.createDatabase(sql);
        dm = &f.create();
    }

    // The rows of a statement, their chosen columns joined by "|".
    QStringList rows(const QString &sql, const QStringList &columns)
    {
        // Every statement runs on the module's DBR connection, so it sees the seeded rows.
        db::Query q(&dm->DBR);
        q.setSQLText(sql);
        q.Open();
        QStringList out;
        for (q.First(); !q.Eof(); q.Next()) {
            QStringList cells;
            for (const QString &c : columns) {
                const db::Field &field = q.FieldByName(c);
                // Date and datetime cells are printed as ISO days without time, so one expected
                // row fits every engine whatever type the date comes back as; null dates take the
                // AsString path.
                const bool date = field.DataType() == db::FieldKind::Date || field.DataType() == db::FieldKind::DateTime;
                cells << (date && !field.IsNull() ? field.AsDateTime().date().toString(Qt::ISODate) : field.AsString());
            }
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }

    // The default columns give rows such as "A|spis|A-100001-": archive sign, kind, number.
    QStringList proposal(int office, const QDate &today, const QStringList &columns = {"archiv", "druh", "cislo"})
    {
        // The statement comes from retention::proposalSQL for this module's dialect, one office
        // and the given today.
        return rows(retention::proposalSQL(dm->Dialect(), office, today), columns);
    }

    DataModuleFixture f;
    TDMR *dm = nullptr;
};

}  // namespace

class TestRetention : public QObject {
    Q_OBJECT

private slots:
    // A dossier closed on `closed` holding one record, and a record outside dossiers resolved that
    // day, both under one mark: proposed together or not at all, the record in the dossier never
    // on its own.
    void runsOutOnTheFirstOfJanuary_data()
    {
        // Each row is repeated for every engine that testEngines returns, with the engine named in
        // the row's title.
        QTest::addColumn<QString>("engine");
        QTest::addColumn<int>("years");  // -1: the mark has no retention
        QTest::addColumn<QString>("sign");
        QTest::addColumn<QDate>("closed");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<bool>("proposed");
        for (const QString &engine : testEngines()) {
            const auto row = [&](const char *name, int years, const char *sign, QDate closed, QDate today, bool proposed) {
                QTest::addRow("%s: %s", qPrintable(engine), name)
                    << engine << years << QString::fromLatin1(sign) << closed << today << proposed;
            };
            // Retention runs out on the 1 January after the closing year plus the years: 2018 + 5
            // ends with 2023, so 2024-01-01 proposes and 2023-12-31 does not.
            row("5 years from 2018, on 1 January 2024", 5, " ", QDate(2018, 6, 30), QDate(2024, 1, 1), true);
            row("5 years from 2018, on 31 December 2023", 5, " ", QDate(2018, 6, 30), QDate(2023, 12, 31), false);
            row("closed on New Year's Eve", 5, " ", QDate(2018, 12, 31), QDate(2024, 1, 1), true);
            // Closed on 2019-01-01, five years run through 2024, so even the last day of 2024 is
            // too early.
            row("closed on New Year's Day, a year later", 5, " ", QDate(2019, 1, 1), QDate(2024, 12, 31), false);
            // Only the year counts: 2016-02-29 plus 4 years runs out on 2021-01-01, and no 29
            // February is needed.
            row("closed on a leap day, day before it runs out", 4, " ", QDate(2016, 2, 29), QDate(2020, 12, 31), false);
            row("closed on a leap day, the day it runs out", 4, " ", QDate(2016, 2, 29), QDate(2021, 1, 1), true);
            row("asked on a leap day", 5, " ", QDate(2018, 2, 28), QDate(2024, 2, 29), true);
            // With zero years, the first January after the closing year already proposes.
            row("no years: the next January", 0, " ", QDate(2023, 6, 30), QDate(2024, 1, 1), true);
            row("no years: still the same year", 0, " ", QDate(2023, 6, 30), QDate(2023, 12, 31), false);
            row("mark without retention", -1, " ", QDate(2000, 1, 1), QDate(2024, 3, 15), false);
            row("not closed yet", 5, " ", QDate(), QDate(2024, 3, 15), false);
            // Closed in 2012 with 10 years, this runs out on 2023-01-01; the row from 2014 waits
            // until 2025-01-01.
            row("with A: for the archive", 10, "A", QDate(2012, 5, 10), QDate(2024, 3, 15), true);
            row("with A, still kept", 10, "A", QDate(2014, 5, 10), QDate(2024, 3, 15), false);
            // Adding 5000 years to 2000 goes past the dates the engines can hold, yet the row must
            // still run and must propose nothing.
            row("retention beyond the calendar", 5000, " ", QDate(2000, 1, 1), QDate(2024, 3, 15), false);
        }
    }
    // Seeds one mark, one dossier and three records from the row, then compares office 1's
    // proposal with the expected pair or with nothing.
    void runsOutOnTheFirstOfJanuary()
    {
        QFETCH(QString, engine);
        QFETCH(int, years);
        QFETCH(QString, sign);
        QFETCH(QDate, closed);
        QFETCH(QDate, today);
        QFETCH(bool, proposed);
        // A negative years value stores NULL in lehota, so the mark has no retention at all.
        const QString lehota = years < 0 ? QStringLiteral("NULL") : QString::number(years);
        QString sql = QStringLiteral("INSERT INTO RZnacky (typ1, znacka, popis, archiv, lehota, vec) VALUES ('', 'T1-01', 'Skúška', '%1', %2, '');\n")
                          .arg(sign, lehota);
        const auto day = [&](const QDate &d) { return dayLiteral(engine, d); };
        // Dossier A-100001- of office 1 is opened in 1999 and closed on `closed`, which may be
        // NULL.
        sql += QStringLiteral("INSERT INTO RSpisy (c_podatelne, id_spisu, znacka, popis, d_vystav, d_vybav, stav_spisu) "
                              "VALUES (1, 'A-100001-', 'T1-01', 'Spis', %1, %2, 0);\n")
                   .arg(day(QDate(1999, 1, 4)), day(closed));
        const QString record = QStringLiteral(
            "INSERT INTO Kolvar (c_podatelne, c_posty, id_posty, d_posty, znacka, vec, id_spisu, d_vybav) "
            "VALUES (1, %1, 'A-%1-', %2, '%3', 'Vec', %4, %5);\n");
        // Record 100001 lies inside the dossier and shares its closing day; it must never show up
        // as a row of its own.
        sql += record.arg(QStringLiteral("100001"), day(QDate(1999, 1, 4)), QStringLiteral("T1-01"), QStringLiteral("'A-100001-'"), day(closed));
        // Record 100002 has no dossier and is resolved the same day, so it runs out together with
        // the dossier.
        sql += record.arg(QStringLiteral("100002"), day(QDate(1999, 1, 4)), QStringLiteral("T1-01"), QStringLiteral("NULL"), day(closed));
        // A mark the code table does not know has no retention to run out.
        sql += record.arg(QStringLiteral("100003"), day(QDate(1999, 1, 4)), QStringLiteral("XX-99"), QStringLiteral("NULL"), day(QDate(1999, 5, 5)));
        Registry r(engine, sql);
        // The mark's sign of a single space is expected back as an empty archive cell; only "A" is
        // shown.
        const QString part = sign == QLatin1String("A") ? QStringLiteral("A") : QString();
        // The dossier is expected before the record, as the ordering test below also requires.
        const QStringList expected = proposed ? QStringList{part + QStringLiteral("|spis|A-100001-"), part + QStringLiteral("|záznam|A-100002-")}
                                              : QStringList{};
        QCOMPARE(r.proposal(1, today), expected);
    }

    // One office's proposal: the archive's part first, dossiers before records, then by mark and
    // number; what it shows of each; records of open dossiers, of closed dossiers and of other
    // offices are not listed on their own.
    void listsOneOfficeInTwoParts_data()
    {
        QTest::addColumn<QString>("engine");
        for (const QString &engine : testEngines())
            QTest::newRow(qPrintable(engine)) << engine;
    }
    void listsOneOfficeInTwoParts()
    {
        QFETCH(QString, engine);
        // A null pointer gives an invalid QDate and so NULL, for an open dossier or an unresolved
        // record.
        const auto day = [&](const char *iso) { return dayLiteral(engine, iso ? QDate::fromString(u(iso), Qt::ISODate) : QDate()); };
        QString sql;
        const QString dossier = QStringLiteral("INSERT INTO RSpisy (c_podatelne, id_spisu, znacka, popis, d_vystav, d_vybav, stav_spisu) "
                                               "VALUES (1, '%1', '%2', '%3', %4, %5, 0);\n");
        // Marks A1-01, A1-05, A2-10 and A2-11 are not inserted in this test; the expected 10 and 5
        // years and the A signs come with the database the fixture creates.
        sql += dossier.arg(u("A-150001-"), u("A1-01"), u("Organizačný poriadok"), day("2011-02-01"), day("2012-05-10"));
        sql += dossier.arg(u("A-150002-"), u("A1-05"), u("Zmluvy o nájme"), day("2015-01-07"), day("2017-03-01"));
        sql += dossier.arg(u("A-200001-"), u("A1-05"), u("Otvorený spis"), day("2010-01-04"), day(nullptr));
        const QString record = QStringLiteral("INSERT INTO Kolvar (c_podatelne, c_posty, id_posty, d_posty, znacka, vec, id_spisu, d_vybav) "
                                              "VALUES (%1, %2, '%3', %4, '%5', '%6', %7, %8);\n");
        const auto add = [&](int office, const char *id, const char *registered, const char *mark, const char *subject,
                             const char *inDossier, const char *resolved) {
            // The number is the six digits after the office letter: "A-150003-" gives 150003.
            const QString number = QString::fromLatin1(id).mid(2, 6);
            // A null inDossier stores NULL, while "" stores an empty string; A-150006- with '' is
            // still expected on its own, as a record outside any dossier.
            sql += record.arg(QString::number(office), number, QLatin1String(id), day(registered), QLatin1String(mark),
                              QString::fromUtf8(subject), inDossier ? QStringLiteral("'%1'").arg(QLatin1String(inDossier)) : QStringLiteral("NULL"),
                              day(resolved));
        };
        add(1, "A-200001-", "2010-01-04", "A1-05", "V otvorenom spise", "A-200001-", "2010-02-01");
        add(1, "A-150003-", "2016-01-04", "A2-10", "Žiadosť o byt", nullptr, "2016-02-01");
        add(1, "A-150004-", "2013-01-04", "A2-11", "Sťažnosť na hluk", nullptr, "2013-12-31");
        // Resolved on 2014-01-01 with 10 years, this runs out only on 2025-01-01, so it is absent
        // for 2024-03-15.
        add(1, "A-150005-", "2013-01-04", "A2-11", "Sťažnosť ešte v lehote", nullptr, "2014-01-01");
        add(1, "A-150006-", "2010-01-04", "A1-05", "Bez spisu", "", "2010-03-01");
        // This record lies in closed dossier A-150002-, which is listed instead of it.
        add(1, "A-150007-", "2015-01-07", "A1-05", "V uzavretom spise", "A-150002-", "2015-02-01");
        add(1, "A-150008-", "2010-01-04", "A1-05", "Nevybavený", nullptr, nullptr);
        add(2, "B-150001-", "2010-01-04", "A1-05", "Iná podateľňa", nullptr, "2010-02-01");
        Registry r(engine, sql);
        const QDate today(2024, 3, 15);
        // The archive part comes first, then within each part dossiers before records, then by
        // mark: A-150006- (A1-05) before A-150003- (A2-10). The open dossier, its record, the
        // unresolved record and office 2's record are left out.
        QCOMPARE(r.proposal(1, today, {"archiv", "druh", "cislo", "znacka", "lehota", "d_zalozenia", "d_uzavretia", "vec"}),
                 QStringList({"A|spis|A-150001-|A1-01|10|2011-02-01|2012-05-10|Organizačný poriadok",
                              "A|záznam|A-150004-|A2-11|10|2013-01-04|2013-12-31|Sťažnosť na hluk",
                              "|spis|A-150002-|A1-05|5|2015-01-07|2017-03-01|Zmluvy o nájme",
                              "|záznam|A-150006-|A1-05|5|2010-01-04|2010-03-01|Bez spisu",
                              "|záznam|A-150003-|A2-10|5|2016-01-04|2016-02-01|Žiadosť o byt"}));
        // Office 2 gets only its own record, which runs out after 5 years from 2010.
        QCOMPARE(r.proposal(2, today), QStringList{"|záznam|B-150001-"});

        // The printed list: each part behind its heading, the office on every row.
        const QString print = retention::proposalPrintSQL(r.dm->Dialect(), 1, today, QStringLiteral("Úrad O'Brien"),
                                                          QStringLiteral("Archív"), QStringLiteral("Zničiť"));
        // Heading rows carry the part number and heading with empty data cells, and item rows
        // carry an empty heading; part 1 is the archive and part 2 the rest.
        QCOMPARE(r.rows(print, {"oddiel", "nadpis", "archiv", "cislo", "podatelna"}),
                 QStringList({"1|Archív|||Úrad O'Brien", "1||A|A-150001-|Úrad O'Brien", "1||A|A-150004-|Úrad O'Brien",
                              "2|Zničiť|||Úrad O'Brien", "2|||A-150002-|Úrad O'Brien", "2|||A-150006-|Úrad O'Brien",
                              "2|||A-150003-|Úrad O'Brien"}));
        // With nothing to propose the headings still say so.
        QCOMPARE(r.rows(retention::proposalPrintSQL(r.dm->Dialect(), 3, today, QStringLiteral("C"), QStringLiteral("Archív"),
                                                     QStringLiteral("Zničiť")),
                        {"oddiel", "nadpis"}),
                 QStringList({"1|Archív", "2|Zničiť"}));
    }
};

// Runs the tests under a QCoreApplication without a GUI.
QTEST_GUILESS_MAIN(TestRetention)
#include "tst_retention.moc"
