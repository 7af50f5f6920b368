// The journal audit of a generated journal against the sqlite3 shell reading the same table as CSV
// piped through sha1sum (every record read and hashed once).
//   bench_audit [RECORDS]   (default 1,000,000)
// Targets: the audit at most 1.5x the pipeline's time; its peak memory growth the same for the
// journal and for a tenth of it, since the audit streams rows instead of holding them.
#include "BenchProgram.h"
#include "ProcessStats.h"
#include "KolvarGenerator.h"
#include "data/JournalAudit.h"
#include "db/Connection.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <map>

namespace {

QString readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// A journal of `records` generated records; empty on failure.
QString makeJournal(const QString &path, int records)
{
    {
        db::Connection c;
        c.DatabaseName = path;
        c.CreateIfMissing = true;
        c.Open();
        c.executeScript(readFile(QStringLiteral(KOLVAR_SCHEMA_DIR "/sqlite.sql")));
        c.executeScript(readFile(QStringLiteral(KOLVAR_SCHEMA_DIR "/demo.sql")));
        c.SQLTransaction().Commit();
        c.Close();
    }
    KolvarGeneratorOptions options;
    options.databasePath = path;
    options.count = records;
    const QString error = generateKolvarRecords(options);
    if (!error.isEmpty()) {
        std::fprintf(stderr, "generator: %s\n", qPrintable(error));
        return {};
    }
    return path;
}

struct AuditRun {
    double seconds = 0;     // best of the runs
    double peakGrowthMb = 0;
    audit::Result result;
};

AuditRun runAudit(const QString &path, int runs, bool controlCodes = true)
{
    AuditRun r;
    r.seconds = 1e30;
    for (int i = 0; i < runs; ++i) {
        db::Connection c;
        c.DatabaseName = path;
        c.Open();
        audit::Options options;
        options.checkControlCodes = controlCodes;
        options.now = QDateTime::currentDateTime();
        const long rss = statusKb("VmRSS:");
        resetPeak();
        QElapsedTimer t;
        t.start();
        audit::Result result = audit::run(c, options);
        r.seconds = std::min(r.seconds, t.nsecsElapsed() / 1e9);
        r.peakGrowthMb = std::max(r.peakGrowthMb, (statusKb("VmHWM:") - rss) / 1024.0);
        r.result = std::move(result);
        c.Close();
    }
    return r;
}

void printFindings(const audit::Result &result)
{
    std::map<QString, int> byKind;
    for (const audit::Finding &f : result.findings)
        ++byKind[audit::kindName(f.kind)];
    for (const auto &[kind, n] : byKind)
        std::printf("    %6d  %s\n", n, qPrintable(kind));
    for (size_t i = 0; i < std::min<size_t>(result.findings.size(), 5); ++i)
        std::printf("    e.g. %s\n", qPrintable(result.findings[i].text()));
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int records = argc > 1 ? std::atoi(argv[1]) : 1000000;
    if (records < 10) {
        std::fprintf(stderr, "usage: bench_audit [RECORDS >= 10]\n");
        return 2;
    }
    QTemporaryDir dir;
    QElapsedTimer t;
    t.start();
    const QString big = makeJournal(dir.filePath(QStringLiteral("big.sdb")), records);
    const QString small = makeJournal(dir.filePath(QStringLiteral("small.sdb")), records / 10);
    if (big.isEmpty() || small.isEmpty())
        return 2;
    std::printf("journals of %d and %d records generated in %.1f s\n", records, records / 10, t.elapsed() / 1000.0);

    const double shell = bench::pipelineSeconds(QStringLiteral("sqlite3 -csv \"$1\" 'SELECT * FROM Kolvar' | sha1sum"), big, 3);
    if (shell < 0) {
        std::fprintf(stderr, "the sqlite3 | sha1sum pipeline failed\n");
        return 2;
    }
    const AuditRun smallRun = runAudit(small, 1);
    const AuditRun bigRun = runAudit(big, 3);
    // Where the time goes: the same audit without recomputing the control codes.
    const AuditRun noCodes = runAudit(big, 1, false);

    std::printf("records: %d (clock seconds, best of 3)\n", records);
    std::printf("  sqlite3 -csv | sha1sum  %8.3f s\n", shell);
    std::printf("  audit (control codes)   %8.3f s  %.2fx  (target <= 1.50x)  %d records checked\n",
                bigRun.seconds, bigRun.seconds / shell, bigRun.result.recordsChecked);
    std::printf("  audit without codes     %8.3f s  %.2fx  (the rest is sealing every record)\n", noCodes.seconds,
                noCodes.seconds / shell);
    std::printf("  findings: %zu\n", bigRun.result.findings.size());
    printFindings(bigRun.result);
    std::printf("  peak memory growth: %.1f MB at %d records, %.1f MB at %d records\n", bigRun.peakGrowthMb, records,
                smallRun.peakGrowthMb, records / 10);
    if (!smallRun.result.findings.empty()) {
        std::printf("  findings at %d records: %zu\n", records / 10, smallRun.result.findings.size());
        printFindings(smallRun.result);
    }
    const bool fast = bigRun.seconds <= 1.5 * shell;
    // Flat: the larger journal may not need more than a few MB beyond the smaller one.
    const bool flat = bigRun.peakGrowthMb <= smallRun.peakGrowthMb + 8;
    const bool clean = bigRun.result.findings.empty() && smallRun.result.findings.empty();
    std::printf("audit: %s, memory %s, %s\n", fast ? "within time target" : "MISSES TIME TARGET",
                flat ? "flat" : "GROWS WITH THE RECORDS", clean ? "no findings" : "FINDINGS IN A GENERATED JOURNAL");
    return fast && flat && clean ? 0 : 1;
}
