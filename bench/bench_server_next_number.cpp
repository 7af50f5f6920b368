// The next record number of an office on the shared server: the data module's own lookup on a
// journal of a million generated records against the same lookup on an empty journal, and the
// server's plan and row reads for it.
//   bench_server_next_number [RECORDS] [ROUNDS]   (default 1,000,000 records, 40 rounds of 50 calls)
// Needs KOLVAR_TEST_MARIADB (bench/run-server-benchmarks.sh starts a private server).
// Target: the median time of a call at most 1.2x the one on the empty journal, from an index.
#include "ServerJournal.h"

#include <QCoreApplication>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int CallsPerRound = 50;

// Seconds a call, over one round of calls.
double round(TDMR &dm)
{
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < CallsPerRound; ++i)
        dm.NextCPosty(1);
    return t.nsecsElapsed() / 1e9 / CallsPerRound;
}

// The rows of a statement as "column=value" texts, one line a row.
QStringList rows(db::Connection &c, const QString &sql)
{
    db::Query q(&c, QStringLiteral("QBench"));
    q.setSQLText(sql);
    q.Open();
    QStringList lines;
    for (q.First(); !q.Eof(); q.Next()) {
        QStringList cells;
        for (int i = 0; i < q.FieldCount(); ++i)
            cells << q.Fields(i).FieldName() + QLatin1Char('=') + q.Fields(i).AsString();
        lines << cells.join(QStringLiteral(", "));
    }
    return lines;
}

// The server's row reads (Handler_read_* of the session) so far.
qlonglong rowReads(db::Connection &c)
{
    db::Query q(&c, QStringLiteral("QStatus"));
    q.setSQLText(QStringLiteral("SHOW SESSION STATUS LIKE 'Handler_read%'"));
    q.Open();
    qlonglong n = 0;
    for (q.First(); !q.Eof(); q.Next())
        n += q.Fields(1).AsInteger();
    return n;
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (!serverjournal::serverGiven())
        return 2;
    const int records = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const int rounds = std::max(1, argc > 2 ? std::atoi(argv[2]) : 40);
    const QDate today = QDate::currentDate();

    MariaDbClient client;
    DataModuleFixture full, empty;
    if (!serverjournal::makeServerJournal(full, client, records, today) || !serverjournal::makeServerJournal(empty, client, 0, today))
        return 1;
    TDMR &dmFull = full.create();
    TDMR &dmEmpty = empty.create();

    const int numberFull = dmFull.NextCPosty(1), numberEmpty = dmEmpty.NextCPosty(1);
    const QString statement = GetSQL(dmFull.Query);
    std::printf("statement: %s\n", qPrintable(statement.simplified()));
    std::printf("next number: %d on %d records, %d on none\n", numberFull, records, numberEmpty);

    // A warm-up round each, then rounds in turns, so both see the same load.
    round(dmFull);
    round(dmEmpty);
    std::vector<double> onFull, onEmpty;
    for (int r = 0; r < rounds; ++r) {
        if (r % 2) {
            onFull.push_back(round(dmFull));
            onEmpty.push_back(round(dmEmpty));
        } else {
            onEmpty.push_back(round(dmEmpty));
            onFull.push_back(round(dmFull));
        }
    }

    const QStringList plan = rows(dmFull.DBR, QStringLiteral("EXPLAIN ") + statement);
    const qlonglong before = rowReads(dmFull.DBR);
    dmFull.NextCPosty(1);
    const qlonglong reads = rowReads(dmFull.DBR) - before;
    // MAX over the leading columns of an index is answered from it without reading the table;
    // otherwise the plan names the index it ranges over.
    const QString planText = plan.join(QLatin1String("; "));
    const bool indexed = planText.contains(QLatin1String("Select tables optimized away"))
                         || planText.contains(QLatin1String("key=KolvarPodatelnaCPosty"));

    const double full1 = serverjournal::median(onFull), empty1 = serverjournal::median(onEmpty);
    const double ratio = full1 / empty1;
    std::printf("\nrounds: %d of %d calls (medians)\n", rounds, CallsPerRound);
    std::printf("NextCPosty on %d records: %.3f ms a call\n", records, full1 * 1000);
    std::printf("NextCPosty on an empty journal: %.3f ms a call\n", empty1 * 1000);
    std::printf("plan: %s\n", qPrintable(planText));
    std::printf("server row reads for one call (Handler_read_*, the status query's own included): %lld\n", reads);
    std::printf("index used: %s\n", indexed ? "yes" : "NO");
    std::printf("time ratio %.2f (target <= 1.2)\n", ratio);
    std::printf("within target: %s\n", ratio <= 1.2 && indexed ? "yes" : "no");
    return 0;
}
