// Sorting a large journal as a click on a column title does: the journal query, open in record
// order, is read again with ORDER BY the column (and the record order after it), against the
// sqlite3 shell running the same statement on the same file (whole process, best of 3 both).
// Target: each ratio at most 1.5.
//   bench_journal_sort [RECORDS]   (default 1,000,000)
#include "BenchProgram.h"
#include "DataModuleFixture.h"
#include "KolvarGenerator.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 1000000;

    DataModuleFixture fx;
    fx.createDatabase();
    const QString path = fx.folder() + QStringLiteral("Kolvar.sdb");
    KolvarGeneratorOptions options;
    options.databasePath = path;
    options.count = count;
    options.today = QDate(2025, 6, 11);
    QElapsedTimer gen;
    gen.start();
    const QString error = generateKolvarRecords(options);
    if (!error.isEmpty()) {
        std::fprintf(stderr, "generator: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("records: %d (generated in %.1f s)\n", count, gen.nsecsElapsed() / 1e9);

    TDMR &dm = fx.create();
    db::Query &journal = dm.QKolvar;
    std::printf("record order: %s\n", qPrintable(journal.DefaultOrder));

    struct Case {
        const char *name;
        const char *field;
        bool descending;
    };
    const Case cases[] = {
        {"by date", "d_posty", false},
        {"by sender", "odosielatel", false},
        {"by sender, reversed", "odosielatel", true},
    };
    bool withinTarget = true;
    for (const Case &c : cases) {
        double best = 1e9, bestShell = 1e9;
        QString statement;
        for (int i = 0; i < 3; ++i) {
            // The journal as a filter leaves it: open, in record order.
            journal.Close();
            journal.setSort(QString(), false);
            SetSQL(journal, QStringLiteral("select *\r\nfrom Kolvar\r\nwhere c_podatelne>0 "));
            journal.Open();
            QElapsedTimer t;
            t.start();
            journal.setSort(QString::fromLatin1(c.field), c.descending);
            best = std::min(best, t.nsecsElapsed() / 1e9);
            statement = journal.StatementText();
            bestShell = std::min(bestShell, bench::sqliteShellSeconds(path, statement));
        }
        const double ratio = best / bestShell;
        withinTarget = withinTarget && ratio <= 1.5;
        std::printf("\n%s: %d rows\n  %s\n", c.name, journal.RecordCount(), qPrintable(statement.simplified()));
        std::printf("  sort (rows read again) %.3f s, sqlite3 -csv %.3f s, ratio %.2f (target <= 1.5)\n", best, bestShell, ratio);
    }
    std::printf("\nall ratios within target: %s\n", withinTarget ? "yes" : "no");
    return 0;
}
