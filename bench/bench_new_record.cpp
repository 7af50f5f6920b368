// A new incoming record as the clerk makes it: the main window's command, the number reserved
// by storing the row at once, the detail dialog confirmed with a sender. On a copy of a large
// generated journal against the demo database scripts/run.sh makes (400 records), in this
// process, demo and large in turn for several rounds; the median time per record.
//   bench_new_record LARGE_DB [ROUNDS [RECORDS]]   (defaults 3 rounds of 10 records each)
// The large journal is copied first: the benchmark writes records.
// Target: the large journal's median at most 1.2x the demo's.
// With seals and without: the large journal with its history sealed against a copy of it without
// the seal table and the indexes sealing reads by, as a journal kept before the seals.
// Target: at most 1.05x.
#include "BenchProgram.h"
#include "data/JournalSeals.h"
#include "data/KolvarDM.h"
#include "detail/KolvarD.h"
#include "journal/Kolvar1.h"
#include "widgets/ScriptedDialogService.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPushButton>

namespace {

struct Times {
    std::vector<double> wall, cpu;
};

// The wall time of a record is mostly the disk's flush: its processor time is shown too.
// Makes `records` incoming records in the program folder; each one's times in ms appended.
// taken: another workstation stores a record with the same number between numbering and storing,
// so the stored reservation is refused and the record renumbered (that write is not counted).
bool newRecords(const QString &folder, int records, bool taken, Times &times)
{
    widgets::ScriptedDialogService dialogs;
    widgets::DialogServiceScope scope(&dialogs);
    TDMRSetup setup;
    setup.programFolder = folder;
    setup.iniFileName = QStringLiteral("kolvar.ini");
    setup.formats = platform::FormatSettings::slovak();
    TDMR dm(setup);
    if (dm.ConnectionFailed)
        return false;
    TKolvar1Form window(dm);
    TKolvarDForm detail(dm, &window);
    window.setDetailForm(&detail);
    window.FormShow();
    db::Connection other;
    double otherMs = 0, otherCpuMs = 0;
    auto numbered = dm.QKolvar.OnNewRecord;
    if (taken) {
        other.DatabaseName = dm.DBR.DatabaseName;
        other.Open();
        dm.QKolvar.OnNewRecord = [&](db::Query &q) {
            numbered(q);
            QElapsedTimer t;
            t.start();
            const double cpu = bench::threadCpuMs();
            other.execute(QStringLiteral("INSERT INTO Kolvar (c_podatelne, c_posty, id_posty, d_posty, odosielatel) "
                                         "VALUES (?, ?, ?, %1, 'iná stanica')").arg(dm.SQLDate(dm.Today())),
                          {q.FieldByName(QStringLiteral("c_podatelne")).Value(), q.FieldByName(QStringLiteral("c_posty")).Value(),
                           q.FieldByName(QStringLiteral("id_posty")).Value()});
            other.SQLTransaction().CommitRetaining();
            otherMs = t.nsecsElapsed() / 1e6;
            otherCpuMs = bench::threadCpuMs() - cpu;
        };
    }
    const int before = dm.QKolvar.RecordCount();
    for (int i = 0; i < records; ++i) {
        dialogs.queueModal([&dm, i](QDialog *dialog) {
            dm.QKolvar.FieldByName(QStringLiteral("odosielatel")).setAsString(QStringLiteral("Mestský úrad, odbor %1").arg(i));
            dialog->findChild<QPushButton *>(QStringLiteral("BtnZapis"))->click();
            return int(QDialog::Accepted);
        });
        QElapsedTimer t;
        t.start();
        const double cpu = bench::threadCpuMs();
        window.DPostaNovaClick();
        times.wall.push_back(t.nsecsElapsed() / 1e6 - otherMs);
        times.cpu.push_back(bench::threadCpuMs() - cpu - otherCpuMs);
    }
    const int others = taken ? dm.QueryInt(QStringLiteral("select count(*) from Kolvar where odosielatel='iná stanica'")) : 0;
    if (!dialogs.scriptProblems().isEmpty() || dm.QKolvar.RecordCount() != before + records || others % records) {
        std::fprintf(stderr, "%s: the records were not all written\n%s\n", qPrintable(folder),
                     qPrintable(dialogs.scriptProblems()));
        return false;
    }
    return true;
}

// A program folder like `like` whose INI file names a copy of the journal, with the statements
// run on the copy. Empty on success, otherwise what went wrong.
QString journalCopy(const QString &journal, const QString &like, const QString &folder, const QString &statements = {})
{
    QDir().mkpath(folder);
    const QString copy = folder + QStringLiteral("/Kolvar.sdb");
    if (!QFile::copy(journal, copy))
        return QStringLiteral("cannot copy %1 into %2").arg(journal, folder);
    QFile likeIni(like + QStringLiteral("/kolvar.ini"));
    QFile ini(folder + QStringLiteral("/kolvar.ini"));
    if (!likeIni.open(QIODevice::ReadOnly) || !ini.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QStringLiteral("cannot write ") + ini.fileName();
    QByteArray text = likeIni.readAll();
    text.replace(QFile::encodeName(like), QFile::encodeName(folder));
    ini.write(text);
    if (!statements.isEmpty()) {
        db::Connection c;
        c.DatabaseName = copy;
        c.Open();
        c.executeScript(statements);
    }
    return QString();
}

}  // namespace

int main(int argc, char **argv)
{
    const QString largeDb = bench::largeDatabaseArgument(argc, argv);
    if (largeDb.isEmpty())
        return 2;
    const int rounds = bench::countArgument(argc, argv, 2, 3);
    const int records = bench::countArgument(argc, argv, 3, 10);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bench::ProgramFolders folders;
    // No scanner back-ends to probe: the detail dialog asks for them.
    qputenv("SANE_CONFIG_DIR", QFile::encodeName(folders.dir.path()));
    const QString &demo = folders.demo;
    const QString &large = folders.large;
    const QString copy = large + QStringLiteral("/Kolvar.sdb");
    if (const QString error = folders.make(copy); !error.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    QElapsedTimer copying;
    copying.start();
    if (!QFile::copy(largeDb, copy)) {
        std::fprintf(stderr, "cannot copy %s into %s\n", qPrintable(largeDb), qPrintable(large));
        return 1;
    }
    std::printf("large journal: %s (copied in %.1f s)\n", qPrintable(largeDb), copying.nsecsElapsed() / 1e9);
    {
        db::Connection c;
        c.DatabaseName = copy;
        c.Open();
        QElapsedTimer sealing;
        sealing.start();
        seals::SealOptions options;
        options.now = QDateTime::currentDateTime();
        const std::size_t made = seals::sealPastDays(c, options).made.size();
        std::printf("large journal's history sealed: %zu seals in %.1f s\n", made, sealing.nsecsElapsed() / 1e9);
    }
    // The seals compared on two copies of the sealed journal made now, before the other
    // comparisons add records of today to the large one (which the window lists): the same
    // history, one of them without the seal table and the indexes sealing reads by, as a
    // journal kept before the seals.
    const QString sealed = folders.dir.filePath(QStringLiteral("sealed"));
    const QString plain = folders.dir.filePath(QStringLiteral("plain"));
    for (const auto &[folder, statements] :
         {std::pair{sealed, QString()},
          std::pair{plain, QStringLiteral("DROP TABLE IF EXISTS KolvarPecate; DROP INDEX IF EXISTS KolvarZmenyDZapis; "
                                          "DROP INDEX IF EXISTS KolvarPodatelnaDZmeny;")}}) {
        if (const QString error = journalCopy(copy, large, folder, statements); !error.isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
    }

    std::printf("records: %d rounds of %d, demo and large in turn\n\n", rounds, records);
    std::printf("%-44s %12s %12s %8s\n", "median per record", "demo (400)", "large", "ratio");
    bool within = true;
    // Records made in two program folders in turn, `rounds` times, the one that goes first
    // changing every round (what runs second in the process pays a little more); the medians of
    // the second against the first printed.
    auto compare = [&](const char *what, const QString &first, const QString &second, bool taken, double target) {
        Times firstTimes, secondTimes;
        for (int r = 0; r < rounds; ++r) {
            const bool ok = r % 2 == 0 ? newRecords(first, records, taken, firstTimes) && newRecords(second, records, taken, secondTimes)
                                       : newRecords(second, records, taken, secondTimes) && newRecords(first, records, taken, firstTimes);
            if (!ok)
                return false;
        }
        const double ratio = bench::median(secondTimes.wall) / bench::median(firstTimes.wall);
        within = within && ratio <= target;
        std::printf("%-44s %9.2f ms %9.2f ms %8.2f  (target <= %.2f)\n", what, bench::median(firstTimes.wall),
                    bench::median(secondTimes.wall), ratio, target);
        std::printf("%-44s %9.2f ms %9.2f ms %8.2f\n", taken ? "  processor" : "  processor (the rest is the disk's flush)",
                    bench::median(firstTimes.cpu), bench::median(secondTimes.cpu),
                    bench::median(secondTimes.cpu) / bench::median(firstTimes.cpu));
        return true;
    };
    if (!compare("new incoming record: wall", demo, large, false, 1.2)
        || !compare("number taken meanwhile, renumbered: wall", demo, large, true, 1.2))
        return 1;
    std::printf("\n%-44s %12s %12s %8s\n", "median per record, large journal", "no seals", "sealed", "ratio");
    if (!compare("new incoming record: wall", plain, sealed, false, 1.05))
        return 1;
    std::printf("\nwithin target: %s\n", within ? "yes" : "no");
    return 0;
}
