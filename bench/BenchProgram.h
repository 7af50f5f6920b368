#pragma once

// Program folders for the benchmarks that run Kolvar, or its data module, on a database: the demo
// folder scripts/run.sh makes, and one whose INI file points at a large journal.
#include "KolvarGenerator.h"
#include "db/Connection.h"
#include "db/Query.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace bench {

// The large journal named by the first argument, as an absolute path; empty, after saying how to
// make one, when there is none.
inline QString largeDatabaseArgument(int argc, char **argv)
{
    const QString path = argc > 1 ? QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath() : QString();
    if (!path.isEmpty() && QFileInfo(path).isFile())
        return path;
    std::fprintf(stderr,
                 "No database at \"%s\". Make a generated journal of a million records (a few minutes) with\n"
                 "  mkdir -p DIR && KOLVAR_DEMO_RECORDS=1000000 KOLVAR_GENERATE=%s \\\n"
                 "    bash %s/scripts/make-demo-db.sh DIR\n"
                 "and pass DIR/Kolvar.sdb.\n",
                 qPrintable(path), KOLVAR_GENERATE_EXECUTABLE, KOLVAR_SOURCE_DIR);
    return {};
}

// The demo database and INI file in folder, as scripts/run.sh makes them (by default 400
// generated records, some of them the current user's). Empty on success, otherwise what went wrong.
inline QString makeDemoFolder(const QString &folder, int records = 400)
{
    QDir().mkpath(folder);
    QProcess make;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KOLVAR_GENERATE"), QStringLiteral(KOLVAR_GENERATE_EXECUTABLE));
    env.insert(QStringLiteral("KOLVAR_DEMO_RECORDS"), QString::number(records));
    make.setProcessEnvironment(env);
    make.setProcessChannelMode(QProcess::MergedChannels);
    make.start(QStringLiteral("bash"), {QStringLiteral(KOLVAR_SOURCE_DIR "/scripts/make-demo-db.sh"), folder});
    if (!make.waitForFinished(300000) || make.exitCode() != 0)
        return QStringLiteral("make-demo-db.sh failed: ") + QString::fromLocal8Bit(make.readAll());
    return {};
}

// A demo program folder and one for the large journal with the demo's settings, in a temporary
// folder of their own.
struct ProgramFolders {
    QTemporaryDir dir;
    QString demo = dir.filePath(QStringLiteral("demo"));
    QString large = dir.filePath(QStringLiteral("large"));

    // Makes both, the large one's INI file naming largeDatabase. Empty on success, otherwise what
    // went wrong.
    QString make(const QString &largeDatabase)
    {
        if (const QString error = makeDemoFolder(demo); !error.isEmpty())
            return error;
        QDir().mkpath(large);
        QFile demoIni(demo + QStringLiteral("/kolvar.ini"));
        QFile ini(large + QStringLiteral("/kolvar.ini"));
        if (!demoIni.open(QIODevice::ReadOnly) || !ini.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return QStringLiteral("cannot write ") + ini.fileName();
        QByteArray text = demoIni.readAll();
        text.replace("[Konfiguracia]\n", "[Konfiguracia]\nDatabaza=" + largeDatabase.toUtf8() + '\n');
        return ini.write(text) == text.size() ? QString() : QStringLiteral("cannot write ") + ini.fileName();
    }
};

// What SQLite does for a statement, its steps joined by "; ".
inline QString queryPlan(db::Connection &c, const QString &sql)
{
    db::Query plan(&c, QStringLiteral("QPlan"));
    plan.setSQLText(QStringLiteral("EXPLAIN QUERY PLAN ") + sql);
    plan.Open();
    QStringList steps;
    while (!plan.Eof()) {
        steps << plan.FieldByName(QStringLiteral("detail")).AsString();
        plan.Next();
    }
    return steps.join(QStringLiteral("; "));
}

// A plan that reads the whole table.
inline bool scansTable(const QString &plan)
{
    return plan.contains(QLatin1String("SCAN ")) && !plan.contains(QLatin1String("USING"));
}

// The argument at index as a number of at least 1; fallback when it is missing.
inline int countArgument(int argc, char **argv, int index, int fallback)
{
    return argc > index ? std::max(1, std::atoi(argv[index])) : fallback;
}

// Fills the database at path (create script and code tables in place) with `count` generated
// records as of `today` and says how long it took; ends the benchmark when the generator fails.
inline void generateJournal(const QString &path, int count, const QDate &today)
{
    KolvarGeneratorOptions options;
    options.databasePath = path;
    options.count = count;
    options.today = today;
    QElapsedTimer gen;
    gen.start();
    const QString error = generateKolvarRecords(options);
    if (!error.isEmpty()) {
        std::fprintf(stderr, "generator: %s\n", qPrintable(error));
        std::exit(1);
    }
    std::printf("records: %d (generated in %.1f s)\n", count, gen.nsecsElapsed() / 1e9);
}

// Wall seconds of the sqlite3 shell running a statement on the database and writing its rows as
// CSV to nowhere, start of the process included: the reference the query benchmarks compare with.
inline double sqliteShellSeconds(const QString &path, const QString &sql)
{
    QProcess shell;
    shell.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer t;
    t.start();
    shell.start(QStringLiteral("sqlite3"), {QStringLiteral("-csv"), path, sql});
    if (!shell.waitForFinished(-1) || shell.exitCode() != 0) {
        std::fprintf(stderr, "sqlite3 shell failed: %s\n", qPrintable(shell.errorString()));
        std::exit(1);
    }
    return t.nsecsElapsed() / 1e9;
}

// This thread's processor time in ms: steadier than the wall time on a shared machine, and
// without the disk's flushes.
inline double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

inline double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The best clock time of `runs` runs of a shell pipeline that reads the database at path (given
// to the script as $1), its output dropped; negative when it failed.
inline double pipelineSeconds(const QString &script, const QString &path, int runs)
{
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        QProcess shell;
        shell.setStandardOutputFile(QProcess::nullDevice());
        QElapsedTimer t;
        t.start();
        shell.start(QStringLiteral("sh"), {QStringLiteral("-c"), script, QStringLiteral("sh"), path});
        if (!shell.waitForFinished(-1) || shell.exitCode() != 0)
            return -1;
        best = std::min(best, t.nsecsElapsed() / 1e9);
    }
    return best;
}

}  // namespace bench
