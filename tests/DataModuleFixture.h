#pragma once

// A program folder in a temporary directory with an INI file and a database made from the
// create script and the demo code tables, and a data module created on it.
#include "data/KolvarDM.h"
#include "db/Connection.h"
#include "widgets/ScriptedDialogService.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

inline QString readSchemaFile(const QString &name)
{
    QFile f(QStringLiteral(KOLVAR_SCHEMA_DIR "/") + name);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(f.fileName()));
    return QString::fromUtf8(f.readAll());
}

class DataModuleFixture {
public:
    DataModuleFixture() : scope(&dialogs) {}

    QString folder() const { return dir.path() + QLatin1Char('/'); }

    void writeIni(const QString &text)
    {
        QFile f(folder() + QStringLiteral("kolvar.ini"));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            qFatal("cannot write the INI file");
        f.write(text.toUtf8());
    }

    // Kolvar.sdb in the program folder: the schema, the demo code tables and any extra SQL.
    void createDatabase(const QString &extraSql = QString(), bool demo = true)
    {
        db::Connection c;
        c.DatabaseName = folder() + QStringLiteral("Kolvar.sdb");
        c.CreateIfMissing = true;
        c.Open();
        c.executeScript(readSchemaFile(QStringLiteral("sqlite.sql")));
        if (demo)
            c.executeScript(readSchemaFile(QStringLiteral("demo.sql")));
        if (!extraSql.isEmpty())
            c.executeScript(extraSql);
        c.Close();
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

    QTemporaryDir dir;
    widgets::ScriptedDialogService dialogs;
    widgets::DialogServiceScope scope;
    std::unique_ptr<TDMR> dm;
};
