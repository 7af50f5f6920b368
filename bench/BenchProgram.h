#pragma once

// Program folders for the benchmarks that run Kolvar, or its data module, on a database: the demo
// folder scripts/run.sh makes, and one whose INI file points at a large journal.
#include "db/Connection.h"
#include "db/Query.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace bench {

// The large journal a benchmark was given exists; otherwise says how to make one.
inline bool largeDatabaseExists(const QString &path)
{
    if (!path.isEmpty() && QFileInfo(path).isFile())
        return true;
    std::fprintf(stderr,
                 "No database at \"%s\". Make a generated journal of a million records (about two minutes) with\n"
                 "  mkdir -p DIR && KOLVAR_DEMO_RECORDS=1000000 KOLVAR_GENERATE=%s \\\n"
                 "    bash %s/scripts/make-demo-db.sh DIR\n"
                 "and pass DIR/Kolvar.sdb.\n",
                 qPrintable(path), KOLVAR_GENERATE_EXECUTABLE, KOLVAR_SOURCE_DIR);
    return false;
}

// The demo database and INI file in folder, as scripts/run.sh makes them (400 generated records,
// some of them the current user's). Empty on success, otherwise what went wrong.
inline QString makeDemoFolder(const QString &folder)
{
    QProcess make;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KOLVAR_GENERATE"), QStringLiteral(KOLVAR_GENERATE_EXECUTABLE));
    env.insert(QStringLiteral("KOLVAR_DEMO_RECORDS"), QStringLiteral("400"));
    make.setProcessEnvironment(env);
    make.setProcessChannelMode(QProcess::MergedChannels);
    make.start(QStringLiteral("bash"), {QStringLiteral(KOLVAR_SOURCE_DIR "/scripts/make-demo-db.sh"), folder});
    if (!make.waitForFinished(120000) || make.exitCode() != 0)
        return QStringLiteral("make-demo-db.sh failed: ") + QString::fromLocal8Bit(make.readAll());
    return {};
}

// folder/kolvar.ini: the demo folder's settings with the database at databasePath.
inline bool writeIniFor(const QString &demoFolder, const QString &folder, const QString &databasePath)
{
    QFile demo(demoFolder + QStringLiteral("/kolvar.ini"));
    QFile ini(folder + QStringLiteral("/kolvar.ini"));
    if (!demo.open(QIODevice::ReadOnly) || !ini.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QByteArray text = demo.readAll();
    text.replace("[Konfiguracia]\n", "[Konfiguracia]\nDatabaza=" + databasePath.toUtf8() + '\n');
    return ini.write(text) == text.size();
}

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

inline double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace bench
