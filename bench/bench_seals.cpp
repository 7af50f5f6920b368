// The daily seals of a generated journal.
//   bench_seals [RECORDS]   (default 1,000,000)
// 1. Verifying the whole chain (every sealed day's change log, every seal against the one before)
//    against the sqlite3 shell reading the change log into sha256sum; and with every record
//    checked against its seal too, against the shell reading the change log and the journal.
//    Target: at most 1.5x each.
// 2. Sealing one day costs what that day's rows cost: a day of 1,000 records against a day of
//    100 (target: at most 10x, proportional), and a day of 100 records in the large journal
//    against the same day in a journal of a hundredth of it (target: at most 1.5x, the rest of
//    the journal is not read).
// The first sealing of the whole history is timed too, for the administrator's information. Times
// are processor times where the machine is shared (the disk's flush of a day's seal is shown apart).
#include "BenchProgram.h"
#include "ProcessStats.h"
#include "ServerJournal.h"
#include "data/JournalAudit.h"
#include "data/JournalSeals.h"
#include "data/SealAudit.h"
#include "db/Connection.h"
#include "db/RowStream.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <optional>
#include <sys/resource.h>

namespace {

const QDate Today = QDate::currentDate();

seals::SealOutcome seal(db::Connection &c, const QDate &through)
{
    seals::SealOptions options;
    options.now = QDateTime(through.addDays(1), QTime(8, 0));
    options.user = QStringLiteral("bench");
    return seals::sealPastDays(c, options);
}

// `records` records of office 1 registered on the day, each created, assigned and with its two
// change-log rows, as a busy day of a registry leaves them.
void addDay(db::Connection &c, const QDate &day, int records, int firstNumber)
{
    c.SQLTransaction().StartTransaction();
    for (int i = 0; i < records; ++i) {
        const int number = firstNumber + i;
        const QString id = QStringLiteral("A-%1-").arg(number, 6, 10, QLatin1Char('0'));
        const QDateTime created(day, QTime(8, 0).addSecs(i * 20));
        c.execute(QStringLiteral("INSERT INTO Kolvar (c_podatelne, c_posty, id_posty, d_posty, kto_zapis, typ_posty1, "
                                 "odosielatel, adresat, vec, d_vystav, d_pridel, komu_pridel, stav_posty, posledna_akcia, "
                                 "d_zmeny) VALUES (1, ?, ?, ?, 'bench', 'D', 'Mestský úrad', 'Podateľňa', 'Žiadosť o "
                                 "stanovisko', ?, ?, 'Sekretariát', 0, 0, ?)"),
                  {number, id, day, day, day, created.addSecs(10)});
        c.execute(QStringLiteral("INSERT INTO KolvarZmeny (id_posty, d_zapis, kto_zapis, akcia, poznamka) VALUES (?, ?, 'bench', 0, '')"),
                  {id, created});
        c.execute(QStringLiteral("INSERT INTO KolvarZmeny (id_posty, d_zapis, kto_zapis, akcia, poznamka) VALUES (?, ?, 'bench', 2, "
                                 "'Sekretariát')"),
                  {id, created.addSecs(10)});
    }
    c.SQLTransaction().Commit();
}

// Seconds to seal the one day that was added last (best of `runs`: the seal is removed again in
// between).
struct DayTimes {
    double cpuMs = 1e30;
    double wallMs = 1e30;
};

// The best times of sealing the one day that was added last, of `runs` (the seal is removed again
// in between); none when it did not make one seal.
std::optional<DayTimes> sealDay(db::Connection &c, const QDate &day, int runs)
{
    DayTimes best;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        const double cpu = bench::threadCpuMs();
        const seals::SealOutcome outcome = seal(c, day);
        best.cpuMs = std::min(best.cpuMs, bench::threadCpuMs() - cpu);
        best.wallMs = std::min(best.wallMs, t.nsecsElapsed() / 1e6);
        if (outcome.made.size() != 1) {
            std::fprintf(stderr, "sealing %s made %zu seals\n", qPrintable(day.toString(Qt::ISODate)), outcome.made.size());
            return std::nullopt;
        }
        c.execute(QStringLiteral("DELETE FROM KolvarPecate WHERE d_pecate=?"), {day});
        c.SQLTransaction().CommitRetaining();
    }
    return best;
}

struct Verification {
    double seconds = 1e30;
    double cpuSeconds = 1e30;
    double peakGrowthMb = 0;
    std::vector<audit::Finding> findings;
};

Verification verify(const QString &path, int runs, bool records)
{
    Verification v;
    for (int i = 0; i < runs; ++i) {
        db::Connection c;
        c.DatabaseName = path;
        c.Open();
        const long rss = statusKb("VmRSS:");
        resetPeak();
        QElapsedTimer t;
        t.start();
        const double cpu = bench::threadCpuMs();
        v.findings = seals::verify(c, audit::Options{}, records);
        v.cpuSeconds = std::min(v.cpuSeconds, (bench::threadCpuMs() - cpu) / 1e3);
        v.seconds = std::min(v.seconds, t.nsecsElapsed() / 1e9);
        v.peakGrowthMb = std::max(v.peakGrowthMb, (statusKb("VmHWM:") - rss) / 1024.0);
    }
    return v;
}

// The shell's clock time and the processor time of its programs together, best of `runs`.
std::pair<double, double> shellTimes(const QString &script, const QString &path, int runs)
{
    double best = 1e30, bestCpu = 1e30;
    for (int i = 0; i < runs; ++i) {
        rusage before{}, after{};
        getrusage(RUSAGE_CHILDREN, &before);
        const double seconds = bench::pipelineSeconds(script, path, 1);
        getrusage(RUSAGE_CHILDREN, &after);
        if (seconds < 0)
            return {-1, -1};
        const auto cpu = [](const rusage &u) {
            return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
        };
        best = std::min(best, seconds);
        bestCpu = std::min(bestCpu, cpu(after) - cpu(before));
    }
    return {best, bestCpu};
}

int count(db::Connection &c, const QString &table)
{
    int n = 0;
    db::RowStream s([&](const db::PackedRow &row) {
        n = int(db::cellValue(row, 0, db::FieldKind::Integer).toLongLong());
        return false;
    });
    c.select(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table), {}, s);
    return n;
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int records = argc > 1 ? std::atoi(argv[1]) : 1000000;
    if (records < 1000) {
        std::fprintf(stderr, "usage: bench_seals [RECORDS >= 1000]\n");
        return 2;
    }
    QTemporaryDir dir;
    QElapsedTimer t;
    t.start();
    const QString big = dir.filePath(QStringLiteral("big.sdb"));
    const QString small = dir.filePath(QStringLiteral("small.sdb"));
    if (!serverjournal::generate(big, records, Today) || !serverjournal::generate(small, records / 100, Today))
        return 2;
    std::printf("journals of %d and %d records generated in %.1f s\n", records, records / 100, t.elapsed() / 1000.0);

    db::Connection bigDb, smallDb;
    bigDb.DatabaseName = big;
    smallDb.DatabaseName = small;
    bigDb.Open();
    smallDb.Open();
    t.restart();
    const std::size_t bigSeals = seal(bigDb, Today).made.size();
    const double firstSealing = t.elapsed() / 1000.0;
    seal(smallDb, Today);
    std::printf("first sealing of the whole history: %zu seals of %d change-log rows in %.1f s\n\n", bigSeals,
                count(bigDb, QStringLiteral("KolvarZmeny")), firstSealing);

    const auto [logShell, logShellCpu] =
        shellTimes(QStringLiteral("sqlite3 \"$1\" 'SELECT * FROM KolvarZmeny' | sha256sum"), big, 3);
    const auto [bothShell, bothShellCpu] = shellTimes(
        QStringLiteral("sqlite3 \"$1\" 'SELECT * FROM KolvarZmeny; SELECT * FROM Kolvar' | sha256sum"), big, 3);
    if (logShell < 0 || bothShell < 0) {
        std::fprintf(stderr, "the sqlite3 | sha256sum pipeline failed\n");
        return 2;
    }
    const Verification chain = verify(big, 3, false);
    const Verification whole = verify(big, 3, true);
    std::printf("verifying the seals of %d records (best of 3)     clock          processor\n", records);
    std::printf("  sqlite3 KolvarZmeny | sha256sum         %8.3f s         %8.3f s\n", logShell, logShellCpu);
    std::printf("  the chain and each day's change log     %8.3f s %5.2fx  %8.3f s %5.2fx  (target <= 1.50x)  memory +%.0f MB\n",
                chain.seconds, chain.seconds / logShell, chain.cpuSeconds, chain.cpuSeconds / logShellCpu, chain.peakGrowthMb);
    std::printf("  sqlite3 KolvarZmeny, Kolvar | sha256sum %8.3f s         %8.3f s\n", bothShell, bothShellCpu);
    std::printf("  the same and each record                %8.3f s %5.2fx  %8.3f s %5.2fx  (target <= 1.50x)  memory +%.0f MB\n",
                whole.seconds, whole.seconds / bothShell, whole.cpuSeconds, whole.cpuSeconds / bothShellCpu, whole.peakGrowthMb);
    std::printf("  findings: %zu\n", whole.findings.size() + chain.findings.size());
    for (std::size_t i = 0; i < std::min<std::size_t>(whole.findings.size(), 5); ++i)
        std::printf("    e.g. %s\n", qPrintable(whole.findings[i].text()));
    std::printf("\n");

    // Days after the generated ones, so nothing else is left to seal.
    const QDate hundred = Today.addDays(1), thousand = Today.addDays(2);
    // Numbers of 2050, a year no generated record has.
    addDay(bigDb, hundred, 100, 500001);
    addDay(bigDb, thousand, 1000, 501001);
    addDay(smallDb, hundred, 100, 500001);
    const auto smallDay = sealDay(bigDb, hundred, 5);
    // The day of a hundred stays sealed, so the next one is the day of a thousand.
    seal(bigDb, hundred);
    const auto largeDay = sealDay(bigDb, thousand, 5);
    const auto sameDaySmallJournal = sealDay(smallDb, hundred, 5);
    if (!smallDay || !largeDay || !sameDaySmallJournal)
        return 2;
    std::printf("sealing one day (best of 5)                                processor      clock\n");
    std::printf("  a day of 100 records, %7d-record journal             %8.2f ms %8.2f ms\n", records, smallDay->cpuMs,
                smallDay->wallMs);
    std::printf("  a day of 1000 records, %7d-record journal            %8.2f ms %8.2f ms  %.2fx the day of 100  (target <= 10x)\n",
                records, largeDay->cpuMs, largeDay->wallMs, largeDay->cpuMs / smallDay->cpuMs);
    std::printf("  a day of 100 records, %7d-record journal             %8.2f ms %8.2f ms  the large journal %.2fx  (target <= 1.5x)\n",
                records / 100, sameDaySmallJournal->cpuMs, sameDaySmallJournal->wallMs, smallDay->cpuMs / sameDaySmallJournal->cpuMs);

    const bool fast = chain.cpuSeconds <= 1.5 * logShellCpu && whole.cpuSeconds <= 1.5 * bothShellCpu;
    const bool proportional = largeDay->cpuMs <= 10 * smallDay->cpuMs && smallDay->cpuMs <= 1.5 * sameDaySmallJournal->cpuMs;
    const bool clean = chain.findings.empty() && whole.findings.empty();
    std::printf("\nseals: verification %s, sealing a day %s, %s\n", fast ? "within time target" : "MISSES TIME TARGET",
                proportional ? "proportional to its rows" : "NOT PROPORTIONAL", clean ? "no findings" : "FINDINGS IN A SEALED JOURNAL");
    return fast && proportional && clean ? 0 : 1;
}
