// Many clerks of one filing office registering mail at the same time on the shared server. N
// workstation processes (this program started again with --workstation), each with the data
// module over ODBC, register records one after another as the record commands and the detail
// dialog do: the number reserved by storing the row at once, then sender, addressee, subject and
// a 4 KB attachment stored in the database, confirmed. All start together and all use office 1.
// The same N workstations then run again, each in an office of its own: nothing is shared, no
// number and no lock, so their percentile is what this machine gives N workstations whatever the
// numbering does (client programs and server share its processor cores).
//   bench_server_workstations [RECORDS] [--no-lock]
//     RECORDS: records per workstation (default 100, as many as the run of one workstation makes)
//     --no-lock: the workstations take numbers without the office's lock, by the old rule alone
// Needs KOLVAR_TEST_MARIADB (bench/run-server-benchmarks.sh starts a private server).
// For N = 1, 4, 16 and 64 workstations it prints the renumberings a record needed (another
// workstation stored its number first), the records given up, and the 95th percentile of one
// record's time against the one of a single workstation; beside it the 95th percentile of the
// reservation alone (waiting for the office's number included), where the workstations queue.
// Targets: renumberings per record <= 0.1 at 16 and 64, no record given up, the percentile
// ratio at most N/2 (better than one workstation at a time).
#include "ServerJournal.h"
#include "data/KolvarDM.h"
#include "data/RecordCommands.h"
#include "widgets/ScriptedDialogService.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int SingleRecords = 100;
constexpr int AttachmentBytes = 4096;

// What a workstation reports when it is done: one line of figures, one of each record's time and
// one of its reservation's time (waiting for the number included), in ms.
struct Report {
    int reserved = 0, renumbered = 0, withoutLock = 0, givenUp = 0, messages = 0;
    std::vector<double> times, reservations;
};

// One workstation: waits for "go" on its input, then registers the records in the office.
int workstation(const QString &folder, const QString &user, int count, bool useLock, int office)
{
    widgets::ScriptedDialogService dialogs;
    widgets::DialogServiceScope scope(&dialogs);
    TDMRSetup setup;
    setup.programFolder = folder;
    setup.iniFileName = QStringLiteral("kolvar.ini");
    setup.logonName = user;
    setup.commonAppDataFolder = folder;
    setup.formats = platform::FormatSettings::slovak();
    TDMR dm(setup);
    if (dm.ConnectionFailed) {
        std::fprintf(stderr, "%s: no connection: %s\n", qPrintable(user), qPrintable(dialogs.texts().join(QLatin1Char(' '))));
        return 1;
    }
    dm.numberLockEnabled = useLock;
    // The journal window's list: the office's records of the day.
    dm.SetPodatelna(qint16(office));
    dm.QRPodatelne.Open();
    SetSQL(dm.QKolvar, QStringLiteral("select * from Kolvar where c_podatelne=%1 and d_posty=").arg(office) + dm.SQLDate(dm.Today()));
    dm.QKolvar.Open();
    const QString scan = folder + user + QStringLiteral(".pdf");
    {
        QFile f(scan);
        if (!f.open(QIODevice::WriteOnly) || f.write(QByteArray(AttachmentBytes, 'k')) != AttachmentBytes)
            return 1;
    }
    RecordCommands records(dm);
    std::printf("ready\n");
    std::fflush(stdout);
    char line[16];
    if (!std::fgets(line, sizeof line, stdin))
        return 1;

    Report r;
    int notWritten = 0;
    for (int i = 0; i < count; ++i) {
        QElapsedTimer t;
        t.start();
        records.appendNew(QStringLiteral("D"));
        if (!records.reserveNew())
            continue;
        const double reserved = t.nsecsElapsed() / 1e6;
        dm.QKolvar.FieldByName(QStringLiteral("odosielatel")).setAsString(QStringLiteral("Mestský úrad, odbor %1").arg(i));
        dm.QKolvar.FieldByName(QStringLiteral("adresat")).setAsString(QStringLiteral("Podateľňa"));
        dm.QKolvar.FieldByName(QStringLiteral("vec")).setAsString(QStringLiteral("Žiadosť o stanovisko"));
        // The attachment list of the detail dialog: the record's attachments, one file added.
        dm.QKolvarPrilohy.Close();
        dm.QKolvarPrilohy.Open();
        dm.QKolvarPrilohy.Append();
        dm.QKolvarPrilohy.FieldByName(QStringLiteral("nazov")).setAsString(QStringLiteral("sken.pdf"));
        dm.QKolvarPrilohy.FieldByName(QStringLiteral("subor")).setAsString(QStringLiteral("sken.pdf"));
        dm.QKolvarPrilohy.FieldByName(QStringLiteral("data")).LoadFromFile(scan);
        dm.QKolvarPrilohy.Post();
        const bool written = dm.PostZaznam().written;
        records.finishNew(written);
        if (!written) {
            ++notWritten;
            continue;
        }
        r.times.push_back(t.nsecsElapsed() / 1e6);
        r.reservations.push_back(reserved);
    }
    std::printf("figures %d %d %d %d %d\n", dm.numbering.reserved, dm.numbering.renumbered, dm.numbering.withoutLock,
                dm.numbering.givenUp + notWritten, int(dialogs.calls().size()));
    std::printf("times");
    for (double ms : r.times)
        std::printf(" %.3f", ms);
    std::printf("\nreservations");
    for (double ms : r.reservations)
        std::printf(" %.3f", ms);
    std::printf("\n");
    return 0;
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t at = std::size_t(std::ceil(p * double(values.size()))) - 1;
    return values[std::min(at, values.size() - 1)];
}

struct Run {
    int workstations = 0, records = 0;
    Report total;
    double seconds = 0;
    bool intact = false;
    QString problem;
};

// The journal after a run: every record stored once with its creation entry and attachment,
// the numbers of each office without a gap.
bool intactJournal(const DataModuleFixture &fx, int expected, QString &problem)
{
    auto c = fx.connect();
    const auto value = [&](const char *sql) { return scalar(*c, QString::fromLatin1(sql)).toLongLong(); };
    const qlonglong rows = value("select count(*) from Kolvar");
    const qlonglong span = value("select sum(n) from (select max(c_posty) - min(c_posty) + 1 n from Kolvar group by c_podatelne) o");
    const qlonglong created = value("select count(distinct id_posty) from KolvarZmeny where akcia=0");
    const qlonglong attached = value("select count(*) from KolvarPrilohy p join Kolvar k on k.id_posty=p.id_posty "
                                     "where length(p.data)=4096");
    const qlonglong reservations = value("select count(*) from Kolvar where odosielatel='-' or adresat='-'");
    problem = QStringLiteral("%1 records of %2, numbers spanning %3, %4 creation entries, %5 attachments, %6 reservations left")
                  .arg(rows).arg(expected).arg(span).arg(created).arg(attached).arg(reservations);
    return rows == expected && span == rows && created == rows && attached == rows && reservations == 0;
}

bool run(int workstations, int records, bool useLock, bool ownOffices, Run &out)
{
    out.workstations = workstations;
    out.records = records;
    DataModuleFixture fx;
    fx.setEngine(QStringLiteral("MariaDB"));
    fx.createDatabase();
    fx.writeIni(QStringLiteral("[Zaznamy]\nZmena=1\n[Prilohy]\nAdresar=Databaza\n"));
    if (ownOffices) {
        // The journal has offices 1 and 2; the others are made here.
        auto c = fx.connect();
        for (int office = 3; office <= workstations; ++office)
            c->execute(QStringLiteral("insert into RPodatelne (c_podatelne, znak, nazov) values (%1, 'P%1', 'Podateľňa %1')")
                           .arg(office));
        c->SQLTransaction().CommitRetaining();
    }

    std::vector<std::unique_ptr<QProcess>> processes;
    for (int w = 0; w < workstations; ++w) {
        auto p = std::make_unique<QProcess>();
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--workstation"), fx.folder(), QStringLiteral("referent%1").arg(w, 2, 10, QLatin1Char('0')),
                  QString::number(records), useLock ? QStringLiteral("1") : QStringLiteral("0"),
                  QString::number(ownOffices ? w + 1 : 1)});
        processes.push_back(std::move(p));
    }
    for (auto &p : processes) {
        while (!p->canReadLine()) {
            if (!p->waitForReadyRead(120000)) {
                std::fprintf(stderr, "a workstation did not start\n");
                return false;
            }
        }
        if (p->readLine().trimmed() != "ready") {
            std::fprintf(stderr, "a workstation did not get ready\n");
            return false;
        }
    }
    QElapsedTimer t;
    t.start();
    for (auto &p : processes) {
        p->write("go\n");
        p->waitForBytesWritten();
    }
    for (auto &p : processes) {
        if (!p->waitForFinished(-1) || p->exitCode() != 0) {
            std::fprintf(stderr, "a workstation failed\n");
            return false;
        }
    }
    out.seconds = t.nsecsElapsed() / 1e9;
    for (auto &p : processes) {
        for (const QByteArray &line : p->readAllStandardOutput().split('\n')) {
            const QList<QByteArray> items = line.simplified().split(' ');
            if (items.first() == "figures" && items.size() == 6) {
                out.total.reserved += items[1].toInt();
                out.total.renumbered += items[2].toInt();
                out.total.withoutLock += items[3].toInt();
                out.total.givenUp += items[4].toInt();
                out.total.messages += items[5].toInt();
            } else if (items.first() == "times" || items.first() == "reservations") {
                auto &into = items.first() == "times" ? out.total.times : out.total.reservations;
                for (int i = 1; i < items.size(); ++i)
                    into.push_back(items[i].toDouble());
            }
        }
    }
    out.intact = intactJournal(fx, workstations * records - out.total.givenUp, out.problem);
    return true;
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 7 && args[1] == QLatin1String("--workstation"))
        return workstation(args[2], args[3], args[4].toInt(), args[5] == QLatin1String("1"), args[6].toInt());
    if (!serverjournal::serverGiven())
        return 2;
    const bool useLock = !args.contains(QStringLiteral("--no-lock"));
    // The count is the one argument that is not an option, wherever it stands.
    int records = 100;
    for (const QString &a : args.mid(1))
        if (!a.startsWith(QLatin1String("--")))
            records = std::max(1, a.toInt());

    std::printf("office's number lock: %s; %d records a workstation, %d for the single one\n",
                useLock ? "on" : "OFF (the old rule alone)", records, SingleRecords);
    std::printf("each record: number reserved, sender, addressee, subject, a %d-byte attachment in the database, confirmed\n",
                AttachmentBytes);
    std::printf("workstations and server on this machine's %d processor cores\n\n", QThread::idealThreadCount());
    std::printf("%12s %8s %13s %9s %8s %10s %9s %11s %10s %8s\n", "workstations", "records", "renumbered/r", "given up",
                "no lock", "records/s", "p95 ms", "reserve p95", "p95 ratio", "target");
    std::fflush(stdout);
    Run single;
    if (!run(1, SingleRecords, useLock, false, single))
        return 1;
    const double p95Single = percentile(single.total.times, 0.95);
    bool within = single.intact;
    const auto print = [&](const Run &r) {
        const int stored = int(r.total.times.size());
        const double perRecord = stored ? double(r.total.renumbered) / stored : 0;
        const double p95 = percentile(r.total.times, 0.95);
        const double ratio = p95 / p95Single;
        const int n = r.workstations;
        const bool ok = r.intact && r.total.givenUp == 0 && (n < 16 || perRecord <= 0.1) && (n == 1 || ratio <= n / 2.0);
        within = within && ok;
        const QString target = n == 1 ? QStringLiteral("-") : QStringLiteral("<= %1").arg(n / 2);
        std::printf("%12d %8d %13.3f %9d %8d %10.1f %9.1f %11.1f %10.2f %8s%s\n", n, stored, perRecord, r.total.givenUp,
                    r.total.withoutLock, stored / r.seconds, p95, percentile(r.total.reservations, 0.95), ratio,
                    qPrintable(target), ok ? "" : "  MISSED");
        if (!r.intact || r.total.messages)
            std::printf("%12s journal: %s; messages shown: %d\n", "", qPrintable(r.problem), r.total.messages);
        std::fflush(stdout);
    };
    print(single);
    constexpr int Counts[] = {4, 16, 64};
    for (int n : Counts) {
        Run r;
        if (!run(n, records, useLock, false, r))
            return 1;
        print(r);
    }
    std::printf("\ntargets: renumbered per record <= 0.1 at 16 and 64, none given up, p95 ratio <= N/2, journal intact\n");

    std::printf("\nthe same workstations, each in an office of its own (no number, no lock shared): what this machine gives\n");
    std::printf("%12s %8s %10s %9s %10s %10s\n", "workstations", "records", "records/s", "p95 ms", "p95 ratio", "journal");
    for (int n : Counts) {
        Run r;
        if (!run(n, records, useLock, true, r))
            return 1;
        std::printf("%12d %8d %10.1f %9.1f %10.2f %10s\n", n, int(r.total.times.size()), r.total.times.size() / r.seconds,
                    percentile(r.total.times, 0.95), percentile(r.total.times, 0.95) / p95Single,
                    r.intact && r.total.givenUp == 0 ? "intact" : qPrintable(r.problem));
        std::fflush(stdout);
    }

    std::printf("\nwithin target: %s\n", within ? "yes" : "no");
    return 0;
}
