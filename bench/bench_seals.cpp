// The daily seals of a generated journal.
//   bench_seals [RECORDS]   (default 1,000,000)
// 1. Verifying the whole chain (every sealed day's change log, every record against its seal,
//    every seal against the one before) against the sqlite3 shell reading the change log into
//    sha256sum. Target: at most 1.5x.
// 2. Sealing one day costs what that day's rows cost: a day of 1,000 records against a day of
//    100 (target: at most 10x, proportional), and a day of 100 records in the large journal
//    against the same day in a journal of a hundredth of it (target: at most 1.5x, the rest of
//    the journal is not read).
// The first sealing of the whole history is timed too, for the administrator's information.
#include "KolvarGenerator.h"
#include "ProcessStats.h"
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

namespace {

QString readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

const QDate Today = QDate::currentDate();

// A journal of `records` generated records up to today; empty on failure.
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
    options.today = Today;
    const QString error = generateKolvarRecords(options);
    if (!error.isEmpty()) {
        std::fprintf(stderr, "generator: %s\n", qPrintable(error));
        return {};
    }
    return path;
}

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
double sealDaySeconds(db::Connection &c, const QDate &day, int runs)
{
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        const seals::SealOutcome outcome = seal(c, day);
        best = std::min(best, t.nsecsElapsed() / 1e9);
        if (outcome.made.size() != 1) {
            std::fprintf(stderr, "sealing %s made %zu seals\n", qPrintable(day.toString(Qt::ISODate)), outcome.made.size());
            return -1;
        }
        c.execute(QStringLiteral("DELETE FROM KolvarPecate WHERE d_pecate=?"), {day});
        c.SQLTransaction().CommitRetaining();
    }
    return best;
}

double shellSeconds(const QString &path, int runs)
{
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        QProcess shell;
        shell.setStandardOutputFile(QProcess::nullDevice());
        QElapsedTimer t;
        t.start();
        shell.start(QStringLiteral("sh"), {QStringLiteral("-c"),
                                           QStringLiteral("sqlite3 \"$1\" 'SELECT * FROM KolvarZmeny' | sha256sum"),
                                           QStringLiteral("sh"), path});
        if (!shell.waitForFinished(-1) || shell.exitCode() != 0)
            return -1;
        best = std::min(best, t.nsecsElapsed() / 1e9);
    }
    return best;
}

struct Verification {
    double seconds = 1e30;
    double peakGrowthMb = 0;
    std::vector<audit::Finding> findings;
};

Verification verify(const QString &path, int runs)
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
        v.findings = seals::verify(c, audit::Options{});
        v.seconds = std::min(v.seconds, t.nsecsElapsed() / 1e9);
        v.peakGrowthMb = std::max(v.peakGrowthMb, (statusKb("VmHWM:") - rss) / 1024.0);
    }
    return v;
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
    const int records = argc > 1 ? std::atoi(argv[1]) : 1000000;
    if (records < 1000) {
        std::fprintf(stderr, "usage: bench_seals [RECORDS >= 1000]\n");
        return 2;
    }
    QTemporaryDir dir;
    QElapsedTimer t;
    t.start();
    const QString big = makeJournal(dir.filePath(QStringLiteral("big.sdb")), records);
    const QString small = makeJournal(dir.filePath(QStringLiteral("small.sdb")), records / 100);
    if (big.isEmpty() || small.isEmpty())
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

    const double shell = shellSeconds(big, 3);
    if (shell < 0) {
        std::fprintf(stderr, "the sqlite3 | sha256sum pipeline failed\n");
        return 2;
    }
    const Verification chain = verify(big, 3);
    std::printf("verifying the chain of %d records (best of 3)\n", records);
    std::printf("  sqlite3 KolvarZmeny | sha256sum  %8.3f s\n", shell);
    std::printf("  chain verified                  %8.3f s  %.2fx  (target <= 1.50x)  peak memory growth %.0f MB\n",
                chain.seconds, chain.seconds / shell, chain.peakGrowthMb);
    std::printf("  findings: %zu\n\n", chain.findings.size());
    for (std::size_t i = 0; i < std::min<std::size_t>(chain.findings.size(), 5); ++i)
        std::printf("    e.g. %s\n", qPrintable(chain.findings[i].text()));

    // Days after the generated ones, so nothing else is left to seal.
    const QDate hundred = Today.addDays(1), thousand = Today.addDays(2);
    addDay(bigDb, hundred, 100, 990001);
    addDay(bigDb, thousand, 1000, 991001);
    addDay(smallDb, hundred, 100, 990001);
    const double smallDay = sealDaySeconds(bigDb, hundred, 5);
    // The day of a hundred stays sealed, so the next one is the day of a thousand.
    seal(bigDb, hundred);
    const double largeDay = sealDaySeconds(bigDb, thousand, 5);
    const double sameDaySmallJournal = sealDaySeconds(smallDb, hundred, 5);
    if (smallDay < 0 || largeDay < 0 || sameDaySmallJournal < 0)
        return 2;
    std::printf("sealing one day (best of 5)\n");
    std::printf("  a day of 100 records, %7d-record journal  %8.2f ms\n", records, smallDay * 1e3);
    std::printf("  a day of 1000 records, %7d-record journal %8.2f ms  %.2fx the day of 100  (target <= 10x)\n", records,
                largeDay * 1e3, largeDay / smallDay);
    std::printf("  a day of 100 records, %7d-record journal  %8.2f ms  the large journal %.2fx  (target <= 1.5x)\n",
                records / 100, sameDaySmallJournal * 1e3, smallDay / sameDaySmallJournal);

    const bool fast = chain.seconds <= 1.5 * shell;
    const bool proportional = largeDay <= 10 * smallDay && smallDay <= 1.5 * sameDaySmallJournal;
    const bool clean = chain.findings.empty();
    std::printf("\nseals: verification %s, sealing a day %s, %s\n", fast ? "within time target" : "MISSES TIME TARGET",
                proportional ? "proportional to its rows" : "NOT PROPORTIONAL", clean ? "no findings" : "FINDINGS IN A SEALED JOURNAL");
    return fast && proportional && clean ? 0 : 1;
}
