// Retention at scale.
//   bench_retention [RECORDS] [FILES]   (defaults 1,000,000 and 50,000)
// 1. "Návrh na vyradenie" of office 1 on a generated journal of RECORDS records: the statement
//    opened through the program's query and its parts counted, as the window does, against the
//    sqlite3 shell running the same statement on the same file (whole process, best of 3 both).
//    Target: ratio at most 1.5.
// 2. The audit's search for files no attachment row lists, on FILES / 10 and on FILES files in
//    year folders (nine in ten listed): the processor time per file (best of 5, steadier than the
//    wall time on a shared machine) of the larger against the smaller.
//    Target: at most 1.5, i.e. the time grows with the number of files, not faster.
#include "BenchProgram.h"
#include "DataModuleFixture.h"
#include "KolvarGenerator.h"

#include "admin/KolvarVyradenie.h"
#include "data/Retention.h"
#include "data/UnlistedFiles.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <algorithm>
#include <cstdio>

namespace {

bool proposal(int count)
{
    DataModuleFixture fx;
    fx.createDatabase();
    const QString path = fx.folder() + QStringLiteral("Kolvar.sdb");
    const QDate today(2025, 6, 11);
    bench::generateJournal(path, count, today);

    TDMR &dm = fx.create();
    const QString sql = retention::proposalSQL(dm.Dialect(), 1, today);
    double best = 1e9, bestShell = 1e9;
    int rows = 0;
    TVyradenieCounts counts;
    for (int i = 0; i < 3; ++i) {
        db::Query q(&dm.DBR, QStringLiteral("QVyradenie"));
        q.setSQLText(sql);
        QElapsedTimer t;
        t.start();
        q.Open();
        counts = TVyradenieCounts::of(q);
        best = std::min(best, t.nsecsElapsed() / 1e9);
        rows = q.RecordCount();
        q.Close();
        bestShell = std::min(bestShell, bench::sqliteShellSeconds(path, sql));
    }
    const double ratio = best / bestShell;
    std::printf("\nproposal of office 1 on %s: %d rows (archive %d dossiers, %d records; destroy %d dossiers, %d records)\n  %s\n",
                qPrintable(today.toString(Qt::ISODate)), rows, counts.archiveDossiers, counts.archiveRecords,
                counts.destroyDossiers, counts.destroyRecords, qPrintable(sql));
    std::printf("  Query::Open and counting %.3f s, sqlite3 -csv %.3f s, ratio %.2f (target <= 1.5)\n", best, bestShell, ratio);
    return ratio <= 1.5;
}

// A journal with `files` files in year folders of its attachments folder, nine in ten of them
// listed by an attachment row.
struct AttachmentsFolder {
    explicit AttachmentsFolder(int files) : files(files)
    {
        fx.createDatabase();
        dm = &fx.create();
        folder = fx.folder() + QStringLiteral("Prilohy");
        for (int i = 0; i < files; ++i) {
            const QString stored = QStringLiteral("%1\\priloha%2.pdf").arg(2000 + i % 25).arg(i);
            writeFile(folder + QLatin1Char('/') + QString(stored).replace(QLatin1Char('\\'), QLatin1Char('/')), "%PDF");
            if (i % 10)
                dm->DBR.execute(QStringLiteral("INSERT INTO KolvarPrilohy (id_posty, nazov, subor) VALUES (?, ?, ?)"),
                                {QStringLiteral("A-%1-").arg(i), QStringLiteral("priloha.pdf"), stored});
        }
        dm->Unlock();
    }
    // Processor seconds of one search.
    double search()
    {
        const double start = bench::threadCpuMs();
        found = audit::unlistedFiles(dm->DBR, folder).size();
        return (bench::threadCpuMs() - start) / 1e3;
    }

    int files;
    DataModuleFixture fx;
    TDMR *dm = nullptr;
    QString folder;
    std::size_t found = 0;
};

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int records = bench::countArgument(argc, argv, 1, 1000000);
    const int files = bench::countArgument(argc, argv, 2, 50000);

    const bool proposalWithin = proposal(records);

    std::printf("\nfiles no attachment row lists:\n");
    AttachmentsFolder smaller(files / 10), larger(files);
    // Measured in turns, so both sizes meet the same load of the machine.
    double small = 1e9, large = 1e9;
    for (int run = 0; run < 9; ++run) {
        small = std::min(small, smaller.search());
        large = std::min(large, larger.search());
    }
    for (const AttachmentsFolder *f : {&smaller, &larger}) {
        const double seconds = f == &smaller ? small : large;
        std::printf("  %d files, %zu unlisted: %.3f s processor time, %.2f us per file\n", f->files, f->found, seconds,
                    seconds / f->files * 1e6);
    }
    const double growth = (large / files) / (small / (files / 10));
    std::printf("  time per file, %d against %d files: ratio %.2f (target <= 1.5)\n", files, files / 10, growth);

    std::printf("\nall ratios within target: %s\n", proposalWithin && growth <= 1.5 ? "yes" : "no");
    return 0;
}
