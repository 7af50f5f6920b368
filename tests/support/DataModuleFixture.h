#pragma once

// A program folder in a temporary directory with an INI file and a database made from the
// create script and the demo code tables, and a data module created on it.
#include "TestDatabase.h"
#include "TestFiles.h"
#include "data/KolvarDM.h"
#include "db/Connection.h"
#include "widgets/ScriptedDialogService.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>
#include <memory>

// The engines a test runs on: SQLite always, MariaDB when the test script started a server
// and put its ODBC connection string (without DATABASE) into KOLVAR_TEST_MARIADB.
inline QString mariaDbConnection()
{
    return qEnvironmentVariable("KOLVAR_TEST_MARIADB");
}

inline QStringList testEngines()
{
    QStringList engines{QStringLiteral("SQLite")};
    if (!mariaDbConnection().isEmpty())
        engines << QStringLiteral("MariaDB");
    return engines;
}

// For a _data function: the column "engine" and a row per engine.
inline void engineRows()
{
    QTest::addColumn<QString>("engine");
    for (const QString &engine : testEngines())
        QTest::newRow(qPrintable(engine)) << engine;
}

class DataModuleFixture {
public:
    DataModuleFixture() : scope(&dialogs) {}

    ~DataModuleFixture()
    {
        dm.reset();
        if (!serverDatabase.isEmpty()) {
            try {
                db::Connection c;
                c.ConnectorType = QStringLiteral("ODBC");
                c.Params = mariaDbConnection().split(QLatin1Char(';'));
                c.Open();
                c.execute(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(serverDatabase));
                c.Close();
            } catch (...) {
            }
        }
    }

    QString folder() const { return dir.path() + QLatin1Char('/'); }

    // The engine of the database createDatabase makes: "SQLite" or "MariaDB".
    void setEngine(const QString &name) { engine = name; }
    bool onServer() const { return engine == QLatin1String("MariaDB"); }
    // The ODBC parameters of this test's own server database.
    QString serverParams() const { return mariaDbConnection() + QStringLiteral(";DATABASE=") + serverDatabase; }

    // A day (yyyy-mm-dd) as a literal of this test's engine, for test data.
    QString sqlDay(const QString &iso) const
    {
        return onServer() ? QStringLiteral("'%1'").arg(iso) : QStringLiteral("julianday('%1')").arg(iso);
    }

    void writeIni(const QString &text)
    {
        QFile f(folder() + QStringLiteral("kolvar.ini"));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            qFatal("cannot write the INI file");
        QString ini = text;
        if (onServer())
            ini = QStringLiteral("[Konfiguracia]\nDriver=MySQL\nDatabaza=%1\n").arg(serverParams()) + ini;
        f.write(ini.toUtf8());
        iniWritten = true;
    }

    // A connection of its own to this test's database (another workstation).
    std::unique_ptr<db::Connection> connect() const
    {
        auto c = std::make_unique<db::Connection>();
        configure(*c);
        c->Open();
        return c;
    }

    // The database of the program folder (Kolvar.sdb, or a database of its own on the test
    // server): the schema, the demo code tables and any extra SQL.
    void createDatabase(const QString &extraSql = QString(), bool demo = true)
    {
        if (onServer()) {
            serverDatabase = QStringLiteral("kolvar_t_") + QUuid::createUuid().toString(QUuid::Id128).left(12);
            db::Connection server;
            server.ConnectorType = QStringLiteral("ODBC");
            server.Params = mariaDbConnection().split(QLatin1Char(';'));
            server.Open();
            server.execute(QStringLiteral("CREATE DATABASE %1 CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci").arg(serverDatabase));
            server.SQLTransaction().Commit();
            server.Close();
        }
        db::Connection c;
        configure(c);
        c.CreateIfMissing = true;
        c.Open();
        c.executeScript(schemaScript(onServer() ? QStringLiteral("mysql.sql") : QStringLiteral("sqlite.sql")));
        if (demo)
            c.executeScript(schemaScript(QStringLiteral("demo.sql")));
        if (!extraSql.isEmpty())
            c.executeScript(extraSql);
        c.SQLTransaction().Commit();
        c.Close();
        if (onServer() && !iniWritten)
            writeIni(QString());
    }

    TDMR &create(const QString &logonName = QStringLiteral("novak"),
                 std::optional<QString> commonAppData = std::nullopt)
    {
        dm.reset();
        TDMRSetup setup;
        setup.programFolder = folder();
        setup.iniFileName = QStringLiteral("kolvar.ini");
        setup.logonName = logonName;
        setup.commonAppDataFolder = commonAppData ? *commonAppData : dir.path() + QStringLiteral("/common");
        setup.formats = platform::FormatSettings::slovak();
        dm = std::make_unique<TDMR>(setup);
        return *dm;
    }

    // A data module with an office chosen and the journal open, as the journal window leaves it.
    TDMR &createInOffice(qint16 office = 1)
    {
        create();
        dm->SetPodatelna(office);
        dm->QRPodatelne.Open();
        dm->QKolvar.Open();
        return *dm;
    }

    void configure(db::Connection &c) const
    {
        if (onServer()) {
            c.ConnectorType = QStringLiteral("ODBC");
            c.Params = serverParams().split(QLatin1Char(';'));
        } else {
            c.DatabaseName = folder() + QStringLiteral("Kolvar.sdb");
        }
    }

    QTemporaryDir dir;
    QString engine = QStringLiteral("SQLite");
    QString serverDatabase;
    bool iniWritten = false;
    widgets::ScriptedDialogService dialogs;
    widgets::DialogServiceScope scope;
    std::unique_ptr<TDMR> dm;
};
