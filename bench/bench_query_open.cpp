// Opening the journal query fetches every row. This compares Query::Open on 100,000 rows of a
// 32-column journal with the sqlite3 shell exporting the same rows as CSV, in time and memory.
// Targets: time at most 1.5x the export, resident memory growth at most 1.5x the CSV size.
#include "JournalRows.h"
#include "ProcessStats.h"
#include "db/Connection.h"
#include "db/Query.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

namespace {

const char *const CreateJournal = R"(
CREATE TABLE Kolvar (
  c_podatelne SMALLINT NOT NULL, c_posty INTEGER NOT NULL, id_posty VARCHAR(20) NOT NULL, d_posty DATE,
  kto_zapis VARCHAR(40), typ_posty1 VARCHAR(1), typ_posty3 VARCHAR(1), znacka VARCHAR(10),
  odosielatel VARCHAR(100), adresat VARCHAR(100), vec VARCHAR(250), d_vystav DATE, c_vystav VARCHAR(40),
  sposob_podania VARCHAR(20), listy INTEGER, prilohy INTEGER, vs VARCHAR(20), hodnota DOUBLE, mena VARCHAR(3),
  hodn_dom DOUBLE, poznamka VARCHAR(250), id_spisu VARCHAR(20), id_rodica VARCHAR(20), d_pridel DATE,
  komu_pridel VARCHAR(60), d_vybav DATE, kto_vybav VARCHAR(40), sposob_vybav VARCHAR(60),
  stav_posty INTEGER, posledna_akcia INTEGER, d_zmeny DATETIME, kontrolny_kod VARCHAR(40),
  PRIMARY KEY (id_posty));
)";

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 100000;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.sdb"));
    makeJournalDatabase(path, QString::fromUtf8(CreateJournal), rows);

    // The reference: the sqlite3 shell writing the rows as CSV.
    const QString csvPath = dir.filePath(QStringLiteral("bench.csv"));
    QProcess shell;
    shell.setStandardOutputFile(csvPath);
    QElapsedTimer t;
    t.start();
    shell.start(QStringLiteral("sqlite3"), {QStringLiteral("-csv"), path, QStringLiteral("select * from Kolvar")});
    if (!shell.waitForFinished(120000) || shell.exitCode() != 0) {
        std::fprintf(stderr, "sqlite3 shell failed: %s\n", qPrintable(shell.errorString()));
        return 1;
    }
    const double csvSeconds = t.nsecsElapsed() / 1e9;
    const double csvMb = QFileInfo(csvPath).size() / 1048576.0;

    db::Connection c;
    c.DatabaseName = path;
    c.Open();
    db::Query q(&c, QStringLiteral("QKolvar"));
    q.setSQL({QStringLiteral("select *"), QStringLiteral("from Kolvar")});
    const long before = statusKb("VmRSS:");
    t.restart();
    q.Open();
    const double openSeconds = t.nsecsElapsed() / 1e9;
    const double growthMb = (statusKb("VmRSS:") - before) / 1024.0;
    if (q.RecordCount() != rows) {
        std::fprintf(stderr, "expected %d rows, got %d\n", rows, q.RecordCount());
        return 1;
    }
    std::printf("rows: %d\n", rows);
    std::printf("sqlite3 -csv: %.3f s, CSV %.1f MB\n", csvSeconds, csvMb);
    std::printf("Query::Open: %.3f s, resident growth %.1f MB\n", openSeconds, growthMb);
    std::printf("time ratio %.2f (target <= 1.5), memory ratio %.2f (target <= 1.5)\n", openSeconds / csvSeconds,
                growthMb / csvMb);
    return 0;
}
