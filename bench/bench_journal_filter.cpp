// The journal filter's statements on a large journal: opening each through the program's query
// against the sqlite3 shell running the same text on the same file (whole process, best of 3
// both), and whether SQLite answers the indexable ones from an index.
// Target: each ratio at most 1.5.
#include "BenchProgram.h"
#include "DataModuleFixture.h"
#include "KolvarGenerator.h"
#include "journal/JournalSql.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>

namespace {

// Returns SQLite's plan for `sql` as one line: the detail text of each plan step in the order the
// query yields them, joined by "; ", so the caller can search it as a single string.
QString queryPlan(db::Connection &c, const QString &sql)
{
    db::Query q(&c, QStringLiteral("QPlan"));
    q.setSQL({QStringLiteral("EXPLAIN QUERY PLAN ") + sql});
    q.Open();
    QStringList steps;
    for (q.First(); !q.Eof(); q.Next())
        steps << q.FieldByName(QStringLiteral("detail")).AsString();
    q.Close();
    return steps.join(QStringLiteral("; "));
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 1000000;
    // A fixed day, passed both to the generator and to every filter, so conditions relative to
    // today match the generated records the same way on any run.
    const QDate today(2025, 6, 11);

    DataModuleFixture fx;
    fx.createDatabase();
    const QString path = fx.folder() + QStringLiteral("Kolvar.sdb");
    bench::generateJournal(path, count, today);

    TDMR &dm = fx.create();
    const qint16 office = 1;

    JournalFilterFields sender;
    sender.sender = QStringLiteral("Slov");
    JournalFilterFields period;
    period.dateFrom = QStringLiteral("01.03.2024");
    period.dateTo = QStringLiteral("31.03.2024");
    JournalFilterFields number;
    number.id = QStringLiteral("A-2401");

    struct Case {
        const char *name;
        QStringList sql;
        // Only cases marked indexable get their plan printed and checked below.
        bool indexable;
    };
    const Case cases[] = {
        {"sender substring", journalsql::filter(dm, sender, office, today), false},
        {"period (a month)", journalsql::filter(dm, period, office, today), true},
        {"number prefix", journalsql::filter(dm, number, office, today), true},
        {"unresolved list", journalsql::unresolved(dm, office, QStringLiteral("novak"), QStringLiteral("Ekonomický odbor"), today),
         true},
    };

    bool withinTarget = true;
    for (const Case &c : cases) {
        // The statement lines joined with newlines are what the shell and EXPLAIN receive, so all
        // three run the same text that Query::Open gets as a list.
        const QString text = c.sql.join(QLatin1Char('\n'));
        double best = 1e9, bestShell = 1e9;
        int rows = 0;
        // Each round times the program's query and then the shell, so a busy moment of the machine
        // tends to hit both; the best of three counts for each.
        for (int i = 0; i < 3; ++i) {
            db::Query q(&dm.DBR, QStringLiteral("QKolvar"));
            q.setSQL(c.sql);
            QElapsedTimer t;
            t.start();
            q.Open();
            best = std::min(best, t.nsecsElapsed() / 1e9);
            // The row count is only reported, taken from the last round.
            rows = q.RecordCount();
            q.Close();
            bestShell = std::min(bestShell, bench::sqliteShellSeconds(path, text));
        }
        // For example 0.30 s against 0.25 s gives 1.20, within target; one case above 1.5 turns
        // the summary to "no", though main still returns 0.
        const double ratio = best / bestShell;
        withinTarget = withinTarget && ratio <= 1.5;
        std::printf("\n%s: %d rows\n  %s\n", c.name, rows, qPrintable(text.simplified()));
        std::printf("  Query::Open %.3f s, sqlite3 -csv %.3f s, ratio %.2f (target <= 1.5)\n", best, bestShell, ratio);
        if (c.indexable) {
            const QString plan = queryPlan(dm.DBR, text);
            // An index used for the office alone still reads every record of the office.
            const bool indexed = plan.contains(QLatin1String(" USING ")) &&
                                 !plan.contains(QLatin1String("(c_podatelne=?)"));
            std::printf("  plan: %s\n  index used for the condition: %s\n", qPrintable(plan),
                        indexed ? "yes (SEARCH ... USING INDEX)" : "NO (scan of the office)");
        }
    }
    std::printf("\nall ratios within target: %s\n", withinTarget ? "yes" : "no");
    return 0;
}
