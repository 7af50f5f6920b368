// Opening the journal on the shared server: the journal window's statement for one office (all
// columns) through the program's query and ODBC, against the mariadb client writing the same
// rows in batch mode to a file.
//   bench_server_open [ROWS] [RUNS]   (default 100,000 rows of the office, 5 runs)
// Needs KOLVAR_TEST_MARIADB (bench/run-server-benchmarks.sh starts a private server).
// Targets: the median time at most 1.5x the client's median, resident growth of this process at
// most 1.5x the size of the client's output.
#include "ProcessStats.h"
#include "ServerJournal.h"
#include "journal/JournalSql.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (!serverjournal::serverGiven())
        return 2;
    const int rows = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int runs = std::max(1, argc > 2 ? std::atoi(argv[2]) : 5);
    const QDate today = QDate::currentDate();

    MariaDbClient client;
    DataModuleFixture fx;
    // Two offices share the records evenly: the first one gets `rows` of them.
    if (!serverjournal::makeServerJournal(fx, client, 2 * rows, today))
        return 1;
    TDMR &dm = fx.create();
    JournalFilterFields period;
    period.dateFrom = today.addYears(-100).toString(QStringLiteral("dd.MM.yyyy"));
    period.dateTo = today.toString(QStringLiteral("dd.MM.yyyy"));
    const QStringList sql = journalsql::filter(dm, period, 1, today);
    const QString text = sql.join(QLatin1Char(' '));
    std::printf("statement: %s\n", qPrintable(text));

    const QString outputFile = fx.dir.filePath(QStringLiteral("client.tsv"));
    std::vector<double> clientTimes, openTimes;
    double growthMb = 0, peakMb = 0;
    for (int run = 0; run < runs; ++run) {
        const double clientSeconds = client.run(fx.serverDatabase, {QStringLiteral("--batch"), QStringLiteral("-e"), text}, outputFile);
        if (clientSeconds < 0)
            return 1;
        clientTimes.push_back(clientSeconds);

        dm.QKolvar.Close();
        dm.QKolvar.setSQL(sql);
        const long before = statusKb("VmRSS:");
        resetPeak();
        QElapsedTimer t;
        t.start();
        dm.QKolvar.Open();
        openTimes.push_back(t.nsecsElapsed() / 1e9);
        // The first open shows what the rows cost; later ones reuse memory the first gave back.
        if (run == 0) {
            growthMb = (statusKb("VmRSS:") - before) / 1024.0;
            peakMb = (statusKb("VmHWM:") - before) / 1024.0;
        }
        if (dm.QKolvar.RecordCount() != rows) {
            std::fprintf(stderr, "expected %d rows, got %d\n", rows, dm.QKolvar.RecordCount());
            return 1;
        }
        std::printf("run %d: mariadb --batch %.3f s, Query::Open %.3f s\n", run + 1, clientSeconds, openTimes.back());
        std::fflush(stdout);
    }
    dm.QKolvar.Close();

    const double clientSeconds = serverjournal::median(clientTimes), openSeconds = serverjournal::median(openTimes);
    const double outputMb = QFileInfo(outputFile).size() / 1048576.0;
    const double timeRatio = openSeconds / clientSeconds, memoryRatio = growthMb / outputMb;
    std::printf("\nrows: %d, runs: %d (medians)\n", rows, runs);
    std::printf("mariadb --batch: %.3f s, output %.1f MB\n", clientSeconds, outputMb);
    std::printf("Query::Open:     %.3f s, resident growth %.1f MB (peak %.1f MB)\n", openSeconds, growthMb, peakMb);
    std::printf("time ratio %.2f (target <= 1.5), memory ratio %.2f (target <= 1.5), peak ratio %.2f\n", timeRatio,
                memoryRatio, peakMb / outputMb);
    std::printf("within target: %s\n", timeRatio <= 1.5 && memoryRatio <= 1.5 ? "yes" : "no");
    return 0;
}
