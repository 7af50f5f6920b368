// Output of the journal: the CSV and JSON export of 100,000 rows against the sqlite3 shell's
// CSV of the same rows, and printing the compact list of 1,000 and 10,000 rows to PDF.
// Targets: export at most 1.5x the shell's time, its peak memory growth no more than the open
// query holds; printing linear (time per row of the larger at most 1.2x the smaller's).
#include "ProcessStats.h"
#include "JournalRows.h"
#include "db/Connection.h"
#include "db/Query.h"
#include "journal/QueryExport.h"
#include "platform/FormatSettings.h"
#include "reports/BandRenderer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <sys/resource.h>

namespace {

// Processor time (user + system) of this process or of its finished children. The machine may
// be shared, so processor time compares fairer than the clock.
double cpuSeconds(int who = RUSAGE_SELF)
{
    rusage u{};
    getrusage(who, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

struct Measure {
    Measure() : rss(statusKb("VmRSS:")), cpu0(cpuSeconds()) { resetPeak(), t.start(); }
    double seconds() const { return t.nsecsElapsed() / 1e9; }
    double cpu() const { return cpuSeconds() - cpu0; }
    double peakGrowthMb() const { return (statusKb("VmHWM:") - rss) / 1024.0; }
    double growthMb() const { return (statusKb("VmRSS:") - rss) / 1024.0; }
    long rss;
    double cpu0;
    QElapsedTimer t;
};

QString readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

}  // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    platform::FormatSettings::setCurrent(platform::FormatSettings::slovak());
    const int rows = argc > 1 ? std::atoi(argv[1]) : 100000;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.sdb"));
    makeJournalDatabase(path, readFile(QStringLiteral(KOLVAR_SCHEMA_DIR "/sqlite.sql")), rows);

    // The reference: the sqlite3 shell writing the rows as CSV.
    const QString shellCsv = dir.filePath(QStringLiteral("shell.csv"));
    QProcess shell;
    shell.setStandardOutputFile(shellCsv);
    QElapsedTimer t;
    const double childCpu0 = cpuSeconds(RUSAGE_CHILDREN);
    t.start();
    shell.start(QStringLiteral("sqlite3"), {QStringLiteral("-csv"), path, QStringLiteral("select * from Kolvar")});
    if (!shell.waitForFinished(120000) || shell.exitCode() != 0) {
        std::fprintf(stderr, "sqlite3 shell failed: %s\n", qPrintable(shell.errorString()));
        return 1;
    }
    const double shellSeconds = t.nsecsElapsed() / 1e9;
    const double shellCpu = cpuSeconds(RUSAGE_CHILDREN) - childCpu0;

    db::Connection c;
    c.DatabaseName = path;
    c.Open();
    db::Query q(&c, QStringLiteral("QKolvar"));
    q.setSQLText(QStringLiteral("select * from Kolvar"));
    double openSeconds, openCpu, openMb;
    {
        Measure m;
        q.Open();
        openSeconds = m.seconds();
        openCpu = m.cpu();
        openMb = m.growthMb();
    }
    std::printf("rows: %d (times: processor s, and the clock in brackets)\n", rows);
    std::printf("%-20s %8s %9s %8s %15s %8s\n", "", "cpu s", "(clock s)", "x shell", "peak growth MB", "file MB");
    std::printf("%-20s %8.3f %9.3f %8s %15s %8.1f\n", "sqlite3 -csv", shellCpu, shellSeconds, "1.00", "-",
                QFileInfo(shellCsv).size() / 1048576.0);
    std::printf("%-20s %8.3f %9.3f %8.2f %15.1f %8s\n", "Query::Open", openCpu, openSeconds, openCpu / shellCpu, openMb, "-");
    bool ok = true;
    for (const char *name : {"export.csv", "export.json"}) {
        const QString file = dir.filePath(QString::fromLatin1(name));
        Measure m;
        journal::QueryExport::writeFile(q, file);
        const double s = m.seconds(), cpu = m.cpu(), mb = m.peakGrowthMb();
        std::printf("%-20s %8.3f %9.3f %8.2f %15.1f %8.1f\n", name, cpu, s, cpu / shellCpu, mb, QFileInfo(file).size() / 1048576.0);
        std::printf("%-20s %8.3f %9.3f %8.2f\n", "  + Query::Open", cpu + openCpu, s + openSeconds, (cpu + openCpu) / shellCpu);
        ok = ok && cpu <= 1.5 * shellCpu && mb <= openMb;
    }
    std::printf("export: %s (target: processor time <= 1.5x the shell's, peak growth <= the %.1f MB the open query holds)\n",
                ok ? "within target" : "MISSES TARGET", openMb);

    // Printing: the compact list of the first n rows.
    std::printf("\n%-20s %8s %9s %11s %15s %6s\n", "KolvarRep1 to PDF", "cpu s", "(clock s)", "cpu ms/row", "peak growth MB", "pages");
    double perRow[2] = {0, 0};
    int i = 0;
    for (int n : {1000, 10000}) {
        db::Query list(&c);
        list.setSQLText(QStringLiteral("select * from Kolvar order by rowid limit %1").arg(n));
        list.Open();
        const QString pdf = dir.filePath(QStringLiteral("list%1.pdf").arg(n));
        Measure m;
        const reports::PreparedReport report = reports::prepareReport(reports::KolvarRep1(), list, QDate::currentDate());
        report.writePdf(pdf);
        const double cpu = m.cpu();
        perRow[i++] = cpu * 1000 / n;
        std::printf("%-20s %8.3f %9.3f %11.3f %15.1f %6d\n", qPrintable(QStringLiteral("%1 rows").arg(n)), cpu, m.seconds(),
                    cpu * 1000 / n, m.peakGrowthMb(), report.pageCount());
    }
    const bool linear = perRow[1] <= 1.2 * perRow[0];
    std::printf("printing: per-row ratio %.2f, %s (target <= 1.2)\n", perRow[1] / perRow[0], linear ? "within target" : "MISSES TARGET");
    return ok && linear ? 0 : 2;
}
