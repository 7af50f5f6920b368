// Start-up of the program to the main window's first paint with today's journal: a large
// generated journal against the demo database scripts/run.sh makes (400 records). The real
// executable as a whole process on the offscreen platform, KOLVAR_EXIT_AFTER_FIRST_PAINT making
// it quit after that paint; the two alternate, one warm-up each, medians. Then the plans SQLite
// chooses for the statements the window opens on the large journal. The large journal is copied
// first.
//   bench_startup LARGE_DB [RUNS]   (RUNS default 15)
// Target: the large journal's median at most 1.2x the demo's.
#include "BenchProgram.h"
#include "data/KolvarDM.h"
#include "journal/Kolvar1.h"
#include "widgets/ScriptedDialogService.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <sys/resource.h>

namespace {

struct Start {
    double wallMs = 0;        // the process, from its start to its end
    double cpuMs = 0;         // its processor time, user and system: steadier on a shared machine
    double firstPaintMs = 0;  // what the program printed: main() to the first paint
};

// Processor time of the finished child processes so far, in ms.
double childrenCpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    auto ms = [](const timeval &t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

Start startOnce(const QString &folder, const QProcessEnvironment &env)
{
    QProcess kolvar;
    kolvar.setProcessEnvironment(env);
    kolvar.setWorkingDirectory(folder);
    const double cpuBefore = childrenCpuMs();
    QElapsedTimer t;
    t.start();
    kolvar.start(folder + QStringLiteral("/kolvar"), {});
    if (!kolvar.waitForFinished(60000) || kolvar.exitCode() != 0) {
        std::fprintf(stderr, "kolvar did not quit after its first paint: %s\n%s\n", qPrintable(kolvar.errorString()),
                     kolvar.readAllStandardError().constData());
        std::exit(1);
    }
    Start s;
    s.wallMs = t.nsecsElapsed() / 1e6;
    s.cpuMs = childrenCpuMs() - cpuBefore;
    static const QRegularExpression printed(QStringLiteral("first paint: ([0-9.]+) ms"));
    s.firstPaintMs = printed.match(QString::fromLocal8Bit(kolvar.readAllStandardOutput())).captured(1).toDouble();
    return s;
}

}  // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString largeDb = bench::largeDatabaseArgument(argc, argv);
    const int runs = bench::countArgument(argc, argv, 2, 15);
    if (largeDb.isEmpty())
        return 2;
    // A copy: the program may write to its database (the planner's statistics, say) even when
    // only started.
    bench::ProgramFolders folders;
    const QString copy = folders.large + QStringLiteral("/Kolvar.sdb");
    if (const QString error = folders.make(copy); !error.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    if (!QFile::copy(largeDb, copy)) {
        std::fprintf(stderr, "cannot copy %s\n", qPrintable(largeDb));
        return 1;
    }
    const QString &demo = folders.demo;
    const QString &large = folders.large;
    // Each folder has the program itself: it reads the INI file beside its executable.
    for (const QString &folder : {demo, large}) {
        if (!QFile::copy(QStringLiteral(KOLVAR_EXECUTABLE), folder + QStringLiteral("/kolvar"))) {
            std::fprintf(stderr, "cannot copy the program into %s\n", qPrintable(folder));
            return 1;
        }
    }

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("KOLVAR_EXIT_AFTER_FIRST_PAINT"), QStringLiteral("1"));
    // No scanner back-ends to probe: their start-up is not the journal's.
    env.insert(QStringLiteral("SANE_CONFIG_DIR"), folders.dir.path());

    startOnce(demo, env);
    startOnce(large, env);
    std::vector<double> demoWall, largeWall, demoCpu, largeCpu, demoPaint, largePaint, pairs;
    for (int i = 0; i < runs; ++i) {
        const Start d = startOnce(demo, env);
        const Start l = startOnce(large, env);
        demoWall.push_back(d.wallMs);
        largeWall.push_back(l.wallMs);
        demoCpu.push_back(d.cpuMs);
        largeCpu.push_back(l.cpuMs);
        demoPaint.push_back(d.firstPaintMs);
        largePaint.push_back(l.firstPaintMs);
        pairs.push_back(l.wallMs / d.wallMs);
    }
    const double wallRatio = bench::median(largeWall) / bench::median(demoWall);
    std::printf("large journal: %s\nruns: %d each, alternating, after one warm-up each\n\n", qPrintable(largeDb), runs);
    std::printf("%-34s %12s %12s %8s\n", "median", "demo (400)", "large", "ratio");
    std::printf("%-34s %9.1f ms %9.1f ms %8.2f  (target <= 1.2)\n", "whole process to first paint",
                bench::median(demoWall), bench::median(largeWall), wallRatio);
    std::printf("%-34s %9.1f ms %9.1f ms %8.2f\n", "whole process, processor time", bench::median(demoCpu),
                bench::median(largeCpu), bench::median(largeCpu) / bench::median(demoCpu));
    std::printf("%-34s %9.1f ms %9.1f ms %8.2f\n", "main() to first paint (printed)", bench::median(demoPaint),
                bench::median(largePaint), bench::median(largePaint) / bench::median(demoPaint));
    std::printf("%-34s %25s %8.2f\n", "run by run, whole process", "", bench::median(pairs));

    // The same start inside this process, step by step, and the statements the window opened on
    // the large journal with how SQLite runs them.
    widgets::ScriptedDialogService dialogs;
    widgets::DialogServiceScope scope(&dialogs);
    std::printf("\nin this process, best of 3 (ms)     data module     window  first show (queries)\n");
    for (const QString &folder : {demo, large}) {
        double best[3] = {1e9, 1e9, 1e9};
        for (int i = 0; i < 3; ++i) {
            TDMRSetup setup;
            setup.programFolder = folder;
            setup.iniFileName = QStringLiteral("kolvar.ini");
            QElapsedTimer t;
            t.start();
            TDMR dm(setup);
            best[0] = std::min(best[0], t.nsecsElapsed() / 1e6);
            t.restart();
            TKolvar1Form window(dm);
            best[1] = std::min(best[1], t.nsecsElapsed() / 1e6);
            t.restart();
            window.FormShow();
            best[2] = std::min(best[2], t.nsecsElapsed() / 1e6);
        }
        std::printf("  %-32s %11.1f %10.1f %21.1f\n", folder == demo ? "demo" : "large", best[0], best[1], best[2]);
    }
    TDMRSetup setup;
    setup.programFolder = large;
    setup.iniFileName = QStringLiteral("kolvar.ini");
    TDMR dm(setup);
    if (dm.ConnectionFailed)
        return 1;
    TKolvar1Form window(dm);
    window.FormShow();
    bool indexed = true;
    std::printf("\ntoday's journal: %d records\n", dm.QKolvar.RecordCount());
    for (const db::Query *q : {&dm.QKolvar, &dm.QRSpisy, &dm.QRPodatelne}) {
        const QString plan = bench::queryPlan(dm.DBR, GetSQL(*q));
        const bool scan = bench::scansTable(plan) && q != &dm.QRPodatelne;
        indexed = indexed && !scan;
        std::printf("  %s: %s\n    plan: %s%s\n", qPrintable(q->Name), qPrintable(GetSQL(*q).simplified()),
                    qPrintable(plan), scan ? "  <- whole table" : "");
    }
    std::printf("\nwithin target: %s; journal statements from an index: %s\n", wallRatio <= 1.2 ? "yes" : "no",
                indexed ? "yes" : "no");
    return 0;
}
