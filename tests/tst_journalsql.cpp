// The statements of the journal window's filters and lists, run against real databases, and the
// look of journal and dossier rows.
#include "DataModuleFixture.h"

#include "db/Query.h"
#include "journal/JournalRowStyle.h"
#include "journal/JournalSql.h"
#include "util/Errors.h"
#include "widgets/DBGrid.h"

#include <QTest>

namespace {

// A fixed reference day passed to every statement builder, so the dates of the records and of d()
// never depend on the clock.
const QDate Today(2024, 3, 15);

// Records of office 1 (and one of office 2) written straight into the table: only the columns
// the statements look at matter here.
const char *const Records = R"(
INSERT INTO Kolvar (c_podatelne, c_posty, id_posty, d_posty, typ_posty1, typ_posty3, znacka, odosielatel, adresat, vec, vs, c_vystav, hodnota, id_spisu, id_rodica, komu_pridel, d_pridel, d_vybav, stav_posty) VALUES
 (1, 240001, 'A-240001-', %1, 'D', 'D', 'EF12', 'O''Brien s.r.o.', 'Ekonomický odbor', 'Faktúra 50% zľava', 'FA-1', '', 12.5, NULL, NULL, 'novak', %1, NULL, 0),
 (1, 240002, 'A-240002-', %2, 'D', '', 'A2-10', 'Mesto Nitra', 'Sekretariát', 'Žiadosť a_b', '', 'FA-1', NULL, 'A-240002-', 'X''Y', 'Ekonomický odbor', %2, NULL, 0),
 (1, 240003, 'A-240003-', %3, 'O', 'E', 'A3-20', 'Sekretariát', 'Jozef Mrkvička', 'Žiadosť axb', '', '', NULL, '', 'X''Y', 'novak', %3, NULL, 0),
 (1, 240004, 'A-240004-', %4, 'I', '', '', 'Sekretariát', 'Ekonomický odbor', 'Porada', '', '', NULL, NULL, NULL, 'novak', NULL, NULL, 0),
 (1, 2024, '2024-X', %1, 'D', '', '', 'Iný', 'Iný', '', '', '', NULL, '2024', NULL, '', NULL, NULL, 0),
 (2, 240001, 'B-240001-', %1, 'D', '', '', 'O''Brien s.r.o.', 'Stavebný úrad', '', '', '', NULL, NULL, NULL, 'novak', NULL, NULL, 0);
)";

// Opens a data module over a fresh database of the given engine that holds Records, with their
// dates placed relative to Today.
struct Journal {
    explicit Journal(const QString &engine)
    {
        f.setEngine(engine);
        // dm0 stays null until the fixture has created the data module below.
        dm0 = nullptr;
        // MariaDB gets the day as quoted ISO text; other engines get julianday() of the same day.
        const bool server = engine == QLatin1String("MariaDB");
        auto date = [&](int daysBack) {
            const QString d = Today.addDays(-daysBack).toString(Qt::ISODate);
            return server ? QStringLiteral("'%1'").arg(d) : QStringLiteral("julianday('%1')").arg(d);
        };
        // today, 7 days back, 8 days back, 31 days back
        f.createDatabase(QString::fromUtf8(Records).arg(date(0), date(7), date(8), date(31)));
        f.writeIni(QString());
        dm0 = &f.create();
    }
    // Runs the statement through QKolvar and returns the id_posty of every row, sorted so that the
    // comparisons do not depend on the statement's ordering.
    QStringList ids(const QStringList &sql)
    {
        dm0->QKolvar.setSQL(sql);
        dm0->QKolvar.Open();
        QStringList out;
        for (dm0->QKolvar.First(); !dm0->QKolvar.Eof(); dm0->QKolvar.Next())
            out << dm0->QKolvar.FieldByName(QStringLiteral("id_posty")).AsString();
        out.sort();
        return out;
    }
    DataModuleFixture f;
    TDMR *dm0;
};

// Formats the day daysBack before Today as dd.MM.yyyy, the text the filter panel's date fields are
// filled with.
QString d(int daysBack) { return Today.addDays(-daysBack).toString(QStringLiteral("dd.MM.yyyy")); }

}  // namespace

class TestJournalSql : public QObject {
    Q_OBJECT

private slots:
    // Each row runs once per engine from testEngines(), with the engine's name in the row name.
    void journalFilter_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QStringList>("fields");  // field=value
        QTest::addColumn<QStringList>("expected");
        for (const QString &e : testEngines()) {
            auto row = [&](const char *name, const QStringList &fields, const QStringList &expected) {
                QTest::addRow("%s, %s", qPrintable(e), name) << e << fields << expected;
            };
            // Records 0 and 7 days back are listed but not the one 8 days back, so the default
            // period includes Today-7; B-240001- is excluded by office number 1.
            row("empty panel: the last seven days", {}, {"2024-X", "A-240001-", "A-240002-"});
            // An incomplete date is dropped and the default period applies, unlike the impossible
            // but complete 31.02.2024 further down, which throws.
            row("a date typed in part is ignored", {"dateFrom=15.03.20  "}, {"2024-X", "A-240001-", "A-240002-"});
            // A-240002- is 7 days back and A-240003- is 8 days back, so both ends of d(8)..d(7)
            // count.
            row("both bounds inclusive", {"dateFrom=" + d(8), "dateTo=" + d(7)}, {"A-240002-", "A-240003-"});
            // 2024-X qualifies on all three columns; no A- record starts with 2024.
            row("id: prefix of id_posty, whole id_spisu or c_posty", {"id=2024"}, {"2024-X"});
            // A filled id lifts the seven-day default, so A-240004-, 31 days back, is listed;
            // B-240001- belongs to office 2.
            row("id: prefix only on id_posty", {"id=A-2400"}, {"A-240001-", "A-240002-", "A-240003-", "A-240004-"});
            row("id: the number as written", {"id=240003"}, {"A-240003-"});
            // c_posty matches only the number as written, so a leading zero or a plus sign finds
            // nothing.
            row("id: leading zero is not the number", {"id=0240003"}, {});
            row("id: a plus sign is not the number", {"id=+240003"}, {});
            row("id: prefix ignores letter case", {"id=a-24000"}, {"A-240001-", "A-240002-", "A-240003-", "A-240004-"});
            // The sender is searched as a substring, and a single typed apostrophe matches the one
            // stored in O'Brien.
            row("sender anywhere, apostrophe literal", {"sender=Brien s"}, {"A-240001-"});
            row("sender with apostrophe", {"sender=O'B"}, {"A-240001-"});
            // LIKE wildcards are taken literally: 50% matches only text containing "50%", and a_b
            // does not match axb.
            row("subject % matches only itself", {"subject=50%"}, {"A-240001-"});
            row("subject _ matches only itself", {"subject=a_b"}, {"A-240002-"});
            // The addressee matches only at its start; A-240004- shows that this filter also drops
            // the default period.
            row("addressee by its beginning", {"addressee=Ekon"}, {"A-240001-", "A-240004-"});
            row("addressee not in the middle", {"addressee=odbor"}, {});
            // FA-1 is the vs of A-240001- and the c_vystav of A-240002-.
            row("invoice number in vs or c_vystav", {"invoiceNumber=FA-1"}, {"A-240001-", "A-240002-"});
            // The text 12.50 compares as the number 12.5 stored in hodnota.
            row("amount 12.50", {"amount=12.50"}, {"A-240001-"});
            // "A" matches the marks A2-10 and A3-20 but not EF12.
            row("mark by its beginning", {"mark=A"}, {"A-240002-", "A-240003-"});
            row("type 3 whole", {"type3=E"}, {"A-240003-"});
            // The whole text, quotes and = signs included, is searched as one literal, so no row
            // matches.
            row("an apostrophe cannot end the literal", {"invoiceNumber=' or '1'='1"}, {});
        }
    }
    void journalFilter()
    {
        QFETCH(QString, engine);
        QFETCH(QStringList, fields);
        QFETCH(QStringList, expected);
        Journal j(engine);
        JournalFilterFields f;
        // Each entry is split at its first '=', so a value may itself contain '='; any name not
        // listed lands in type3.
        for (const QString &item : fields) {
            const QString name = item.section(QLatin1Char('='), 0, 0);
            const QString value = item.section(QLatin1Char('='), 1);
            QString *target = name == "dateFrom" ? &f.dateFrom : name == "dateTo" ? &f.dateTo : name == "id" ? &f.id
                            : name == "sender" ? &f.sender : name == "addressee" ? &f.addressee : name == "subject" ? &f.subject
                            : name == "invoiceNumber" ? &f.invoiceNumber : name == "amount" ? &f.amount
                            : name == "mark" ? &f.mark : &f.type3;
            *target = value;
        }
        // Office 1 and Today are passed, so office 2's record never appears.
        QCOMPARE(j.ids(journalsql::filter(*j.dm0, f, 1, Today)), expected);
    }

    // The searches a clerk runs all day must find their rows through an index, not by reading the
    // office: the planner needs the statistics the data module gathers when it opens the database.
    void searchesUseAnIndex_data()
    {
        // Conditions are looked for in the detail text of SQLite's EXPLAIN QUERY PLAN; a prefix
        // search is expected to show as the range start id_posty>?.
        QTest::addColumn<QString>("search");  // "unresolved" or a filter field=value
        QTest::addColumn<QString>("condition");  // what the index must be searched by
        QTest::newRow("number prefix") << "id=A-2400" << "id_posty>?";
        QTest::newRow("number as a figure") << "id=240003" << "c_posty=?";
        QTest::newRow("period") << "dateFrom=" + d(8) << "d_posty>?";
        // The unresolved list must reach its rows through a date range as well.
        QTest::newRow("unresolved list") << "unresolved" << "d_posty>?";
    }
    void searchesUseAnIndex()
    {
        QFETCH(QString, search);
        QFETCH(QString, condition);
        DataModuleFixture f;
        // SQLite only, since EXPLAIN QUERY PLAN and its detail column belong to it. With i/16 each
        // day gets 16 records, and i%2 puts even i in office 1 with an A- id and odd i in office 2
        // with a B- id.
        f.setEngine(QStringLiteral("SQLite"));
        // Two offices of 3,000 records a year back, a tenth of them unresolved, some in dossiers.
        f.createDatabase(QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<6000) "
            "INSERT INTO Kolvar (c_podatelne, c_posty, id_posty, d_posty, d_vybav, komu_pridel, id_spisu) "
            "SELECT 1 + i%2, 240000 + i, printf('%s-%d-', char(65 + i%2), 240000 + i), julianday('2023-03-15') + i/16, "
            "CASE WHEN i%10 THEN julianday('2023-03-20') + i/16 END, 'novak', CASE WHEN i%7=0 THEN printf('S-%d', i%5) END "
            "FROM n;"));
        f.writeIni(QString());
        TDMR &dm = f.create();
        JournalFilterFields fields;
        // Other searches take the text after '=' as dateFrom; for "unresolved" that text is empty
        // and goes unused.
        if (search.startsWith(QLatin1String("id=")))
            fields.id = search.mid(3);
        else
            fields.dateFrom = search.section(QLatin1Char('='), 1);
        // Both builders return the statement as a list of parts; these are joined with blanks into
        // one statement to be explained.
        const QStringList statement = search == QLatin1String("unresolved")
                                          ? journalsql::unresolved(dm, 1, QStringLiteral("novak"), QString(), Today)
                                          : journalsql::filter(dm, fields, 1, Today);
        db::Query plan(&dm.DBR, QStringLiteral("QPlan"));
        plan.setSQL({QStringLiteral("EXPLAIN QUERY PLAN ") + statement.join(QLatin1Char(' '))});
        plan.Open();
        QStringList steps;
        for (plan.First(); !plan.Eof(); plan.Next())
            steps << plan.FieldByName(QStringLiteral("detail")).AsString();
        const QString text = steps.join(QStringLiteral("; "));
        // The test passes only if some plan step uses an index on the expected condition; the full
        // plan is printed on failure.
        QVERIFY2(text.contains(QLatin1String(" USING ")) && text.contains(condition), qPrintable(text));
    }

    void unusableValuesNeverReachTheStatement_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("date");
        QTest::newRow("decimal comma") << "12,50" << "";
        QTest::newRow("SQL in the amount") << "1 or 1=1" << "";
        // 31.02.2024 is written in full but names no day, so it is rejected rather than ignored
        // like a partial date.
        QTest::newRow("no date") << "" << "31.02.2024";
    }
    void unusableValuesNeverReachTheStatement()
    {
        QFETCH(QString, amount);
        QFETCH(QString, date);
        Journal j(QStringLiteral("SQLite"));
        JournalFilterFields f;
        f.amount = amount;
        f.dateFrom = date;
        // filter must throw EConvertError instead of building a statement from the value.
        QVERIFY_THROWS_EXCEPTION(EConvertError, journalsql::filter(*j.dm0, f, 1, Today));
        // After the throw, the same data module still runs emptyList's statement, which yields no
        // rows.
        QCOMPARE(j.ids(journalsql::emptyList()), QStringList());
    }

    void isSqlNumber_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("number");
        // isSqlNumber accepts what SQL reads as a numeric literal, with a sign, an exponent or a
        // leading point, and rejects a comma, an inner blank, hex and empty text.
        QTest::newRow("integer") << "12" << true;
        QTest::newRow("decimal point") << "12.50" << true;
        QTest::newRow("signed, exponent") << "-1.5e3" << true;
        QTest::newRow("leading point") << ".5" << true;
        QTest::newRow("decimal comma") << "12,50" << false;
        QTest::newRow("blank inside") << "1 2" << false;
        QTest::newRow("hex") << "0x10" << false;
        QTest::newRow("empty") << "" << false;
    }
    void isSqlNumber()
    {
        QFETCH(QString, text);
        QFETCH(bool, number);
        QCOMPARE(journalsql::isSqlNumber(text), number);
    }

    void quickFiltersToggle()
    {
        for (const QString &engine : testEngines()) {
            Journal j(engine);
            // Only "A-" is filled in, which gives the four A- records of office 1 whatever their
            // date.
            const QStringList base = journalsql::filter(*j.dm0, JournalFilterFields{"", "", "A-", "", "", "", "", "", "", ""}, 1, Today);
            // The parts are joined with CR LF into one text, and toggleFragment works on that text
            // as a whole.
            const QString text = base.join(QStringLiteral("\r\n"));
            QCOMPARE(j.ids(base), QStringList({"A-240001-", "A-240002-", "A-240003-", "A-240004-"}));
            // "Nezaradené" twice restores the list.
            const QString unfiled = journalsql::toggleFragment(text, journalsql::unfiledFragment());
            // Only a NULL id_spisu counts as unfiled: A-240003- has an empty id_spisu and is not
            // listed.
            QCOMPARE(j.ids({unfiled}), QStringList({"A-240001-", "A-240004-"}));
            QCOMPARE(journalsql::toggleFragment(unfiled, journalsql::unfiledFragment()), text);
            // Removal ignores case, as for a text written by hand.
            QCOMPARE(journalsql::toggleFragment(text + " and ID_SPISU IS NULL and id_spisu is null", journalsql::unfiledFragment()), text);
            // "Súvisiace" of a record whose id_rodica holds an apostrophe finds its chain and takes itself away again.
            const QString related = journalsql::toggleFragment(text, journalsql::relatedFragment(*j.dm0, QStringLiteral("X'Y")));
            // A-240002- and A-240003- both have id_rodica X'Y; the statement runs and finds them,
            // so the apostrophe does not end the literal.
            QCOMPARE(j.ids({related}), QStringList({"A-240002-", "A-240003-"}));
            QCOMPARE(journalsql::toggleFragment(related, journalsql::relatedFragment(*j.dm0, QStringLiteral("X'Y"))), text);
            // Without id_rodica: the records whose id_rodica is the empty text (none here).
            QCOMPARE(journalsql::relatedFragment(*j.dm0, QString()), QStringLiteral(" and ID_RODICA=''"));
            // Fragments may also be appended straight to the text; each leaves a single record of
            // the base list.
            QCOMPARE(j.ids({text + journalsql::recommendedFragment()}), QStringList({"A-240001-"}));
            QCOMPARE(j.ids({text + journalsql::unresolvedInternalFragment()}), QStringList({"A-240004-"}));
        }
    }

    void unresolvedList_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("department");
        QTest::addColumn<QStringList>("expected");
        for (const QString &e : testEngines()) {
            // A-240004- (31 days back) is not listed; the others of office 1 assigned to novak are.
            QTest::addRow("%s, user", qPrintable(e)) << e << "novak" << "Sekretariát" << QStringList{"A-240001-", "A-240003-"};
            // A record whose komu_pridel is the department's name is listed for a user it is not
            // assigned to.
            QTest::addRow("%s, department", qPrintable(e)) << e << "kovacova" << "Ekonomický odbor" << QStringList{"A-240002-"};
            // With no department, the record whose komu_pridel is empty, 2024-X, is listed.
            QTest::addRow("%s, user without department", qPrintable(e)) << e << "kovacova" << "" << QStringList{"2024-X"};
            // A quote after a backslash leaves the literal intact on every engine, so nothing is
            // found.
            QTest::addRow("%s, apostrophe in the name", qPrintable(e)) << e << "o'neil" << "x\\' or 1=1 -- " << QStringList{};
        }
    }
    void unresolvedList()
    {
        QFETCH(QString, engine);
        QFETCH(QString, user);
        QFETCH(QString, department);
        QFETCH(QStringList, expected);
        Journal j(engine);
        QCOMPARE(j.ids(journalsql::unresolved(*j.dm0, 1, user, department, Today)), expected);
    }

    void recordAndDossierLookups()
    {
        for (const QString &engine : testEngines()) {
            Journal j(engine);
            // recordById finds an office 2 record, so it is not limited by office.
            QCOMPARE(j.ids(journalsql::recordById(*j.dm0, QStringLiteral("B-240001-"))), QStringList({"B-240001-"}));
            // An id made of quotes and a condition finds nothing instead of widening the search.
            QCOMPARE(j.ids(journalsql::recordById(*j.dm0, QStringLiteral("' or 'a'='a"))), QStringList());
            // A-240002- is the only record whose id_spisu is that value.
            QCOMPARE(j.ids(journalsql::dossierRecords(*j.dm0, QStringLiteral("A-240002-"))), QStringList({"A-240002-"}));
        }
    }

    void dossierFilter()
    {
        for (const QString &engine : testEngines()) {
            Journal j(engine);
            const bool server = engine == QLatin1String("MariaDB");
            // Dossier dates use each engine's date form, as Journal's do.
            const QString day = server ? QStringLiteral("'2024-03-01'") : QStringLiteral("julianday('2024-03-01')");
            j.dm0->DBR.execute(QStringLiteral(
                "INSERT INTO RSpisy (c_podatelne, id_spisu, utvar, popis, d_vystav, d_vybav, kto_zapis, stav_spisu) VALUES "
                "(1, 'A-240001-', 'EKONOMICKÝ', 'Faktúry 50% zľava', %1, NULL, 'novak', 0),"
                "(1, 'A-240002-', 'SEKRETARIÁT', 'Žiadosti', %1, %1, 'kovacova', 0),"
                "(2, 'B-240001-', 'STAVEBNÝ', 'Povolenia', %1, NULL, 'novak', 0)").arg(day));
            j.dm0->Unlock();
            // Runs dossierFilter for office 1 through QRSpisy and returns the sorted id_spisu
            // values.
            auto dossiers = [&](const DossierFilterFields &f) {
                j.dm0->QRSpisy.setSQL(journalsql::dossierFilter(*j.dm0, f, 1));
                j.dm0->QRSpisy.Open();
                QStringList out;
                for (j.dm0->QRSpisy.First(); !j.dm0->QRSpisy.Eof(); j.dm0->QRSpisy.Next())
                    out << j.dm0->QRSpisy.FieldByName(QStringLiteral("id_spisu")).AsString();
                out.sort();
                return out;
            };
            DossierFilterFields all;
            all.openOnly = false;
            QCOMPARE(dossiers(all), QStringList({"A-240001-", "A-240002-"}));   // every creator, open and closed
            // The default settings leave out A-240002-, whose d_vybav is set.
            QCOMPARE(dossiers(DossierFilterFields{}), QStringList({"A-240001-"}));
            DossierFilterFields text;
            text.openOnly = false;
            // The % is taken literally and is found inside the description "Faktúry 50% zľava".
            text.text = QStringLiteral("0% z");
            QCOMPARE(dossiers(text), QStringList({"A-240001-"}));
            // A lone apostrophe is searched as text and finds nothing.
            text.text = QStringLiteral("'");
            QCOMPARE(dossiers(text), QStringList());
            DossierFilterFields unit;
            // The unit matches by its beginning, so SEKR finds SEKRETARIÁT.
            unit.unit = QStringLiteral("SEKR");
            unit.openOnly = false;
            QCOMPARE(dossiers(unit), QStringList({"A-240002-"}));
        }
    }

    void journalRowStyle_data()
    {
        QTest::addColumn<QString>("values");    // stav, typ, d_pridel set, d_vybav set
        QTest::addColumn<bool>("typeColumn");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<QString>("foreground");
        QTest::addColumn<QString>("background");
        QTest::addColumn<bool>("struck");
        // Near-black and near-white inputs let the checks tell a colour left unchanged from one
        // set to black or white.
        const QString def = QStringLiteral("#000001"), base = QStringLiteral("#fffffe");
        // A deleted record is struck through and grey on yellow; when selected it keeps the
        // selection colours but stays struck.
        QTest::newRow("deleted") << "-1,D,1,1" << false << false << "#c0c0c0" << "#ffff00" << true;
        QTest::newRow("deleted, selected") << "-1,D,1,1" << false << true << def << base << true;
        QTest::newRow("incoming unassigned") << "0,D,0,0" << false << false << "#000099" << base << false;
        // An incoming record without d_pridel is dark blue whether or not it is resolved.
        QTest::newRow("incoming resolved without assignment") << "0,D,0,1" << false << false << "#000099" << base << false;
        QTest::newRow("incoming assigned") << "0,D,1,0" << false << false << def << base << false;
        // State 2 gives grey on yellow.
        QTest::newRow("incoming assigned, resolved, published") << "2,D,1,1" << false << false << "#666666" << "#ffff00" << false;
        // An outgoing record colours only its type cell green; its other cells keep the given
        // colours.
        QTest::newRow("outgoing, type cell") << "0,O,0,0" << true << false << "#008000" << base << false;
        QTest::newRow("outgoing, other cell") << "0,O,0,0" << false << false << def << base << false;
        QTest::newRow("internal") << "0,I,0,0" << true << false << def << base << false;
        // Selection overrides state 2's colours.
        QTest::newRow("selected keeps selection colours") << "2,D,0,0" << false << true << def << base << false;
    }
    void journalRowStyle()
    {
        QFETCH(QString, values);
        QFETCH(bool, typeColumn);
        QFETCH(bool, selected);
        QFETCH(QString, foreground);
        QFETCH(QString, background);
        QFETCH(bool, struck);
        // The four values are the state, typ_posty1, and flags for whether d_pridel and d_vybav
        // get Today.
        const QStringList v = values.split(QLatin1Char(','));
        Journal j(QStringLiteral("SQLite"));
        // A plain query: the record's state is set in memory, no rule runs.
        db::Query q(&j.dm0->DBR);
        q.setSQL(journalsql::recordById(*j.dm0, QStringLiteral("A-240001-")));
        q.Open();
        q.Edit();
        q.FieldByName(QStringLiteral("stav_posty")).setAsInteger(v[0].toInt());
        q.FieldByName(QStringLiteral("typ_posty1")).setAsString(v[1]);
        // A set flag stores Today at midnight; otherwise the field is set null.
        q.FieldByName(QStringLiteral("d_pridel")).setValue(v[2] == "1" ? QVariant(QDateTime(Today, QTime())) : QVariant());
        q.FieldByName(QStringLiteral("d_vybav")).setValue(v[3] == "1" ? QVariant(QDateTime(Today, QTime())) : QVariant());
        q.Post();
        // The style holds background, foreground, font and the selected flag, and journalCell
        // changes it in place.
        widgets::CellStyle style{QColor(QStringLiteral("#fffffe")), QColor(QStringLiteral("#000001")), QFont(), selected};
        // typ_posty1 is the type column; vec stands for any other cell.
        const db::Field *field = typeColumn ? q.FindField(QStringLiteral("typ_posty1")) : q.FindField(QStringLiteral("vec"));
        // Row 0 is the one record just edited.
        rowstyle::journalCell(q, 0, field, style);
        QCOMPARE(style.foreground.name(), foreground);
        QCOMPARE(style.background.name(), background);
        QCOMPARE(style.font.strikeOut(), struck);
    }

    void dossierRowStyle()
    {
        Journal j(QStringLiteral("SQLite"));
        // A is closed because d_vybav is set, and B is open; ordering by id_spisu makes them rows
        // 0 and 1.
        j.dm0->DBR.execute(QStringLiteral("INSERT INTO RSpisy (c_podatelne, id_spisu, d_vybav) VALUES (1, 'A', julianday('2024-01-01')), (1, 'B', NULL)"));
        j.dm0->QRSpisy.setSQLText(QStringLiteral("select * from RSpisy order by id_spisu"));
        j.dm0->QRSpisy.Open();
        for (const bool selected : {false, true}) {
            widgets::CellStyle closed{Qt::white, Qt::black, QFont(), selected};
            rowstyle::dossierCell(j.dm0->QRSpisy, 0, closed);
            // A closed dossier turns grey only when it is not selected.
            QCOMPARE(closed.foreground, selected ? QColor(Qt::black) : QColor(0x80, 0x80, 0x80));
            widgets::CellStyle open{Qt::white, Qt::black, QFont(), selected};
            rowstyle::dossierCell(j.dm0->QRSpisy, 1, open);
            // An open dossier keeps the given foreground in both cases.
            QCOMPARE(open.foreground, QColor(Qt::black));
        }
    }
};

QTEST_MAIN(TestJournalSql)
#include "tst_journalsql.moc"
