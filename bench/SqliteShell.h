#pragma once

// The reference the journal benchmarks measure against: the sqlite3 shell running a statement on
// a database file, its rows written as CSV and thrown away, timed as a whole process.
#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <cstdio>
#include <cstdlib>

namespace bench {

// Seconds the shell took; the benchmark stops when the shell fails.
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

}  // namespace bench
