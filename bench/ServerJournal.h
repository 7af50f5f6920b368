#pragma once

// A generated journal on the private MariaDB server of scripts/mariadb-test-server.sh, for the
// server benchmarks. The generator writes SQLite; its records are copied to the server with
// LOAD DATA LOCAL INFILE through the mariadb client (a million rows take seconds that way, where
// single-row inserts through ODBC take minutes), so the server holds the same realistic rows.
// Only the journal table goes over: the server benchmarks read nothing else.
#include "DataModuleFixture.h"
#include "KolvarGenerator.h"
#include "TestFiles.h"
#include "db/Connection.h"
#include "db/Types.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <sqlite3.h>
#include <vector>

// The mariadb command-line client logged in to the test server. The log-in goes through an
// option file only this user can read, so the password never shows in a process list.
class MariaDbClient {
public:
    MariaDbClient()
    {
        QString host, port, user, password;
        for (const QString &item : mariaDbConnection().split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QString key = item.section(QLatin1Char('='), 0, 0).trimmed().toUpper();
            const QString value = item.section(QLatin1Char('='), 1);
            if (key == QLatin1String("SERVER"))
                host = value;
            else if (key == QLatin1String("PORT"))
                port = value;
            else if (key == QLatin1String("UID"))
                user = value;
            else if (key == QLatin1String("PWD"))
                password = value;
        }
        m_options = m_dir.filePath(QStringLiteral("client.cnf"));
        QFile f(m_options);
        if (!f.open(QIODevice::WriteOnly) || !f.setPermissions(QFile::ReadOwner | QFile::WriteOwner))
            qFatal("cannot write the client's option file");
        f.write(QStringLiteral("[client]\nhost=%1\nport=%2\nuser=%3\npassword=\"%4\"\n")
                    .arg(host, port, user, password)
                    .toUtf8());
    }

    // Runs the client on a database with the given arguments; its output goes to outputFile
    // (nowhere when empty). Returns the wall time in seconds, or a negative number on failure.
    double run(const QString &database, const QStringList &arguments, const QString &outputFile = QString()) const
    {
        QProcess client;
        client.setStandardOutputFile(outputFile.isEmpty() ? QProcess::nullDevice() : outputFile);
        QElapsedTimer t;
        t.start();
        client.start(QStringLiteral("mariadb"),
                     QStringList{QStringLiteral("--defaults-file=") + m_options, database} + arguments);
        if (!client.waitForFinished(-1) || client.exitStatus() != QProcess::NormalExit || client.exitCode() != 0) {
            std::fprintf(stderr, "mariadb client failed: %s%s\n", qPrintable(client.errorString()),
                         client.readAllStandardError().constData());
            return -1;
        }
        return t.nsecsElapsed() / 1e9;
    }

private:
    QTemporaryDir m_dir;
    QString m_options;
};

namespace serverjournal {

// Whether a test server was started; says how to get one when not.
inline bool serverGiven()
{
    if (!mariaDbConnection().isEmpty())
        return true;
    std::fprintf(stderr, "KOLVAR_TEST_MARIADB is not set; run bench/run-server-benchmarks.sh\n");
    return false;
}

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// A SQLite journal from the create script, the demo code tables and `records` generated records.
inline bool generate(const QString &path, int records, const QDate &today)
{
    {
        db::Connection c;
        c.DatabaseName = path;
        c.CreateIfMissing = true;
        c.Open();
        c.executeScript(schemaScript(QStringLiteral("sqlite.sql")));
        c.executeScript(schemaScript(QStringLiteral("demo.sql")));
        c.SQLTransaction().Commit();
        c.Close();
    }
    KolvarGeneratorOptions options;
    options.databasePath = path;
    options.count = records;
    options.today = today;
    const QString error = generateKolvarRecords(options);
    if (!error.isEmpty())
        std::fprintf(stderr, "generator: %s\n", qPrintable(error));
    return error.isEmpty();
}

// A value as LOAD DATA reads it with its default escapes.
inline void appendEscaped(QByteArray &out, const char *text, int length)
{
    for (int i = 0; i < length; ++i) {
        switch (text[i]) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\0': out += "\\0"; break;
        default: out += text[i];
        }
    }
}

// Copies the records (table Kolvar) of a SQLite journal into the server database, in batches of
// `batch` rows. Dates leave SQLite as ISO texts, as the server reads them.
inline bool copyRecords(const QString &sqlitePath, const MariaDbClient &client, const QString &database,
                        const QString &folder, int batch = 100000)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(sqlitePath.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(sqlitePath));
        sqlite3_close(db);
        return false;
    }
    QStringList columns, selected;
    sqlite3_stmt *info = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA table_info(Kolvar)", -1, &info, nullptr);
    while (sqlite3_step(info) == SQLITE_ROW) {
        const QString name = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(info, 1)));
        const db::FieldKind kind = db::fieldKindFromDeclaredType(reinterpret_cast<const char *>(sqlite3_column_text(info, 2)));
        columns << name;
        if (kind == db::FieldKind::Date)
            selected << QStringLiteral("date(%1)").arg(name);
        else if (kind == db::FieldKind::DateTime)
            selected << QStringLiteral("strftime('%Y-%m-%d %H:%M:%f', %1)").arg(name);
        else
            selected << name;
    }
    sqlite3_finalize(info);

    const QString dataFile = folder + QStringLiteral("/records.tsv");
    const QString load = QStringLiteral("LOAD DATA LOCAL INFILE '%1' INTO TABLE Kolvar CHARACTER SET utf8mb4 (%2)")
                             .arg(dataFile, columns.join(QLatin1Char(',')));
    sqlite3_stmt *rows = nullptr;
    const QByteArray sql = QStringLiteral("select %1 from Kolvar order by rowid").arg(selected.join(QLatin1Char(','))).toUtf8();
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &rows, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "cannot read the records: %s\n", sqlite3_errmsg(db));
        sqlite3_close(db);
        return false;
    }
    bool ok = true;
    bool more = true;
    while (ok && more) {
        QFile out(dataFile);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            ok = false;
            break;
        }
        QByteArray line;
        int n = 0;
        while (n < batch && (more = sqlite3_step(rows) == SQLITE_ROW)) {
            line.clear();
            for (int c = 0; c < columns.size(); ++c) {
                if (c)
                    line += '\t';
                if (sqlite3_column_type(rows, c) == SQLITE_NULL)
                    line += "\\N";
                else
                    appendEscaped(line, reinterpret_cast<const char *>(sqlite3_column_text(rows, c)), sqlite3_column_bytes(rows, c));
            }
            line += '\n';
            out.write(line);
            ++n;
        }
        out.close();
        if (n > 0)
            ok = client.run(database, {QStringLiteral("--local-infile=1"), QStringLiteral("-e"), load}) >= 0;
    }
    sqlite3_finalize(rows);
    sqlite3_close(db);
    QFile::remove(dataFile);
    return ok;
}

// A database of its own on the test server with the create script, the demo code tables and,
// unless records is 0, the records of a freshly generated journal; a data module can then be
// created on it with fx.create().
inline bool makeServerJournal(DataModuleFixture &fx, const MariaDbClient &client, int records, const QDate &today)
{
    fx.setEngine(QStringLiteral("MariaDB"));
    fx.createDatabase();
    if (records == 0)
        return true;
    QElapsedTimer t;
    t.start();
    const QString sqlitePath = fx.folder() + QStringLiteral("generated.sdb");
    if (!generate(sqlitePath, records, today))
        return false;
    const double generated = t.nsecsElapsed() / 1e9;
    const bool ok = copyRecords(sqlitePath, client, fx.serverDatabase, fx.dir.path());
    QFile::remove(sqlitePath);
    std::printf("%d records generated in %.1f s, copied to the server in %.1f s\n", records, generated,
                t.nsecsElapsed() / 1e9 - generated);
    std::fflush(stdout);
    return ok;
}

}  // namespace serverjournal
