// The data module: start-up configuration, SQL dialect helpers, users, offices and rights.
#include "DataModuleFixture.h"

#include "util/Errors.h"

#include <QDir>
#include <QRegularExpression>
#include <QTest>
#ifdef Q_OS_LINUX
#include <sys/stat.h>
#endif

using widgets::MsgButtons;
using widgets::MsgIcon;
using widgets::MsgResult;

namespace {

// Reads a whole file so it can be compared before and after a step. A file that cannot be opened
// gives the marker "(missing)", so a file that is absent both times still compares equal.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}

}  // namespace

// Each test slot builds its own DataModuleFixture, so every case starts from a fresh folder,
// database and dialog script. Each slot ending in _data fills the rows for the slot of the same
// name, and QFETCH reads them back by column name.
class TestDataModule : public QObject {
    Q_OBJECT

private slots:
    // How a mark reads in the mark lists: code, description and retention in words.
    void markListText_data()
    {
        QTest::addColumn<QString>("popis");
        QTest::addColumn<QVariant>("lehota");
        QTest::addColumn<QString>("text");
        QTest::newRow("five years") << "Sťažnosti" << QVariant(5) << "A1-05 Sťažnosti (5 rokov)";
        QTest::newRow("one year") << "Sťažnosti" << QVariant(1) << "A1-05 Sťažnosti (1 rok)";
        QTest::newRow("three years") << "Sťažnosti" << QVariant(3) << "A1-05 Sťažnosti (3 roky)";
        QTest::newRow("no retention") << "Sťažnosti" << QVariant() << "A1-05 Sťažnosti";
        QTest::newRow("no description") << "" << QVariant(10) << "A1-05 (10 rokov)";
    }
    void markListText()
    {
        QFETCH(QString, popis);
        QFETCH(QVariant, lehota);
        QFETCH(QString, text);
        // ZnackaText is called on the class, so no module, database or fixture is needed for these
        // rows.
        QCOMPARE(TDMR::ZnackaText(QStringLiteral("A1-05"), popis, lehota), text);
    }

    // The defaults differ: with no INI file both Zmena values are 0, but with any file, even an
    // empty one, they are 1. Only a leading 1 turns KontrolnyKod on, so "true" stays false and
    // "1yes" is true. A non-numeric integer falls back to the default. Section and key names match
    // without case, and string values are taken exactly as written, including quotes, semicolons
    // or nothing.
    void iniOptions_data()
    {
        QTest::addColumn<bool>("withIni");
        QTest::addColumn<QString>("ini");
        QTest::addColumn<int>("zaznamyZmena");
        QTest::addColumn<int>("prilohyZmena");
        QTest::addColumn<bool>("kontrolnyKod");
        QTest::addColumn<QString>("znackaFaktur");
        QTest::addColumn<QString>("typ3");
        QTest::newRow("no INI file") << false << "" << 0 << 0 << false << "EF" << ",D,E,P";
        QTest::newRow("empty INI file") << true << "" << 1 << 1 << false << "EF" << ",D,E,P";
        QTest::newRow("only a leading 1 is true")
            << true << "[Zaznamy]\nKontrolnyKod=true\n" << 1 << 1 << false << "EF" << ",D,E,P";
        QTest::newRow("leading 1") << true << "[Zaznamy]\nKontrolnyKod=1yes\n" << 1 << 1 << true << "EF" << ",D,E,P";
        QTest::newRow("empty boolean gives the default")
            << true << "[Zaznamy]\nKontrolnyKod=\n" << 1 << 1 << false << "EF" << ",D,E,P";
        QTest::newRow("integer that is no number gives the default")
            << true << "[Zaznamy]\nZmena=dva\n[Prilohy]\nZmena=0\n" << 1 << 0 << false << "EF" << ",D,E,P";
        QTest::newRow("sections and keys without case")
            << true << "[ZAZNAMY]\nzmena=2\nznackafaktur=FA\n[prilohy]\nZMENA=3\n" << 2 << 3 << false << "FA" << ",D,E,P";
        QTest::newRow("values kept as written")
            << true << "[Ciselniky]\nTyp3=,\"A B\",C;x\n[Zaznamy]\nZnackaFaktur=\n" << 1 << 1 << false << ""
            << ",\"A B\",C;x";
    }
    void iniOptions()
    {
        QFETCH(bool, withIni);
        QFETCH(QString, ini);
        // The database and the INI file must exist before create(), because the module reads its
        // settings and connects while it is being created.
        DataModuleFixture f;
        f.createDatabase();
        if (withIni)
            f.writeIni(ini);
        TDMR &dm = f.create();
        QFETCH(int, zaznamyZmena);
        QFETCH(int, prilohyZmena);
        QFETCH(bool, kontrolnyKod);
        QFETCH(QString, znackaFaktur);
        QFETCH(QString, typ3);
        QCOMPARE(dm.ZaznamyZmena, zaznamyZmena);
        QCOMPARE(dm.PrilohyZmena, prilohyZmena);
        QCOMPARE(dm.UseKontrolnyKod, kontrolnyKod);
        QCOMPARE(dm.ZnackaFaktur, znackaFaktur);
        QCOMPARE(dm.Typ3, typ3);
        // Without a Databaza key the database beside the program is opened with SQLite.
        QVERIFY(!dm.ConnectionFailed);
        QCOMPARE(dm.Driver, QStringLiteral("SQLite"));
        QCOMPARE(dm.DBR.DatabaseName, f.folder() + QStringLiteral("Kolvar.sdb"));
        QCOMPARE(dm.Uzivatel.Meno, QStringLiteral("novak"));
        // No dialog may appear for a working start-up; scriptProblems() supplies the failure text
        // if the dialog script was not met.
        QVERIFY2(f.dialogs.calls().isEmpty(), qPrintable(f.dialogs.scriptProblems()));
    }

    // Driver names match without case, so "sqlite" still picks the SQLite3 connector. The other
    // drivers go through ODBC: the Databaza string is split on semicolons into Params, blanks
    // inside a part are kept, and a CHARSET part is also copied into CharSet. DatabaseName stays
    // empty.
    void driverConfiguration_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QString>("databaza");
        QTest::addColumn<QString>("connectorType");
        QTest::addColumn<QStringList>("params");
        QTest::addColumn<QString>("charset");
        QTest::newRow("driver names compare with case") << "sqlite" << "" << "SQLite3" << QStringList() << "";
        QTest::newRow("ODBC with a character set")
            << "MSSQL" << "DSN=kolvar-neexistuje;CHARSET=UTF8" << "ODBC"
            << QStringList{"DSN=kolvar-neexistuje", "CHARSET=UTF8"} << "UTF8";
        QTest::newRow("ODBC without a character set, blanks kept")
            << "MySQL" << "DRIVER={Neexistujuci ovladac};SERVER=127.0.0.1;PWD=tajne heslo" << "ODBC"
            << QStringList{"DRIVER={Neexistujuci ovladac}", "SERVER=127.0.0.1", "PWD=tajne heslo"} << "";
    }
    void driverConfiguration()
    {
        QFETCH(QString, driver);
        QFETCH(QString, databaza);
        QFETCH(QString, connectorType);
        QFETCH(QStringList, params);
        QFETCH(QString, charset);
        DataModuleFixture f;
        f.createDatabase();
        // A Databaza line is written only for the rows that have one. Adresar=Databaza shows that
        // the [Prilohy] setting is still read even though connecting fails.
        f.writeIni(QStringLiteral("[Konfiguracia]\nDriver=%1\n%2[Prilohy]\nAdresar=Databaza\n")
                       .arg(driver, databaza.isEmpty() ? QString() : QStringLiteral("Databaza=%1\n").arg(databaza)));
        // Exactly one Ok is queued, for the error message that the failed connection must show.
        f.dialogs.queueMessage(MsgResult::Ok);
        TDMR &dm = f.create();
        QCOMPARE(dm.DBR.ConnectorType, connectorType);
        QCOMPARE(dm.DBR.Params, params);
        QCOMPARE(dm.DBR.CharSet, charset);
        QVERIFY(dm.DBR.DatabaseName.isEmpty());
        // None of these can be opened here: the error is shown and the last steps are skipped.
        QVERIFY(dm.ConnectionFailed);
        QCOMPARE(f.dialogs.calls().size(), 1);
        const auto call = f.dialogs.calls().first();
        QCOMPARE(call.icon, MsgIcon::Error);
        QVERIFY(!call.text.isEmpty());
        // The error text must not repeat the password part of the connection string.
        QVERIFY2(!call.text.contains(QStringLiteral("tajne")), qPrintable(call.text));
        QCOMPARE(dm.PrilohyAdresar, QStringLiteral("Databaza"));
        QVERIFY(dm.Uzivatel.Meno.isEmpty());
    }

    // The INI file names a database that does not exist, and createDatabase is deliberately not
    // called.
    void missingDatabaseIsReported()
    {
        DataModuleFixture f;
        f.writeIni(QStringLiteral("[Konfiguracia]\nDatabaza=%1\n").arg(f.folder() + QStringLiteral("ine.sdb")));
        f.dialogs.queueMessage(MsgResult::Ok);
        TDMR &dm = f.create();
        QVERIFY(dm.ConnectionFailed);
        QVERIFY(!QFile::exists(f.folder() + QStringLiteral("ine.sdb")));  // never created by the program
        QCOMPARE(f.dialogs.calls().size(), 1);
        QVERIFY(f.dialogs.calls().first().text.contains(QStringLiteral("ine.sdb")));
        // No Adresar key is written here, so the attachments folder stays empty after the failure.
        QVERIFY(dm.PrilohyAdresar.isEmpty());
        QVERIFY(dm.Uzivatel.Meno.isEmpty());
        // The windows' own reads then fail with a database error instead of crashing.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, dm.QKolvar.Open());
    }

    // The kind column chooses how the database file is spoiled. A kind containing '=' is instead
    // an ODBC connection string that is written as Databaza.
    void unusableDatabaseIsExplained_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("explanation");  // what failed and what to do
        QTest::addColumn<QString>("engineText");   // the engine's words, after it
        QTest::newRow("not a database") << "text" << "nie je databáza alebo je poškodený" << "file is not a database";
        QTest::newRow("damaged") << "damaged" << "je poškodená. Ukončite program" << "database disk image is malformed";
        QTest::newRow("empty file") << "empty" << "je prázdna alebo to nie je databáza programu Kolvar"
                                    << "chýbajúce tabuľky: Kolvar, KolvarPrilohy";
        QTest::newRow("tables missing") << "tables" << "chýbajú niektoré tabuľky programu Kolvar"
                                        << "chýbajúce tabuľky: RUtvary, RAkcie";
#ifdef Q_OS_LINUX
        QTest::newRow("read-only") << "readonly" << "nie je možné zapisovať: súbor alebo jeho priečinok je len na čítanie"
                                   << "attempt to write a readonly database";
        QTest::newRow("read-only folder, writable file")
            << "readonlyfolder" << "nie je možné zapisovať: súbor alebo jeho priečinok je len na čítanie"
            << "unable to create a file in the folder";
#endif
        QTest::newRow("ODBC data source unknown") << "DSN=kolvar-neexistuje" << "K databázovému serveru sa nepodarilo pripojiť"
                                                  << "Data source name not found";
        // An empty mariaDbConnection() means no server is set up for the tests, so the extra row
        // is left out.
        if (!mariaDbConnection().isEmpty()) {
            // The server's driver, pointed at a port nobody listens on.
            QString closed = mariaDbConnection();
            // Any port number is replaced by 1, for example "PORT=3306" becomes "PORT=1", so the
            // server's driver is used but nothing answers.
            closed.replace(QRegularExpression(QStringLiteral("PORT=\\d+")), QStringLiteral("PORT=1"));
            QTest::newRow("ODBC server not answering") << closed << "K databázovému serveru sa nepodarilo pripojiť"
                                                       << "Can't connect";
        }
    }
    void unusableDatabaseIsExplained()
    {
        QFETCH(QString, kind);
        QFETCH(QString, explanation);
        QFETCH(QString, engineText);
        DataModuleFixture f;
        const QString file = f.folder() + QStringLiteral("Kolvar.sdb");
        auto write = [&](const QByteArray &bytes) {
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            out.write(bytes);
        };
        // ODBC rows only write the INI file and leave no database file in the folder.
        const bool odbc = kind.contains(QLatin1Char('='));
        if (odbc) {
            f.writeIni(QStringLiteral("[Konfiguracia]\nDriver=MySQL\nDatabaza=%1\n").arg(kind));
        } else if (kind == QLatin1String("text")) {
            write(QByteArray("Toto je zoznam pošty, nie databáza.\n").repeated(40));
        } else if (kind == QLatin1String("empty")) {
            write(QByteArray());
        } else if (kind == QLatin1String("tables")) {
            // createDatabase runs the extra SQL after building the demo database. Here it drops
            // the two tables that the expected engine text names.
            f.createDatabase(QStringLiteral("DROP TABLE RUtvary; DROP TABLE RAkcie;"));
        } else {
            f.createDatabase();
            // The damaged row starts from a well-formed database and overwrites eight bytes at
            // offset 100 with 0xff. The engine must then report a malformed image instead of a
            // missing file.
            if (kind == QLatin1String("damaged")) {
                QFile out(file);
                QVERIFY(out.open(QIODevice::ReadWrite) && out.seek(100));
                out.write(QByteArray(8, '\xff'));  // the page of the table list
            } else {
#ifdef Q_OS_LINUX
                // Mode 0755 lets only the owner write in the folder. The file gets 0444 for
                // "readonly", or 0666 for "readonlyfolder", where only the folder blocks new
                // files. Both rows then run create() under AccessAsNobody.
                QVERIFY(chmod(QFile::encodeName(f.dir.path()).constData(), 0755) == 0);
                QVERIFY(chmod(QFile::encodeName(file).constData(), kind == QLatin1String("readonly") ? 0444 : 0666) == 0);
#endif
            }
        }
        // The bytes are taken before create() so the last check can prove the failed open changed
        // nothing.
        const QByteArray before = fileBytes(file);
        f.dialogs.queueMessage(MsgResult::Ok);
        {
            // The optional lives only inside this block, so AccessAsNobody covers create() alone
            // and has ended before the checks and the second fileBytes call.
            std::optional<AccessAsNobody> nobody;
            if (kind.startsWith(QLatin1String("readonly")))
                nobody.emplace();
            f.create();
        }
        // create()'s result is not kept from inside the block, so the module is reached through
        // f.dm afterwards.
        TDMR &dm = *f.dm;
        QVERIFY(dm.ConnectionFailed);
        QVERIFY(!dm.DBR.Connected());
        QVERIFY(dm.Uzivatel.Meno.isEmpty());
        QCOMPARE(f.dialogs.calls().size(), 1);
        const auto call = f.dialogs.calls().first();
        QCOMPARE(call.icon, MsgIcon::Error);
        const qsizetype said = call.text.indexOf(explanation);
        const qsizetype details = call.text.indexOf(QStringLiteral("\n\nPodrobnosti pre správcu: "));
        // The explanation must come first, then the "Podrobnosti pre správcu" marker, then the
        // engine's text. If any of the three is missing, indexOf gives -1 and the chain of
        // comparisons fails.
        QVERIFY2(said >= 0 && said < details && details < call.text.indexOf(engineText), qPrintable(call.text));
        // ODBC rows have no file path, so only file-based rows must name the file in the message.
        if (!odbc)
            QVERIFY2(call.text.contains(file), qPrintable(call.text));
        // Nothing was written.
        QCOMPARE(fileBytes(file), before);
    }

    // $P and $C are expanded both in the INI value and in the expected result, so the rows stay
    // independent of the temporary folder.
    void attachmentsFolder_data()
    {
        QTest::addColumn<QString>("adresar");
        QTest::addColumn<bool>("commonAvailable");
        QTest::addColumn<QString>("expected");  // $P program folder, $C common folder
        QTest::newRow("in the database") << "Databaza" << true << "";
        QTest::newRow("existing folder kept") << "$P" << true << "$P";
        QTest::newRow("missing folder") << "$P/nie-je" << true << "$C/Kolvar/Prilohy";
        QTest::newRow("empty value") << "" << true << "$C/Kolvar/Prilohy";
        // With no common folder, the fallback is the program folder plus "Prilohy". folder()
        // already ends in a separator, as folder() + "Kolvar.sdb" shows, so nothing is inserted
        // between them.
        QTest::newRow("no common folder") << "$P/nie-je" << false << "$PPrilohy";
    }
    void attachmentsFolder()
    {
        QFETCH(QString, adresar);
        QFETCH(bool, commonAvailable);
        QFETCH(QString, expected);
        DataModuleFixture f;
        f.createDatabase();
        const QString common = f.dir.path() + QStringLiteral("/spolocne");
        auto expand = [&](QString s) {
            return s.replace(QStringLiteral("$P"), f.folder()).replace(QStringLiteral("$C"), common);
        };
        f.writeIni(QStringLiteral("[Prilohy]\nAdresar=%1\n").arg(expand(adresar)));
        // The second argument is the common folder; an empty string means none is available.
        TDMR &dm = f.create(QStringLiteral("novak"), commonAvailable ? common : QString());
        QCOMPARE(dm.PrilohyAdresar, expand(expected));
    }

    // When the date separator does not occur in the short date format, construction replaces it
    // with the first hyphen, slash or point found in the format. For example, "yyyy/MM-dd" with
    // ":" becomes "/", because the slash comes before the hyphen. A format with only blanks keeps
    // its separator.
    void dateSeparatorRepair_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<QString>("repaired");
        QTest::newRow("separator missing, hyphens used") << "dd-MM-yyyy" << "/" << "-";
        QTest::newRow("first of several kinds wins") << "yyyy/MM-dd" << ":" << "/";
        QTest::newRow("none of the three: unchanged") << "dd MM yyyy" << "/" << "/";
        QTest::newRow("separator present: unchanged") << "d.M.yyyy" << "." << ".";
    }
    void dateSeparatorRepair()
    {
        QFETCH(QString, format);
        QFETCH(QString, separator);
        QFETCH(QString, repaired);
        DataModuleFixture f;
        f.createDatabase();
        // The module is built directly from a TDMRSetup so the format settings can be passed in.
        // The check reads FormatSettings::current(), so construction must install the repaired
        // settings globally.
        TDMRSetup setup;
        setup.programFolder = f.folder();
        setup.iniFileName = QStringLiteral("kolvar.ini");
        setup.logonName = QStringLiteral("novak");
        platform::FormatSettings fs = platform::FormatSettings::slovak();
        fs.shortDateFormat = format;
        // Only the first character of the separator column is used.
        fs.dateSeparator = separator.at(0);
        setup.formats = fs;
        TDMR dm(setup);
        QCOMPARE(QString(platform::FormatSettings::current().dateSeparator), repaired);
    }

    // MS SQL and MS Access put TOP n after "select", or after "distinct" when it is there, and
    // keep the query's own letter case. Firebird appends ROWS n, while SQLite and MySQL append
    // LIMIT n.
    void limitSQL_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("limited");
        QTest::newRow("MS SQL distinct") << "MSSQL" << "select distinct vec from Kolvar" << "select distinct TOP 20 vec from Kolvar";
        QTest::newRow("MS Access distinct, mixed case")
            << "MSAccess" << "SeLeCt DISTINCT odosielatel FROM Kolvar" << "SeLeCt DISTINCT TOP 20 odosielatel FROM Kolvar";
        QTest::newRow("MS SQL plain") << "MSSQL" << "select vec from Kolvar" << "select TOP 20 vec from Kolvar";
        QTest::newRow("Firebird") << "Firebird" << "select distinct vec from Kolvar" << "select distinct vec from Kolvar ROWS 20";
        QTest::newRow("SQLite") << "SQLite" << "select distinct vec from Kolvar" << "select distinct vec from Kolvar LIMIT 20";
        QTest::newRow("MySQL") << "MySQL" << "SELECT DISTINCT odosielatel FROM Kolvar" << "SELECT DISTINCT odosielatel FROM Kolvar LIMIT 20";
    }
    void limitSQL()
    {
        QFETCH(QString, driver);
        QFETCH(QString, sql);
        QFETCH(QString, limited);
        DataModuleFixture f;
        f.createDatabase();
        TDMR &dm = f.create();
        // The dialect is chosen from the driver when the module connects; set as that would.
        dm.DBR.Dialect = db::SqlDialect::fromDriver(driver);
        QCOMPARE(dm.LimitSQL(sql, 20), limited);
    }

    // For SQLite a date becomes julianday of the date alone, so the 10:30 time is dropped.
    // Day-month-year text is parsed, so "5.3.2024" gives '2024-03-05'. Impossible dates and an
    // empty masked edit throw EConvertError.
    void sqlDates()
    {
        DataModuleFixture f;
        f.createDatabase();
        TDMR &dm = f.create();
        QCOMPARE(dm.SQLDate(QDateTime(QDate(2024, 3, 1), QTime(10, 30))), QStringLiteral("julianday('2024-03-01')"));
        QCOMPARE(dm.SQLDateText(QStringLiteral("5.3.2024")), QStringLiteral("julianday('2024-03-05')"));
        QVERIFY_THROWS_EXCEPTION(EConvertError, dm.SQLDateText(QStringLiteral("31.2.2024")));
        QVERIFY_THROWS_EXCEPTION(EConvertError, dm.SQLDateText(QStringLiteral("  .  .20  ")));
        // A server engine (the dialect is chosen from the driver when the module connects).
        dm.DBR.Dialect = db::SqlDialect::fromDriver(QStringLiteral("MySQL"));
        // A server dialect gives a plain quoted ISO date instead of a julianday call.
        QCOMPARE(dm.SQLDate(QDate(2024, 1, 31)), QStringLiteral("'2024-01-31'"));
    }

    // Accepted text is day.month.year with optional leading zeros and blanks. Trailing text, a
    // fourth number, another separator, an impossible day or a blank mask are all rejected.
    void dateTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("literal");  // empty: not a date
        QTest::newRow("short") << "5.3.2024" << "julianday('2024-03-05')";
        QTest::newRow("leading zeros and blanks") << " 05. 03. 2024 " << "julianday('2024-03-05')";
        // Two-digit years lie within fifty years back from now.
        const int year = QDate::currentDate().year();
        // For example, in 2025 with back 49 the text "5.3.76" must give 1976, and with back 0
        // "5.3.25" must give 2025. The year is zero-padded to two digits, so 2005 becomes "05".
        for (int back : {0, 30, 49}) {
            QTest::newRow(qPrintable(QStringLiteral("two-digit year, %1 years back").arg(back)))
                << QStringLiteral("5.3.%1").arg((year - back) % 100, 2, 10, QLatin1Char('0'))
                << QStringLiteral("julianday('%1-03-05')").arg(year - back);
        }
        QTest::newRow("text after the year") << "5.3.2024abc" << "";
        QTest::newRow("a fourth number") << "5.3.2024 7" << "";
        QTest::newRow("another separator") << "5-3-2024" << "";
        QTest::newRow("no such day") << "31.2.2024" << "";
        QTest::newRow("empty masked edit") << "  .  .20  " << "";
    }
    void dateTexts()
    {
        QFETCH(QString, text);
        QFETCH(QString, literal);
        DataModuleFixture f;
        f.createDatabase();
        TDMR &dm = f.create();
        if (literal.isEmpty())
            QVERIFY_THROWS_EXCEPTION(EConvertError, dm.SQLDateText(text));
        else
            QCOMPARE(dm.SQLDateText(text), literal);
    }

    // parseFloat accepts the locale's decimal separator and also a point, unless the point is the
    // thousands separator. Any grouped number is rejected, and a comma is not taken as a decimal
    // when the point is the decimal separator.
    void decimalNumbers_data()
    {
        QTest::addColumn<QString>("decimal");
        QTest::addColumn<QString>("thousands");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<double>("value");
        QTest::newRow("comma locale") << "," << " " << "1,25" << true << 1.25;
        QTest::newRow("comma locale, point too") << "," << " " << "1.25" << true << 1.25;
        QTest::newRow("comma locale, grouped") << "," << " " << "1 250,5" << false << 0.0;
        QTest::newRow("point grouping comma: no thousands") << "." << "," << "1,5" << false << 0.0;
        QTest::newRow("point locale") << "." << "," << "1.5" << true << 1.5;
        QTest::newRow("point groups thousands") << "," << "." << "1.500" << false << 0.0;
        QTest::newRow("not a number") << "," << " " << "dva" << false << 0.0;
    }
    void decimalNumbers()
    {
        QFETCH(QString, decimal);
        QFETCH(QString, thousands);
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(double, value);
        // These rows test FormatSettings alone, so no fixture or database is built.
        platform::FormatSettings fs = platform::FormatSettings::slovak();
        fs.decimalSeparator = decimal.at(0);
        fs.thousandSeparator = thousands.at(0);
        double read = 0;
        QCOMPARE(fs.parseFloat(text, &read), ok);
        if (ok)
            QCOMPARE(read, value);
    }

    // QueryInt gives 0 both when there is no row and when the value is null. max(akcia) over the
    // demo RAkcie table is 8.
    void queryInt_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<int>("result");
        QTest::newRow("no rows") << "select akcia from RAkcie where akcia=99" << 0;
        QTest::newRow("null maximum") << "select max(c_posty) from Kolvar" << 0;
        QTest::newRow("a number") << "select max(akcia) from RAkcie" << 8;
    }
    void queryInt()
    {
        QFETCH(QString, sql);
        QFETCH(int, result);
        DataModuleFixture f;
        f.createDatabase();
        TDMR &dm = f.create();
        QCOMPARE(dm.QueryInt(sql), result);
        // QueryInt must leave the shared Query closed, so later calls can reuse it.
        QVERIFY(!dm.Query.Active());
    }

    // Sk maps to SKK, Kč to CZK, and the euro sign as well as any other symbol to EUR.
    void domacaMena_data()
    {
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QString>("currency");
        QTest::newRow("koruna slovenská") << "Sk" << "SKK";
        QTest::newRow("koruna česká") << "Kč" << "CZK";
        QTest::newRow("euro") << "€" << "EUR";
        QTest::newRow("anything else") << "$" << "EUR";
    }
    void domacaMena()
    {
        QFETCH(QString, symbol);
        QFETCH(QString, currency);
        DataModuleFixture f;
        f.createDatabase();
        TDMR &dm = f.create();
        platform::FormatSettings fs = platform::FormatSettings::current();
        fs.currencyString = symbol;
        // The currency is changed after create(), so DomacaMena must read the current settings at
        // the time it is called.
        platform::FormatSettings::setCurrent(fs);
        QCOMPARE(dm.DomacaMena(), currency);
    }

    // The invoice prefix must match at the start with the same letter case, and an empty prefix
    // never marks an invoice.
    void isFaktura_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("znacka");
        QTest::addColumn<bool>("faktura");
        QTest::newRow("invoice mark") << "EF" << "EF-12" << true;
        QTest::newRow("case matters") << "EF" << "ef-12" << false;
        QTest::newRow("other mark") << "EF" << "A1-05" << false;
        QTest::newRow("empty prefix: nothing is an invoice") << "" << "EF-12" << false;
    }
    void isFaktura()
    {
        QFETCH(QString, prefix);
        QFETCH(QString, znacka);
        QFETCH(bool, faktura);
        DataModuleFixture f;
        f.createDatabase();
        TDMR &dm = f.create();
        // Setting ZnackaFaktur after create() overrides whatever the INI file gave.
        dm.ZnackaFaktur = prefix;
        QCOMPARE(dm.IsFaktura(znacka), faktura);
    }

    void znakPodatelne()
    {
        DataModuleFixture f;
        f.createDatabase();
        TDMR &dm = f.create();
        // Office 2 gives the letter "B", and 7 gives "?".
        QCOMPARE(dm.ZnakPodatelne(2), QStringLiteral("B"));
        QCOMPARE(dm.ZnakPodatelne(7), QStringLiteral("?"));
    }

    // The rows column holds "office,user,rights" entries separated by semicolons. A rights value
    // of 0 gives nothing, 1 read only, and 2 or more, or no matching row, both read and write.
    // User names match without case, and an empty-name row counts only for an empty user name.
    void rights_data()
    {
        QTest::addColumn<QString>("rows");  // office,user,rights;...
        QTest::addColumn<QString>("user");
        QTest::addColumn<int>("office");
        QTest::addColumn<bool>("read");
        QTest::addColumn<bool>("write");
        const QString novak = QStringLiteral("1,NOVAK,1;2,NOVAK,0");
        QTest::newRow("read, name without case") << novak << "Novak" << 1 << true << false;
        QTest::newRow("none") << novak << "Novak" << 2 << false << false;
        QTest::newRow("no row: read and write") << novak << "Novak" << 3 << true << true;
        QTest::newRow("two or more: read and write") << "1,novak,5" << "Novak" << 1 << true << true;
        QTest::newRow("empty name matches only the empty row") << "1,,1;1,novak,0" << "" << 1 << true << false;
        QTest::newRow("empty row does not count for others") << "5,,1" << "novak" << 5 << true << true;
        QTest::newRow("empty name without a row") << "1,novak,0" << "" << 1 << true << true;
    }
    void rights()
    {
        QFETCH(QString, rows);
        QFETCH(QString, user);
        QFETCH(int, office);
        QFETCH(bool, read);
        QFETCH(bool, write);
        DataModuleFixture f;
        f.createDatabase(insertUsers(rows), false);
        TDMR &dm = f.create(user);
        // The rights are computed for the office chosen by SetPodatelna, which takes a qint16.
        dm.SetPodatelna(qint16(office));
        const TOpravnenie r = dm.Opravnenie();
        QCOMPARE(r.read, read);
        QCOMPARE(r.write, write);
    }

    // Here names are compared with case, unlike in the rights. A user is offered the offices of
    // their own rows with rights above zero, plus those of empty-name rows. With no own row, every
    // office in RPodatelne is offered: 1, 2 and 5. A name with an apostrophe or SQL in it stays a
    // plain literal, so the injected text matches no row and every office is offered.
    void offeredOffices_data()
    {
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QList<int>>("offices");
        QTest::newRow("compared with case: Novak has no row, sees all")
            << "1,NOVAK,1;2,NOVAK,0" << "Novak" << QList<int>{1, 2, 5};
        QTest::newRow("own rows above zero") << "1,NOVAK,1;2,NOVAK,0" << "NOVAK" << QList<int>{1};
        QTest::newRow("empty-name row widens the list") << "1,novak,2;5,,1" << "novak" << QList<int>{1, 5};
        QTest::newRow("no row at all: every office") << "1,novak,2" << "kovac" << QList<int>{1, 2, 5};
        QTest::newRow("apostrophe in the name stays a literal")
            << "1,o'brien,2;2,x,1" << "o'brien" << QList<int>{1};
        QTest::newRow("name trying to widen the list")
            << "1,novak,2;2,x,1" << "novak') or 1=1 or ('" << QList<int>{1, 2, 5};
    }
    void offeredOffices()
    {
        QFETCH(QString, rows);
        QFETCH(QString, user);
        QFETCH(QList<int>, offices);
        DataModuleFixture f;
        f.createDatabase(insertUsers(rows) + QStringLiteral(
            "INSERT INTO RPodatelne VALUES (1,'A','Prvá'); INSERT INTO RPodatelne VALUES (2,'B','Druhá');"
            "INSERT INTO RPodatelne VALUES (5,'E','Piata');"), false);
        TDMR &dm = f.create(user);
        db::Query q(&dm.DBR);
        // offeredOfficesSQL only returns the statement, so it is run here through a separate Query
        // on the module's connection.
        q.setSQL(dm.offeredOfficesSQL());
        q.Open();
        QList<int> found;
        for (q.First(); !q.Eof(); q.Next())
            found << int(q.FieldByName(QStringLiteral("c_podatelne")).AsInteger());
        QCOMPARE(found, offices);
    }

    // Utvary lists the office's department names in double quotes, separated by commas, with inner
    // quotes doubled. For example, Odbor "A" becomes "Odbor ""A""". An office with no departments
    // gives an empty string.
    void departments()
    {
        DataModuleFixture f;
        f.createDatabase(QStringLiteral("INSERT INTO RUtvary VALUES (3, 'Odbor \"A\"', '');"));
        TDMR &dm = f.create(QStringLiteral("kovacova"));
        dm.SetPodatelna(2);
        QCOMPARE(dm.Utvary, QStringLiteral("\"Stavebný úrad\",\"Územné plánovanie\""));
        dm.SetPodatelna(4);
        QCOMPARE(dm.Utvary, QString());
        dm.SetPodatelna(3);
        QCOMPARE(dm.Utvary, QStringLiteral("\"Odbor \"\"A\"\"\""));
        // Filling Utvary must also leave the shared Query closed.
        QVERIFY(!dm.Query.Active());
    }

    // UtvarUzivatela keeps its value for the same office: an update followed by Unlock() still
    // shows the old department. Only after QRUzivatelia is closed does returning to office 1 show
    // the new value. An office with no row gives an empty string.
    void userDepartmentFollowsTheOffice()
    {
        DataModuleFixture f;
        f.createDatabase();
        TDMR &dm = f.create(QStringLiteral("NOVAK"));
        dm.SetPodatelna(1);
        QCOMPARE(dm.UtvarUzivatela(), QStringLiteral("Ekonomický odbor"));
        // Cached for the same office even when the table changes meanwhile.
        dm.DBR.execute(QStringLiteral("UPDATE RUzivatelia SET utvar='Iný' WHERE c_podatelne=1"));
        dm.Unlock();
        QCOMPARE(dm.UtvarUzivatela(), QStringLiteral("Ekonomický odbor"));
        dm.SetPodatelna(2);
        QCOMPARE(dm.UtvarUzivatela(), QStringLiteral("Stavebný úrad"));
        dm.QRUzivatelia.Close();
        dm.SetPodatelna(1);
        QCOMPARE(dm.UtvarUzivatela(), QStringLiteral("Iný"));
        dm.SetPodatelna(9);
        QCOMPARE(dm.UtvarUzivatela(), QString());
    }

    // KontrolnyKod=1 and Adresar=Databaza are written so every optional part of the journal
    // queries is enabled when they are opened.
    void everyQueryOpensOnTheDemoDatabase()
    {
        DataModuleFixture f;
        f.createDatabase();
        f.writeIni(QStringLiteral("[Zaznamy]\nKontrolnyKod=1\n[Prilohy]\nAdresar=Databaza\n"));
        TDMR &dm = f.create();
        QVERIFY(!dm.ConnectionFailed);
        for (db::Query *q : {&dm.QKolvar, &dm.QKolvarPrilohy, &dm.QKolvarZmeny, &dm.QRSpisy, &dm.QRPodatelne, &dm.QRUtvary,
                             &dm.QRZnacky, &dm.QRUzivatelia, &dm.QRAkcie}) {
            q->Open();
            QVERIFY2(q->Active(), qPrintable(q->Name));
        }
        // The demo database holds 5 actions and 2 offices.
        QCOMPARE(dm.QRAkcie.RecordCount(), 5);
        QCOMPARE(dm.QRPodatelne.RecordCount(), 2);
        QVERIFY(dm.QKolvarZmeny.FindField(QStringLiteral("nazov")));
        // The journal's columns come in the order the rules rely on.
        QCOMPARE(dm.QKolvar.FieldCount(), 32);
        QCOMPARE(dm.QKolvar.Fields(0).FieldName(), QStringLiteral("c_podatelne"));
        QCOMPARE(dm.QKolvar.Fields(5).FieldName(), QStringLiteral("typ_posty1"));
        QCOMPARE(dm.QKolvar.Fields(20).FieldName(), QStringLiteral("poznamka"));
        QCOMPARE(dm.QKolvar.Fields(31).FieldName(), QStringLiteral("kontrolny_kod"));
        // Every mark with a retention period; invoice marks among them.
        QVERIFY(dm.QRZnacky.Locate(QStringLiteral("znacka"), {QStringLiteral("EF12")}));
        QVERIFY(dm.IsFaktura(dm.QRZnacky.FieldByName(QStringLiteral("znacka")).AsString()));
    }

    // Each statement runs twice, and the second run must fail with the engine's own native code.
    // The first row is for a journal record and the second for a dossier.
    void duplicateKeysGiveTheEngineCodes_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<int>("code");
        QTest::newRow("record identity") << "INSERT INTO Kolvar (c_podatelne, c_posty, id_posty) VALUES (1, 240001, 'A-240001-')" << 2067;
        QTest::newRow("dossier number") << "INSERT INTO RSpisy (c_podatelne, id_spisu) VALUES (1, 'A-240001-')" << 1555;
    }
    void duplicateKeysGiveTheEngineCodes()
    {
        QFETCH(QString, sql);
        QFETCH(int, code);
        DataModuleFixture f;
        f.createDatabase();
        TDMR &dm = f.create();
        dm.DBR.execute(sql);
        try {
            dm.DBR.execute(sql);
            // This line is reached only if the duplicate insert succeeds, which fails the row.
            QFAIL("duplicate accepted");
        } catch (const EDatabaseError &e) {
            QCOMPARE(e.nativeCode(), code);
        }
    }

private:
    // Each "office,user,rights" entry becomes one insert. The office and the rights go in
    // unquoted, apostrophes in the name are doubled, and the department is "Útvar" followed by the
    // office number (%1 is used twice). For example, "1,o'brien,2" becomes VALUES (1, 'o''brien',
    // 2, 'Útvar 1').
    static QString insertUsers(const QString &rows)
    {
        QString sql;
        for (const QString &row : rows.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QStringList p = row.split(QLatin1Char(','));
            sql += QStringLiteral("INSERT INTO RUzivatelia VALUES (%1, '%2', %3, 'Útvar %1');")
                       .arg(p[0], QString(p[1]).replace(QLatin1Char('\''), QStringLiteral("''")), p[2]);
        }
        return sql;
    }
};

// The tests run without a GUI event loop; the messages the module shows are recorded by the
// fixture's dialog script.
QTEST_GUILESS_MAIN(TestDataModule)
#include "tst_datamodule.moc"
