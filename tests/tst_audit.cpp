// The journal audit: each kind of damage is found, a clean journal gives nothing.
#include "DataModuleFixture.h"
#include "JournalRecords.h"

#include "app/AuditCommand.h"
#include "data/ControlCode.h"
#include "data/JournalAudit.h"
#include "db/RowStore.h"
#include "util/DateUtil.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <ctime>
#ifdef Q_OS_LINUX
#include <sys/stat.h>
#endif

#include <QTest>

using audit::FindingKind;

namespace {

// The fixed moment every journal is built at and audited at, so the ages of reservations and the
// findings do not depend on the machine's clock.
const QDateTime Noon(QDate(2024, 3, 5), QTime(12, 0));

// A journal of five records of office 1 (sign A) and one of office 2 (sign B), registered through
// the rules with control codes on: each has its creation entry and a valid code.
struct Journal {
    // Five records of office 1 are registered, then one of office 2; the office is set back to 1
    // afterwards so that the reservations a test makes later continue office 1's numbering.
    explicit Journal(const QString &engine)
    {
        // The old-reservation case changes now before each reservation and expects the
        // reservation's age to follow, so the fixture is handed the member itself and not a value
        // fixed at this point.
        dm = &f.createJournal(engine, QStringLiteral("[Zaznamy]\nZmena=2\nKontrolnyKod=1\n"), now);
        for (int i = 0; i < 5; ++i)
            registerRecord();
        dm->SetPodatelna(2);
        registerRecord();
        dm->SetPodatelna(1);
    }
    db::Field &field(const char *name) { return dm->QKolvar.FieldByName(QString::fromLatin1(name)); }
    QString reserve() { return testing::reserveRecord(*dm); }
    QString registerRecord() { return testing::registerRecord(*dm); }
    // Writes straight through the connection and not through the record rules, so a changed row
    // keeps its old control code; this is how the damage cases break a record without the program
    // resealing it. Unlock is called after every statement.
    void exec(const QString &sql, const std::vector<QVariant> &params = {})
    {
        dm->DBR.execute(sql, params);
        dm->Unlock();
    }
    // An empty office audits every office, and codes set to false leaves control codes unchecked.
    // The moment used is the member now, not the clock.
    audit::Result run(std::optional<int> office = std::nullopt, bool codes = true)
    {
        audit::Options o;
        o.office = office;
        o.checkControlCodes = codes;
        o.now = now;
        return audit::run(dm->DBR, o);
    }
    DataModuleFixture f;
    TDMR *dm = nullptr;
    QDateTime now = Noon;
};

// One "kind id office/year" entry per finding, in the order the audit reported them, joined by
// commas. An audit with no findings gives an empty string, which is what the "none" row expects.
QString describe(const audit::Result &r)
{
    QStringList out;
    for (const auto &f : r.findings)
        out << QStringLiteral("%1 %2 %3/%4").arg(int(f.kind)).arg(f.idPosty).arg(f.office).arg(f.year);
    return out.join(QLatin1Char(','));
}

// Builds the same text as describe from (kind, id, office) triples, with the year fixed to the
// journal's year. The items must be listed in the order the audit reports its findings, because
// the comparison is of whole strings.
QString expect(std::initializer_list<std::tuple<FindingKind, const char *, int>> items)
{
    QStringList out;
    for (const auto &[kind, id, office] : items)
        out << QStringLiteral("%1 %2 %3/2024").arg(int(kind)).arg(QLatin1String(id)).arg(office);
    return out.join(QLatin1Char(','));
}

}  // namespace

class TestAudit : public QObject {
    Q_OBJECT

private slots:
    void findsEachKindOfDamage_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("expected");
        // Every kind of damage is tried on every engine the tests support, and each row is named
        // "engine, damage".
        for (const QString &engine : testEngines()) {
            auto row = [&](const char *damage, const QString &expected) {
                QTest::addRow("%s, %s", qPrintable(engine), damage) << engine << QString::fromLatin1(damage) << expected;
            };
            row("none", QString());
            row("tampered", expect({{FindingKind::ControlCode, "A-240002-", 1}}));
            // Only the record's row is deleted, so its history rows remain; the audit therefore
            // reports both the gap in the numbering and the history of a record that no longer
            // exists.
            row("deleted in the middle", expect({{FindingKind::NumberGap, "A-240003-", 1}, {FindingKind::OrphanLog, "A-240003-", 1}}));
            row("no creation entry", expect({{FindingKind::MissingCreation, "A-240004-", 1}}));
            // History and attachment rows are inserted for a number that no record has, one of
            // each, so each table gives exactly one orphan finding.
            row("orphan rows", expect({{FindingKind::OrphanLog, "A-249999-", 1}, {FindingKind::OrphanAttachment, "A-249999-", 1}}));
            row("dossier missing", expect({{FindingKind::MissingDossier, "A-240001-", 1}}));
            // Only the reservation left for more than a day is reported; the one an hour old is
            // expected to pass.
            row("old reservation", expect({{FindingKind::StaleReservation, "A-240006-", 1}}));
            row("other office tampered", expect({{FindingKind::ControlCode, "B-240001-", 2}}));
        }
    }
    void findsEachKindOfDamage()
    {
        QFETCH(QString, engine);
        QFETCH(QString, damage);
        QFETCH(QString, expected);
        // Each row builds a fresh journal, so the damage of one row never carries into the next.
        Journal j(engine);
        if (damage == QLatin1String("tampered")) {
            j.exec(QStringLiteral("UPDATE Kolvar SET vec='Iná vec' WHERE id_posty='A-240002-'"));
        } else if (damage == QLatin1String("deleted in the middle")) {
            j.exec(QStringLiteral("DELETE FROM Kolvar WHERE id_posty='A-240003-'"));
        } else if (damage == QLatin1String("no creation entry")) {
            j.exec(QStringLiteral("DELETE FROM KolvarZmeny WHERE id_posty='A-240004-' AND akcia=0"));
        } else if (damage == QLatin1String("orphan rows")) {
            j.exec(QStringLiteral("INSERT INTO KolvarZmeny (id_posty, d_zapis, kto_zapis, akcia, poznamka) VALUES (?, ?, 'novak', 1, '')"),
                   {QStringLiteral("A-249999-"), Noon});
            j.exec(QStringLiteral("INSERT INTO KolvarPrilohy (id_posty, nazov, subor) VALUES ('A-249999-', 'a.pdf', 'a.pdf')"));
        } else if (damage == QLatin1String("dossier missing")) {
            // Filed through the program, so the record's seal stays valid.
            QVERIFY(j.dm->QKolvar.Locate(QStringLiteral("id_posty"), {QStringLiteral("A-240001-")}));
            j.dm->QKolvar.Edit();
            // The id written here names no record of the journal, so the only finding is the
            // missing dossier, and the seal stays valid because the record is saved with Post.
            j.field("id_spisu").setAsString(QStringLiteral("A-230001-"));
            j.dm->QKolvar.Post();
        } else if (damage == QLatin1String("old reservation")) {
            j.now = Noon.addSecs(-25 * 3600);
            j.reserve();   // A-240006-, left for a day and an hour
            j.now = Noon.addSecs(-3600);
            j.reserve();   // A-240007-, an hour old: still in the works
            // now is back at Noon before the audit runs, so the two reservations are measured as
            // 25 hours and 1 hour old.
            j.now = Noon;
        } else if (damage == QLatin1String("other office tampered")) {
            j.exec(QStringLiteral("UPDATE Kolvar SET vec='Iná vec' WHERE id_posty='B-240001-'"));
        }
        const audit::Result all = j.run();
        QCOMPARE(describe(all), expected);
        // Every row of Kolvar is checked: the deleted record lowers the count and the reservations
        // raise it, so this compares against the table and not against a fixed six.
        QCOMPARE(all.recordsChecked, j.dm->QueryInt(QStringLiteral("select count(*) from Kolvar")));
        QVERIFY(!all.cancelled);
        // An audit of office 1 sees only office 1.
        const audit::Result one = j.run(1);
        for (const auto &f : one.findings)
            QCOMPARE(f.office, 1);
        // An office 1 audit reports the same number of findings as the full audit, except when the
        // damage lies in office 2, where it reports none.
        QCOMPARE(one.findings.size(), damage == QLatin1String("other office tampered") ? std::size_t(0) : all.findings.size());
    }

    void controlCodesOffAreNotChecked()
    {
        Journal j(QStringLiteral("SQLite"));
        j.exec(QStringLiteral("UPDATE Kolvar SET vec='Iná vec' WHERE id_posty='A-240002-'"));
        // Codes are off and nothing else is wrong with the journal, so the changed record gives no
        // finding at all.
        QCOMPARE(describe(j.run(std::nullopt, false)), QString());
    }

    void progressCanCancel()
    {
        Journal j(QStringLiteral("SQLite"));
        QList<int> totals;
        // The options are given in the order office, checkControlCodes, now. The callback returns
        // false to stop; done < total turns false at the call where every record has been read,
        // which cancels the run.
        const audit::Result r = audit::run(j.dm->DBR, audit::Options{std::nullopt, true, Noon}, [&](int done, int total) {
            totals << total;
            return done < total;  // stop when the journal has been read
        });
        QVERIFY(r.cancelled);
        QVERIFY(!totals.isEmpty());
        // Six records are read: five of office 1 and one of office 2.
        QCOMPARE(totals.last(), 6);
    }

    // The searches after the journal's pass run for seconds on a large journal and give back few
    // rows; the progress still hears from them, so "Zrušiť" works there too.
    void searchesAfterTheJournalCanBeStopped()
    {
        Journal j(QStringLiteral("SQLite"));
        // Many records without a creation entry: the search for them is long and finds them all.
        j.dm->DBR.execute(QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<60000) "
            "INSERT INTO Kolvar (c_podatelne, c_posty, id_posty, odosielatel, adresat) "
            "SELECT 3, 250000 + i, printf('C-%d-', 250000 + i), 'X', 'Y' FROM n"));
        // Commits the insert so that the rows are stored before the audit reads them.
        j.dm->DBR.SQLTransaction().Commit();
        int callsAfterJournal = 0;
        // While the journal is being read the callback always continues. The call at the end of
        // that pass raises the counter to 1 and still continues; the first call from the searches
        // raises it to 2 and stops, so the run is cancelled partway through a search.
        const audit::Result r = audit::run(j.dm->DBR, audit::Options{std::nullopt, false, Noon}, [&](int done, int total) {
            // The journal's pass ends with one call at its end; the next comes from the searches.
            return done < total || ++callsAfterJournal < 2;
        });
        QVERIFY(r.cancelled);
        QVERIFY(callsAfterJournal >= 2);
        const auto missing = [](const audit::Result &result) {
            return std::count_if(result.findings.begin(), result.findings.end(),
                                 [](const audit::Finding &f) { return f.kind == FindingKind::MissingCreation; });
        };
        // Fewer than all sixty thousand missing entries shows that the search stopped early and
        // did not merely report that it had.
        QVERIFY2(missing(r) < 60000, qPrintable(QString::number(missing(r))));
        // Not stopped, the same search finds every one of them.
        const audit::Result whole = audit::run(j.dm->DBR, audit::Options{std::nullopt, false, Noon}, [](int, int) { return true; });
        QVERIFY(!whole.cancelled);
        QCOMPARE(missing(whole), 60000);
    }

    void commandLineExitCodes_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("tamper");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("summary");
        // Exit code 0 means no findings and 1 means findings; 2 is for bad arguments, which print
        // no summary and write to the error stream instead.
        QTest::newRow("intact") << QStringList{"--audit"} << false << 0
                                << "Kontrola denníka všetkých podateľní: skontrolovaných záznamov 6, nálezov 0.";
        QTest::newRow("tampered") << QStringList{"--audit"} << true << 1
                                  << "Kontrola denníka všetkých podateľní: skontrolovaných záznamov 6, nálezov 1.";
        // The tampered record belongs to office 1, so an audit of office 2 checks its single
        // record and finds nothing.
        QTest::newRow("other office") << QStringList{"--audit", "--office", "2"} << true << 0
                                      << "Kontrola denníka podateľne 2: skontrolovaných záznamov 1, nálezov 0.";
        QTest::newRow("office not a number") << QStringList{"--audit", "--office", "x"} << false << 2 << "";
        QTest::newRow("unknown switch") << QStringList{"--audit", "--all"} << false << 2 << "";
    }
    void commandLineExitCodes()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, tamper);
        QFETCH(int, exitCode);
        QFETCH(QString, summary);
        Journal j(QStringLiteral("SQLite"));
        if (tamper)
            j.exec(QStringLiteral("UPDATE Kolvar SET vec='Iná vec' WHERE id_posty='A-240002-'"));
        TDMRSetup setup;
        setup.programFolder = j.f.folder();
        setup.iniFileName = QStringLiteral("kolvar.ini");
        QString out, err;
        QTextStream outStream(&out), errStream(&err);
        // The first element stands for the program's own name, as in a real argument list, so the
        // switches follow it.
        QCOMPARE(audit::runCommand(QStringList{"kolvar"} + arguments, setup, outStream, errStream), exitCode);
        const QStringList lines = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // The summary is the last non-empty line of the output, and an empty output compares as an
        // empty string.
        QCOMPARE(lines.isEmpty() ? QString() : lines.last(), summary);
        if (tamper && exitCode == 1)
            QVERIFY(lines.first().contains(QStringLiteral("A-240002-")));
        // The error stream is written exactly when the arguments are rejected.
        QCOMPARE(err.isEmpty(), exitCode != 2);
    }

    // The audit only reads: a write-protected journal, or one in a write-protected folder (an
    // auditor's copy), is checked like any other and stays as it was.
    void commandLineReadsAWriteProtectedJournal_data()
    {
        QTest::addColumn<int>("folderMode");
        QTest::addColumn<int>("fileMode");
        // The modes are octal: a read-only file in a writable folder, then a writable file in a
        // folder that cannot be written to.
        QTest::newRow("read-only file") << 0755 << 0444;
        QTest::newRow("read-only folder") << 0555 << 0666;
    }
    void commandLineReadsAWriteProtectedJournal()
    {
#ifndef Q_OS_LINUX
        QSKIP("file modes are set the Linux way");
#else
        QFETCH(int, folderMode);
        QFETCH(int, fileMode);
        Journal j(QStringLiteral("SQLite"));
        // The test's own connection is closed before the modes are changed and the bytes are read,
        // so only the command has the file open.
        j.dm->DBR.Close();
        const QString file = j.f.folder() + QStringLiteral("Kolvar.sdb");
        const QByteArray folderName = QFile::encodeName(j.f.dir.path());
        QVERIFY(chmod(QFile::encodeName(file).constData(), mode_t(fileMode)) == 0);
        QVERIFY(chmod(folderName.constData(), mode_t(folderMode)) == 0);
        // Write permission on the folder is given back when the test leaves by any path, including
        // a failed check, so the temporary folder can still be removed.
        const auto restore = qScopeGuard([&] { chmod(folderName.constData(), 0700); });
        const QByteArray before = readFile(file);
        TDMRSetup setup;
        setup.programFolder = j.f.folder();
        setup.iniFileName = QStringLiteral("kolvar.ini");
        QString out, err;
        QTextStream outStream(&out), errStream(&err);
        int exitCode = -1;
        {
            AccessAsNobody nobody;
            // The command runs inside the AccessAsNobody scope, and that scope ends before
            // anything is checked.
            exitCode = audit::runCommand(QStringList{"kolvar", "--audit"}, setup, outStream, errStream);
        }
        QVERIFY2(err.isEmpty(), qPrintable(err));
        QCOMPARE(exitCode, 0);
        QVERIFY(out.endsWith(QStringLiteral("skontrolovaných záznamov 6, nálezov 0.\n")));
        QCOMPARE(readFile(file), before);
        // The two files are the journal and the INI file; any file the engine created beside the
        // journal and left behind would raise the count.
        QCOMPARE(QDir(j.f.dir.path()).entryList(QDir::Files).size(), 2);  // nothing left beside it
#endif
    }

    void commandLineWithoutDisplayOrDatabase()
    {
        // The real program in a program folder of its own, with no display at all.
        QTemporaryDir folder;
        const QString program = folder.filePath(QStringLiteral("kolvar"));
        // A copy of the built program in an empty folder makes it look for its INI file and
        // journal there, with nothing found at first.
        QVERIFY(QFile::copy(QStringLiteral(KOLVAR_EXECUTABLE), program));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Every variable that could point Qt to a display or a platform plugin is removed, so the
        // run proves that the audit needs none.
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        QProcess p;
        p.setProcessEnvironment(env);
        // No INI file and no Kolvar.sdb: it cannot run and says why.
        p.start(program, {QStringLiteral("--audit")});
        // Waits at most thirty seconds; a program stuck waiting for a display would fail here
        // rather than hang the test.
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), 2);
        QVERIFY(!p.readAllStandardError().isEmpty());

        Journal j(QStringLiteral("SQLite"));
        j.dm->DBR.Close();
        // The closed journal and its INI file are copied next to the program, after which the same
        // command succeeds.
        QVERIFY(QFile::copy(j.f.folder() + QStringLiteral("Kolvar.sdb"), folder.filePath(QStringLiteral("Kolvar.sdb"))));
        QVERIFY(QFile::copy(j.f.folder() + QStringLiteral("kolvar.ini"), folder.filePath(QStringLiteral("kolvar.ini"))));
        p.start(program, {QStringLiteral("--audit")});
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), 0);
        QVERIFY(QString::fromUtf8(p.readAllStandardOutput()).contains(QStringLiteral("nálezov 0")));
    }

    // The audit seals stored rows straight from their cells; it must give exactly the code the
    // record rules give for the same values, or an intact journal would show damage.
    void sealingStoredCellsMatchesTheRules_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("cell");  // tag:payload as the engine stored it
        using K = db::FieldKind;
        // A day is its count of days from util::dayZero() plus hours as a fraction of a day, so 6
        // hours adds 0.25. It is printed with 17 significant digits so that the exact double
        // survives the trip through text.
        const auto day = [](int y, int m, int d, double hours = 0) {
            return QString::number(util::dayZero().daysTo(QDate(y, m, d)) + hours / 24, 'g', 17);
        };
        QTest::newRow("no date") << int(K::Date) << "null:";
        QTest::newRow("a day as a whole number") << int(K::Date) << "int:" + day(2024, 3, 5);
        QTest::newRow("a moment") << int(K::DateTime) << "float:" + day(2024, 3, 5, 12.0 + 1.0 / 7200);
        QTest::newRow("a moment a hair before midnight") << int(K::DateTime) << "float:" + day(2024, 3, 5, 23.9999999999);
        QTest::newRow("in the hour the clocks skip") << int(K::DateTime) << "float:" + day(2024, 3, 31, 2.5);
        QTest::newRow("in the hour the clocks repeat") << int(K::DateTime) << "float:" + day(2024, 10, 27, 2.5);
        QTest::newRow("before day zero") << int(K::DateTime) << "float:" + day(1850, 6, 1, 6);
        // Three million days lie far beyond the last day a date can hold, so this row tests a
        // value out of range.
        QTest::newRow("beyond year 9999") << int(K::Date) << "float:3000000";
        QTest::newRow("a date kept as text") << int(K::Date) << "text:2024-03-05 10:20:30";
        QTest::newRow("whole number") << int(K::Integer) << "int:-240017";
        QTest::newRow("number kept as text") << int(K::Integer) << "text: 42";
        QTest::newRow("real") << int(K::Float) << "float:12.5";
        QTest::newRow("real with many digits") << int(K::Float) << "float:0.1";
        QTest::newRow("large real") << int(K::Float) << "float:1e+20";
        QTest::newRow("small real") << int(K::Float) << "float:-1.5e-07";
        QTest::newRow("real kept as a whole number") << int(K::Float) << "int:250";
        QTest::newRow("text") << int(K::String) << "text:Žiadosť o súčinnosť";
        QTest::newRow("number in a text column") << int(K::String) << "int:7";
        QTest::newRow("real in a text column") << int(K::String) << "float:2.75";
        QTest::newRow("bytes that are not UTF-8") << int(K::Memo) << "bytes:61ff62c3";
        QTest::newRow("empty text") << int(K::String) << "text:";
    }
    void sealingStoredCellsMatchesTheRules()
    {
        QFETCH(int, kind);
        QFETCH(QString, cell);
        // A zone with daylight saving time, whatever the machine uses.
        const QByteArray zone = qgetenv("TZ");
        // tzset makes the C library read TZ again, because the variable alone does not change the
        // zone the process already uses.
        qputenv("TZ", "Europe/Bratislava");
        tzset();
        // The guard puts back the machine's zone, or removes TZ if it was not set, even when a
        // failed comparison leaves the function early.
        const auto restore = qScopeGuard([&] {
            if (zone.isNull())
                qunsetenv("TZ");
            else
                qputenv("TZ", zone);
            tzset();
        });
        // The row under test has three columns: a text id, the cell of the kind under test, and an
        // integer, so the cell is sealed between neighbours as in a stored row.
        const std::vector<db::FieldKind> kinds{db::FieldKind::String, db::FieldKind(kind), db::FieldKind::Integer};
        const QString tag = cell.section(QLatin1Char(':'), 0, 0);
        // section with no end takes everything after the first colon, so a payload that contains
        // colons, such as the time in "text:2024-03-05 10:20:30", stays whole.
        const QString payload = cell.section(QLatin1Char(':'), 1);
        db::RowBuilder b;
        // The id is nine bytes long, matching the length passed.
        b.putText("A-240001-", 9);
        if (tag == QLatin1String("null")) {
            b.putNull();
        } else if (tag == QLatin1String("int")) {
            b.putInt(payload.toLongLong());
        } else if (tag == QLatin1String("float")) {
            b.putFloat(payload.toDouble());
        } else {
            // Only "bytes" payloads are decoded from hex, so they can hold bytes that are not
            // valid UTF-8; every other payload is stored as its UTF-8 text.
            const QByteArray bytes = tag == QLatin1String("bytes") ? QByteArray::fromHex(payload.toLatin1()) : payload.toUtf8();
            b.putText(bytes.constData(), std::size_t(bytes.size()));
        }
        b.putInt(3);
        const db::PackedRow row{reinterpret_cast<const std::uint8_t *>(b.bytes().data()), std::uint32_t(b.bytes().size())};
        controlcode::RowSealer sealer(kinds);
        // The sealer reading the packed bytes directly must agree with the rules' code computed
        // from the unpacked values, for every kind of cell.
        QCOMPARE(sealer.codeOf(row), controlcode::of(db::unpackRow(row, kinds), kinds));
    }

    // Files in the attachments folder that no attachment row names, one finding each with its
    // size; a row's file is found as the attachment list finds it (year folder written with
    // either separator, a stored name with an unsafe folder at the folder's top).
    void unlistedFilesAreFound_data()
    {
        QTest::addColumn<QString>("engine");
        for (const QString &engine : testEngines())
            QTest::newRow(qPrintable(engine)) << engine;
    }
    void unlistedFilesAreFound()
    {
        QFETCH(QString, engine);
        Journal j(engine);
        QTemporaryDir folder;
        const auto put = [&](const QString &path, int size) { writeFile(folder.filePath(path), QByteArray(size, 'x')); };
        put(QStringLiteral("2024/zmluva.pdf"), 10);
        put(QStringLiteral("2024/sken.jpg"), 20);
        put(QStringLiteral("2024/faktura.pdf"), 1234);
        // A hidden file in a year folder and a file at the top of the folder are both expected to
        // be found; neither is skipped.
        put(QStringLiteral("2023/.skryty"), 1);
        put(QStringLiteral("iny.pdf"), 3);
        put(QStringLiteral("volny.txt"), 0);
        const QString insert = QStringLiteral("INSERT INTO KolvarPrilohy (id_posty, nazov, subor) VALUES ('A-240001-', ?, ?)");
        // The stored paths use both separators, and one climbs out of the folder; per the test's
        // expectation, that one is found under its name at the folder's top, so iny.pdf counts as
        // listed.
        j.exec(insert, {QStringLiteral("zmluva.pdf"), QStringLiteral("2024\\zmluva.pdf")});
        j.exec(insert, {QStringLiteral("sken.jpg"), QStringLiteral("2024/sken.jpg")});
        j.exec(insert, {QStringLiteral("iny.pdf"), QStringLiteral("../x/iny.pdf")});
        // A row of a file that is gone is no file of the folder's.
        j.exec(insert, {QStringLiteral("chyba.pdf"), QStringLiteral("2024\\chyba.pdf")});

        audit::Options o{std::nullopt, true, Noon};
        o.attachmentsFolder = folder.path();
        const audit::Result all = audit::run(j.dm->DBR, o);
        QStringList found;
        for (const audit::Finding &f : all.findings) {
            QCOMPARE(int(f.kind), int(FindingKind::UnlistedFile));
            found << QStringLiteral("%1 %2 %3").arg(QDir(folder.path()).relativeFilePath(f.detail)).arg(f.bytes).arg(f.year);
        }
        // Top-level files are reported with year 0, and files in year folders with that folder's
        // year. The expected order puts the top-level file first, then the year folders in
        // ascending order.
        QCOMPARE(found, QStringList({"volny.txt 0 0", "2023/.skryty 1 2023", "2024/faktura.pdf 1234 2024"}));
        // The size is written with a non-breaking space between groups of digits, and the path
        // uses the platform's separators.
        QCOMPARE(all.findings.back().text(),
                 QStringLiteral("Súbor %1 (1\u00A0234 bajtov) v priečinku príloh neuvádza žiadna príloha.")
                     .arg(QDir::toNativeSeparators(folder.filePath(QStringLiteral("2024/faktura.pdf")))));
        QCOMPARE(audit::kindName(FindingKind::UnlistedFile), QStringLiteral("Súbor bez prílohy"));

        // A file belongs to no office: an office's audit leaves the folder alone.
        o.office = 1;
        // With an office set, the folder is not searched and the same files give no findings.
        QVERIFY(audit::run(j.dm->DBR, o).findings.empty());
    }

    // The nightly job checks the folder the INI file names.
    void commandLineReportsUnlistedFiles()
    {
        Journal j(QStringLiteral("SQLite"));
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("zabudnuty.pdf"));
        writeFile(file, "abc");
        // The INI file names the folder, so the command finds the forgotten file without being
        // told of it on the command line.
        j.f.writeIni(QStringLiteral("[Zaznamy]\nZmena=2\nKontrolnyKod=1\n[Prilohy]\nAdresar=%1\n").arg(folder.path()));
        TDMRSetup setup;
        setup.programFolder = j.f.folder();
        setup.iniFileName = QStringLiteral("kolvar.ini");
        QString out, err;
        QTextStream outStream(&out), errStream(&err);
        // A single unlisted file is enough to make the exit code 1, and its line begins with the
        // kind's name followed by the finding's text.
        QCOMPARE(audit::runCommand(QStringList{"kolvar", "--audit"}, setup, outStream, errStream), 1);
        QVERIFY2(out.startsWith(QStringLiteral("Súbor bez prílohy: Súbor %1 (3 bajty)")
                                    .arg(QDir::toNativeSeparators(file))),
                 qPrintable(out));
    }

    void findingTextsNameTheRecord()
    {
        // A finding is given as kind, id, office, year and detail; for a gap the detail is the
        // missing number.
        const audit::Finding gap{FindingKind::NumberGap, QStringLiteral("A-240003-"), 1, 2024, QStringLiteral("240003")};
        QCOMPARE(gap.text(), QStringLiteral("Podateľňa 1, rok 2024: chýba záznam číslo 240003 (A-240003-)."));
        const audit::Finding code{FindingKind::ControlCode, QStringLiteral("A-240002-"), 1, 2024, QString()};
        QVERIFY(code.text().contains(QStringLiteral("A-240002-")));
        // For orphan kinds the detail is a count of rows, and the text picks its word form by that
        // count: one row reads differently from three.
        const audit::Finding oneRow{FindingKind::OrphanLog, QStringLiteral("A-240009-"), 1, 2024, QStringLiteral("1")};
        QCOMPARE(oneRow.text(), QStringLiteral("História obsahuje 1 riadok záznamu A-240009-, ktorý neexistuje."));
        const audit::Finding threeRows{FindingKind::OrphanAttachment, QStringLiteral("A-240009-"), 1, 2024, QStringLiteral("3")};
        QCOMPARE(threeRows.text(), QStringLiteral("Prílohy obsahujú 3 riadky záznamu A-240009-, ktorý neexistuje."));
    }
};

QTEST_GUILESS_MAIN(TestAudit)
#include "tst_audit.moc"
