// The daily seals: what sealing stores, that each kind of rewritten history is found on both
// engines while a journal worked on as usual after its days were sealed is not, the seals
// printed and exported and compared, the commands of the administrator and of a nightly job.
#include "DataModuleFixture.h"
#include "JournalRecords.h"
#include "MainWindowFixture.h"
#include "TestMain.h"

#include "app/AuditCommand.h"
#include "app/SealCommand.h"
#include "app/StartupSeal.h"
#include "data/ControlCode.h"
#include "data/JournalAudit.h"
#include "data/JournalSeals.h"
#include "data/SealAudit.h"

#include <QClipboard>
#include <QGuiApplication>

using audit::FindingKind;
using widgets::MsgResult;

namespace {

QDate day(int d)
{
    return QDate(2024, 3, d);
}

QDateTime at(int d, int hour, int minute = 0)
{
    return QDateTime(day(d), QTime(hour, minute, 0, 500));
}

const char *shortKind(FindingKind kind)
{
    switch (kind) {
    case FindingKind::LogAltered: return "LogAltered";
    case FindingKind::LogDeleted: return "LogDeleted";
    case FindingKind::LogInserted: return "LogInserted";
    case FindingKind::RecordGone: return "RecordGone";
    case FindingKind::RecordAltered: return "RecordAltered";
    case FindingKind::RecordInserted: return "RecordInserted";
    case FindingKind::SealAltered: return "SealAltered";
    case FindingKind::SealRemoved: return "SealRemoved";
    case FindingKind::NumberGap: return "NumberGap";
    case FindingKind::OrphanLog: return "OrphanLog";
    default: return "other";
    }
}

// A journal of two offices kept over two weeks of March 2024, sealed twice as the program seals:
// on Monday 11th the days of the week before (4th, 5th, 7th, 8th; nothing happened on the 6th),
// on Wednesday 13th the 11th and 12th, when records of the first week were assigned, resolved
// and filed into a dossier. Office 1 (A) has A-240001- to A-240010-, office 2 (B) B-240001- to
// B-240003-.
struct SealedJournal {
    explicit SealedJournal(const QString &engine)
    {
        dm = &f.createJournal(engine, QStringLiteral("[Zaznamy]\nZmena=2\nKontrolnyKod=1\n"), now);

        now = at(4, 10);
        registerIn(1, 2);
        registerIn(2, 1);
        now = at(5, 10);
        registerIn(1, 2);
        now = at(5, 11);
        change(QStringLiteral("A-240001-"), "komu_pridel", QStringLiteral("Sekretariát"));
        now = at(7, 10);
        registerIn(1, 2);
        registerIn(2, 1);
        now = at(7, 14);
        change(QStringLiteral("A-240003-"), "d_vybav", QDateTime(day(7), QTime(0, 0)));
        now = at(8, 9);
        registerIn(1, 2);
        firstWeekAtD1 = row(QStringLiteral("A-240002-"));
        seal(at(11, 8));

        now = at(11, 10);
        change(QStringLiteral("A-240002-"), "komu_pridel", QStringLiteral("Podateľňa"));
        exec(QStringLiteral("INSERT INTO RSpisy (c_podatelne, id_spisu, d_vystav, kto_zapis, stav_spisu) "
                            "VALUES (1, 'A-240004-', ?, 'novak', 0)"),
             {day(11)});
        change(QStringLiteral("A-240004-"), "id_spisu", QStringLiteral("A-240004-"));
        registerIn(1, 1);
        now = at(12, 9);
        change(QStringLiteral("A-240002-"), "d_vybav", QDateTime(day(12), QTime(0, 0)));
        registerIn(1, 1);
        registerIn(2, 1);
        seal(at(13, 8));
        now = at(13, 12);
    }

    void registerIn(qint16 office, int count)
    {
        dm->SetPodatelna(office);
        dm->QKolvar.Close();
        dm->QKolvar.Open();
        for (int i = 0; i < count; ++i)
            testing::registerRecord(*dm);
        dm->SetPodatelna(1);
    }
    // Changes a record through the program, as a clerk does.
    void change(const QString &id, const char *field, const QVariant &value)
    {
        dm->QKolvar.Close();
        dm->QKolvar.Open();
        QVERIFY(dm->QKolvar.Locate(QStringLiteral("id_posty"), {id}));
        dm->QKolvar.Edit();
        dm->QKolvar.FieldByName(QString::fromLatin1(field)).setValue(value);
        dm->QKolvar.Post();
    }
    seals::SealOutcome seal(const QDateTime &when)
    {
        seals::SealOptions options;
        options.now = when;
        options.user = QStringLiteral("novak");
        return seals::sealPastDays(dm->DBR, options);
    }
    // Changes the database behind the program's back.
    void exec(const QString &sql, const std::vector<QVariant> &params = {})
    {
        dm->DBR.execute(sql, params);
        dm->Unlock();
    }
    std::vector<QVariant> row(const QString &id)
    {
        db::Query q(&dm->DBR);
        q.setSQLText(QStringLiteral("SELECT * FROM Kolvar WHERE id_posty='%1'").arg(id));
        q.Open();
        std::vector<QVariant> values;
        for (int i = 0; i < q.FieldCount(); ++i)
            values.push_back(q.Fields(i).Value());
        return values;
    }
    // What the program's control code of the record is now, as if it had written it.
    void recomputeControlCode(const QString &id)
    {
        db::Query q(&dm->DBR);
        q.setSQLText(QStringLiteral("SELECT * FROM Kolvar WHERE id_posty='%1'").arg(id));
        q.Open();
        std::vector<QVariant> values;
        std::vector<db::FieldKind> kinds;
        const int code = q.FieldByName(QStringLiteral("kontrolny_kod")).Index();
        for (int i = 0; i < code; ++i) {
            values.push_back(q.Fields(i).Value());
            kinds.push_back(q.Fields(i).DataType());
        }
        exec(QStringLiteral("UPDATE Kolvar SET kontrolny_kod=? WHERE id_posty=?"), {controlcode::of(values, kinds), id});
    }
    audit::Result audit(std::optional<int> office = std::nullopt, std::vector<seals::PrintedSeal> exported = {})
    {
        audit::Options o;
        o.office = office;
        o.checkControlCodes = true;
        o.now = now;
        o.exportedSeals = std::move(exported);
        return audit::run(dm->DBR, o);
    }
    std::vector<seals::PrintedSeal> exportedCopy()
    {
        const QString path = f.folder() + QStringLiteral("pecate.txt");
        seals::writeSealFile(path, seals::storedSeals(dm->DBR), seals::officeSigns(dm->DBR), now);
        return seals::readSealFile(path);
    }

    DataModuleFixture f;
    TDMR *dm = nullptr;
    QDateTime now;
    std::vector<QVariant> firstWeekAtD1;  // A-240002- as it was before the second week
};

// "kind office day record" of each finding, in the audit's order.
QString describe(const std::vector<audit::Finding> &findings)
{
    QStringList out;
    for (const audit::Finding &f : findings) {
        out << QStringLiteral("%1 %2 %3 %4")
                   .arg(QLatin1String(shortKind(f.kind)))
                   .arg(f.office)
                   .arg(f.day.isValid() ? f.day.toString(QStringLiteral("MM-dd")) : QStringLiteral("-"))
                   .arg(f.idPosty)
                   .trimmed();
    }
    return out.join(QStringLiteral("; "));
}

QStringList seenHeads(db::Connection &c)
{
    QStringList heads;
    for (const seals::Seal &s : seals::storedSeals(c, std::nullopt, std::nullopt, true))
        heads << QStringLiteral("%1 %2 %3 %4").arg(s.office).arg(s.day.toString(Qt::ISODate), s.written, s.head);
    return heads;
}

}  // namespace

class TestSeals : public QObject {
    Q_OBJECT

private slots:
    // What the seals of the fixture hold: a seal for each office and day on which something
    // happened, with its records, and the journal as the program left it checks out clean.
    void sealsHoldEachDayOfEachOffice()
    {
        SealedJournal j(QStringLiteral("SQLite"));
        QStringList got;
        for (const seals::Seal &s : seals::storedSeals(j.dm->DBR, std::nullopt, std::nullopt, true)) {
            QStringList numbers;
            for (const seals::SealedRecord &r : seals::parseWritten(s.written.toStdString()))
                numbers << QString::number(r.number % 100) + (r.created ? QStringLiteral("+") : QString())
                               + (r.written ? QStringLiteral("w") : QString());
            got << QStringLiteral("%1 %2: %3 %4 %5 [%6]")
                       .arg(s.office)
                       .arg(s.day.day())
                       .arg(s.records)
                       .arg(s.lastNumber)
                       .arg(s.logRows)
                       .arg(numbers.join(QLatin1Char(' ')));
        }
        QCOMPARE(got, QStringList({
                          // Sealed on the 11th: A-240001- was last written on the 5th (assigned).
                          "1 4: 2 240002 2 [1+ 2+w]",
                          "1 5: 2 240004 3 [1w 3+ 4+w]",
                          "1 7: 2 240006 3 [3w 5+w 6+w]",
                          "1 8: 2 240008 2 [7+w 8+w]",
                          // Sealed on the 13th: a record filed into a dossier is written without a log row;
                          // A-240002-, assigned on the 11th, was resolved on the 12th.
                          "1 11: 1 240009 2 [4w 9+w]",
                          "1 12: 1 240010 2 [2w 10+w]",
                          "2 4: 1 240001 1 [1+w]",
                          "2 7: 1 240002 1 [2+w]",
                          "2 12: 1 240003 1 [3+w]",
                      }));
        QCOMPARE(describe(j.audit().findings), QString());
        // Sealing again finds nothing more to seal.
        QVERIFY(j.seal(j.now).made.empty());
    }

    void tamperingIsFound_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("tampering");
        QTest::addColumn<QString>("expected");
        for (const QString &engine : testEngines()) {
            auto row = [&](const char *tampering, const char *expected) {
                QTest::addRow("%s, %s", qPrintable(engine), tampering) << engine << QString::fromLatin1(tampering)
                                                                      << QString::fromLatin1(expected);
            };
            row("none", "");
            row("log row altered", "LogAltered 1 03-05");
            row("log row deleted", "LogDeleted 1 03-05");
            row("log row inserted into a sealed day", "LogInserted 1 03-07");
            row("log row inserted into a day without a seal", "LogInserted 1 03-06");
            row("record changed, control code recomputed", "RecordAltered 1 03-07 A-240006-");
            row("record put back to an earlier state", "RecordAltered 1 03-12 A-240002-");
            row("record deleted with its log rows", "LogDeleted 1 03-07; NumberGap 1 - A-240005-; RecordGone 1 03-07 A-240005-");
            row("record deleted, its log rows kept",
                "NumberGap 1 - A-240005-; OrphanLog 1 - A-240005-; RecordGone 1 03-07 A-240005-");
            row("record inserted back-dated", "LogInserted 1 03-05; RecordInserted 1 03-05 A-240011-");
            row("last three days cut off with their log rows",
                "LogDeleted 1 03-08; LogDeleted 1 03-11; LogDeleted 1 03-12; RecordGone 1 03-08 A-240007-; "
                "RecordGone 1 03-08 A-240008-; RecordGone 1 03-11 A-240009-; RecordGone 1 03-12 A-240010-; "
                "LogDeleted 2 03-12; RecordGone 2 03-12 B-240003-");
            row("last three days cut off with their log rows and seals", "");
            row("last three days cut off with their log rows and seals, against the export",
                "SealRemoved 1 03-08; SealRemoved 2 03-12");
            row("seal altered", "SealAltered 1 03-05");
            row("seal removed", "SealRemoved 1 03-07");
            row("history rewritten and sealed again", "");
            row("history rewritten and sealed again, against the export", "SealAltered 1 03-05");
            row("other office's log row altered", "LogAltered 2 03-04");
        }
    }
    void tamperingIsFound()
    {
        QFETCH(QString, engine);
        QFETCH(QString, tampering);
        QFETCH(QString, expected);
        SealedJournal j(engine);
        const std::vector<seals::PrintedSeal> exported = j.exportedCopy();
        const bool againstExport = tampering.endsWith(QLatin1String(", against the export"));
        const QString what = againstExport ? tampering.chopped(int(qstrlen(", against the export"))) : tampering;
        auto cutOffLastDays = [&] {
            j.exec(QStringLiteral("DELETE FROM Kolvar WHERE d_posty>=?"), {day(8)});
            j.exec(QStringLiteral("DELETE FROM KolvarZmeny WHERE d_zapis>=?"), {QDateTime(day(8), QTime(0, 0))});
        };
        if (what == QLatin1String("log row altered")) {
            j.exec(QStringLiteral("UPDATE KolvarZmeny SET kto_zapis='kovac' WHERE id_posty='A-240003-' AND akcia=0"));
        } else if (what == QLatin1String("log row deleted")) {
            j.exec(QStringLiteral("DELETE FROM KolvarZmeny WHERE id_posty='A-240001-' AND akcia=2"));
        } else if (what == QLatin1String("log row inserted into a sealed day")) {
            j.exec(QStringLiteral("INSERT INTO KolvarZmeny (id_posty, d_zapis, kto_zapis, akcia, poznamka) VALUES (?, ?, 'novak', 1, '')"),
                   {QStringLiteral("A-240005-"), at(7, 15)});
        } else if (what == QLatin1String("log row inserted into a day without a seal")) {
            j.exec(QStringLiteral("INSERT INTO KolvarZmeny (id_posty, d_zapis, kto_zapis, akcia, poznamka) VALUES (?, ?, 'novak', 1, '')"),
                   {QStringLiteral("A-240002-"), at(6, 15)});
        } else if (what == QLatin1String("record changed, control code recomputed")) {
            j.exec(QStringLiteral("UPDATE Kolvar SET vec='Iná vec' WHERE id_posty='A-240006-'"));
            j.recomputeControlCode(QStringLiteral("A-240006-"));
        } else if (what == QLatin1String("record put back to an earlier state")) {
            // As it was when the first week was sealed, control code and time of change included.
            db::Query q(&j.dm->DBR);
            q.setSQLText(QStringLiteral("SELECT * FROM Kolvar WHERE id_posty='A-240002-'"));
            q.Open();
            QStringList sets;
            std::vector<QVariant> values;
            for (int i = 0; i < q.FieldCount(); ++i) {
                sets << q.Fields(i).FieldName() + QStringLiteral("=?");
                values.push_back(j.firstWeekAtD1[std::size_t(i)]);
            }
            values.push_back(QStringLiteral("A-240002-"));
            j.exec(QStringLiteral("UPDATE Kolvar SET %1 WHERE id_posty=?").arg(sets.join(QStringLiteral(", "))), values);
        } else if (what == QLatin1String("record deleted with its log rows")) {
            j.exec(QStringLiteral("DELETE FROM Kolvar WHERE id_posty='A-240005-'"));
            j.exec(QStringLiteral("DELETE FROM KolvarZmeny WHERE id_posty='A-240005-'"));
        } else if (what == QLatin1String("record deleted, its log rows kept")) {
            j.exec(QStringLiteral("DELETE FROM Kolvar WHERE id_posty='A-240005-'"));
        } else if (what == QLatin1String("record inserted back-dated")) {
            j.exec(QStringLiteral("INSERT INTO Kolvar (c_podatelne, c_posty, id_posty, d_posty, typ_posty1, odosielatel, adresat, "
                                  "d_zmeny) VALUES (1, 240011, 'A-240011-', ?, 'D', 'Mesto Nitra', 'Podateľňa', ?)"),
                   {day(5), at(5, 15)});
            j.exec(QStringLiteral("INSERT INTO KolvarZmeny (id_posty, d_zapis, kto_zapis, akcia, poznamka) VALUES (?, ?, 'novak', 0, '')"),
                   {QStringLiteral("A-240011-"), at(5, 15)});
        } else if (what == QLatin1String("last three days cut off with their log rows")) {
            cutOffLastDays();
        } else if (what == QLatin1String("last three days cut off with their log rows and seals")) {
            cutOffLastDays();
            j.exec(QStringLiteral("DELETE FROM KolvarPecate WHERE d_pecate>=?"), {day(8)});
        } else if (what == QLatin1String("seal altered")) {
            j.exec(QStringLiteral("UPDATE KolvarPecate SET pocet=1 WHERE c_podatelne=1 AND d_pecate=?"), {day(5)});
        } else if (what == QLatin1String("seal removed")) {
            j.exec(QStringLiteral("DELETE FROM KolvarPecate WHERE c_podatelne=1 AND d_pecate=?"), {day(7)});
        } else if (what == QLatin1String("history rewritten and sealed again")) {
            // Whoever knows how seals are made can make them anew: only a copy kept elsewhere tells.
            j.exec(QStringLiteral("DELETE FROM KolvarZmeny WHERE id_posty='A-240001-' AND akcia=2"));
            j.exec(QStringLiteral("DELETE FROM KolvarPecate WHERE c_podatelne=1 AND d_pecate>=?"), {day(5)});
            QVERIFY(!j.seal(j.now).made.empty());
        } else if (what == QLatin1String("other office's log row altered")) {
            j.exec(QStringLiteral("UPDATE KolvarZmeny SET poznamka='x' WHERE id_posty='B-240001-'"));
        } else {
            QCOMPARE(what, QStringLiteral("none"));
            // A clean journal after more work of a clerk, sealed once more.
            j.now = at(13, 10);
            j.change(QStringLiteral("A-240001-"), "poznamka", QStringLiteral("Doplnené"));
            j.change(QStringLiteral("A-240006-"), "komu_pridel", QStringLiteral("Sekretariát"));
            // A dossier moved to another number moves its records with it.
            j.exec(QStringLiteral("INSERT INTO RSpisy (c_podatelne, id_spisu, stav_spisu) VALUES (1, 'A-240010-', 0)"));
            j.dm->RenumberSpis(QStringLiteral("A-240004-"), QStringLiteral("A-240010-"));
            j.dm->Unlock();
            j.seal(at(14, 8));
            j.now = at(14, 12);
        }
        const audit::Result result = j.audit(std::nullopt, againstExport ? exported : std::vector<seals::PrintedSeal>{});
        QCOMPARE(describe(result.findings), expected);
        // The office audited alone gets that office's findings, and the standalone check the same.
        const audit::Result one = j.audit(1, againstExport ? exported : std::vector<seals::PrintedSeal>{});
        for (const audit::Finding &f : one.findings)
            QCOMPARE(f.office, 1);
        audit::Options o;
        o.exportedSeals = againstExport ? exported : std::vector<seals::PrintedSeal>{};
        const std::vector<audit::Finding> sealed = seals::verify(j.dm->DBR, o);
        QCOMPARE(int(sealed.size()),
                 int(std::count_if(result.findings.begin(), result.findings.end(),
                                   [](const audit::Finding &f) { return f.day.isValid(); })));
    }

    // What the program takes out of a sealed journal itself is no rewritten history: a record a
    // clerk deletes, records the purge deletes, and a new record given up after its number was
    // sealed, whether or not a later record takes the number again.
    void theProgramsOwnRemovalsAreNoFinding_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("removal");
        for (const QString &engine : testEngines()) {
            for (const char *removal : {"deleted", "purged", "given up", "given up, its number taken again"})
                QTest::addRow("%s, %s", qPrintable(engine), removal) << engine << QString::fromLatin1(removal);
        }
    }
    void theProgramsOwnRemovalsAreNoFinding()
    {
        QFETCH(QString, engine);
        QFETCH(QString, removal);
        SealedJournal j(engine);
        QString reserved;
        if (removal.startsWith(QLatin1String("given up"))) {
            // Reserved on the 13th and still open when the day is sealed the next morning.
            reserved = testing::reserveRecord(*j.dm);
        }
        j.seal(at(14, 8));
        j.now = at(14, 10);
        if (removal == QLatin1String("deleted")) {
            j.dm->QKolvar.Close();
            j.dm->QKolvar.Open();
            QVERIFY(j.dm->QKolvar.Locate(QStringLiteral("id_posty"), {QStringLiteral("A-240005-")}));
            QVERIFY(j.dm->DeleteZaznam().written);
        } else if (removal == QLatin1String("purged")) {
            for (const char *id : {"A-240003-", "A-240005-", "B-240002-"})
                j.change(QString::fromLatin1(id), "d_vystav", QDateTime(day(4), QTime(0, 0)));
            j.dm->purgeRecords(day(5), false);
            QCOMPARE(j.dm->QueryInt(QStringLiteral("select count(*) from Kolvar where id_posty in ('A-240003-', 'A-240005-', "
                                                   "'B-240002-')")),
                     0);
        } else {
            j.dm->QKolvar.Close();
            j.dm->QKolvar.Open();
            QVERIFY(j.dm->QKolvar.Locate(QStringLiteral("id_posty"), {reserved}));
            QVERIFY(j.dm->cancelReservation().written);
            if (removal.endsWith(QLatin1String("taken again")))
                QCOMPARE(testing::registerRecord(*j.dm), reserved);
        }
        j.dm->Unlock();
        j.seal(at(15, 8));
        j.now = at(15, 12);
        QCOMPARE(describe(j.audit().findings), QString());
    }

    // The same journal on SQLite and on MariaDB gives the same chain.
    void bothEnginesSealAlike()
    {
        if (testEngines().size() < 2)
            QSKIP("no MariaDB test server");
        SealedJournal lite(QStringLiteral("SQLite"));
        SealedJournal server(QStringLiteral("MariaDB"));
        const QStringList heads = seenHeads(lite.dm->DBR);
        QCOMPARE(heads.size(), 9);
        QCOMPARE(seenHeads(server.dm->DBR), heads);
    }

    // A day is sealed once the next has begun a quarter of an hour ago.
    void aDayIsSealedOnceTheNextHasSettled_data()
    {
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QDate>("firstOpen");
        QTest::newRow("just after midnight") << QTime(0, 10) << day(12);
        QTest::newRow("a quarter past") << QTime(0, 15) << day(13);
        QTest::newRow("in the afternoon") << QTime(15, 0) << day(13);
    }
    void aDayIsSealedOnceTheNextHasSettled()
    {
        QFETCH(QTime, time);
        QFETCH(QDate, firstOpen);
        QCOMPARE(seals::firstOpenDay(QDateTime(day(13), time)), firstOpen);
    }

    // Two workstations sealing the same days at once: the second one's seal of a day the first
    // stored already is refused by the table's key, it stops, and the chain stays whole.
    void twoWorkstationsSealingAtOnceKeepOneChain()
    {
        DataModuleFixture f;
        f.createDatabase();
        f.writeIni(QStringLiteral("[Zaznamy]\nZmena=2\n"));
        TDMR &dm = f.create();
        QDateTime now = QDateTime(QDate(2024, 1, 10), QTime(10, 0));
        dm.Now = [&now] { return now; };
        dm.QRPodatelne.Open();
        dm.SetPodatelna(1);
        dm.QKolvar.Open();
        testing::registerRecord(dm);
        now = QDateTime(QDate(2024, 3, 5), QTime(10, 0));
        testing::registerRecord(dm);
        seals::SealOptions options;
        options.now = QDateTime(QDate(2024, 3, 6), QTime(8, 0));
        auto other = f.connect();
        bool otherSealed = false;
        // Between the first month and the next, the other workstation seals everything.
        const seals::SealOutcome first = seals::sealPastDays(dm.DBR, options, [&](int, int) {
            if (!otherSealed) {
                otherSealed = true;
                const seals::SealOutcome second = seals::sealPastDays(*other, options);
                if (second.made.size() != 1)
                    qWarning("the other workstation sealed %d days", int(second.made.size()));
            }
            return true;
        });
        QVERIFY(first.contended);
        QCOMPARE(int(first.made.size()), 1);
        QCOMPARE(seals::storedSeals(dm.DBR).size(), std::size_t(2));
        audit::Options o;
        QCOMPARE(describe(seals::verify(dm.DBR, o)), QString());
    }

    void printedLinesRoundTrip_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("valid");
        QTest::newRow("printed") << "Pečať podateľne 1 (A) za 12.03.2025: počet záznamov 14, posledné číslo 250231, kód 3F9A-C21B-77D0-41E8"
                                 << true;
        QTest::newRow("without the sign") << "Pečať podateľne 12 za 01.01.2025: počet záznamov 0, posledné číslo 0, kód 0000-0000-0000-0000"
                                          << true;
        QTest::newRow("code cut short") << "Pečať podateľne 1 (A) za 12.03.2025: počet záznamov 14, posledné číslo 250231, kód 3F9A-C21B"
                                        << false;
        QTest::newRow("no such day") << "Pečať podateľne 1 (A) za 31.02.2025: počet záznamov 14, posledné číslo 250231, kód 3F9A-C21B-77D0-41E8"
                                     << false;
        QTest::newRow("something else") << "Kontrola denníka: nálezov 0." << false;
    }
    void printedLinesRoundTrip()
    {
        QFETCH(QString, line);
        QFETCH(bool, valid);
        const auto parsed = seals::parsePrintedLine(line);
        QCOMPARE(parsed.has_value(), valid);
        if (!valid)
            return;
        seals::Seal seal;
        seal.office = parsed->office;
        seal.day = parsed->day;
        seal.records = parsed->records;
        seal.lastNumber = parsed->lastNumber;
        seal.head = QString(parsed->code).remove(QLatin1Char('-')).toLower() + QStringLiteral("0123456789abcdef");
        const QString sign = line.contains(QLatin1String("(A)")) ? QStringLiteral("A") : QString();
        QCOMPARE(seals::printedLine(seal, sign), line);
    }

    void sealFileWithAStrangeLineIsRefused()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("pecate.txt"));
        writeFile(path, "# Pečate denníka Kolvar\n\nPečať podateľne 1 (A) za 12.03.2025: počet záznamov 14, posledné číslo "
                        "250231, kód 3F9A-C21B-77D0-41E8\nPečať podateľne 1 (A) za 13.03.2025: počet\n");
        try {
            seals::readSealFile(path);
            QFAIL("a damaged file was read");
        } catch (const EKolvarError &e) {
            QVERIFY2(e.message().contains(QStringLiteral("riadok 4")), qPrintable(e.message()));
        }
        writeFile(path, "# nothing\n");
        QVERIFY_THROWS_EXCEPTION(EKolvarError, seals::readSealFile(path));
    }

    // kolvar --seal and kolvar --audit --seal-file, as a nightly job runs them.
    void commandLine()
    {
        SealedJournal j(QStringLiteral("SQLite"));
        TDMRSetup setup;
        setup.programFolder = j.f.folder();
        setup.iniFileName = QStringLiteral("kolvar.ini");
        const QString file = j.f.folder() + QStringLiteral("export.txt");
        auto run = [&](const QStringList &arguments, QString &out, QString &err) {
            out.clear();
            err.clear();
            QTextStream o(&out), e(&err);
            const bool seal = arguments.contains(QStringLiteral("--seal"));
            return seal ? sealcli::run(QStringList{"kolvar"} + arguments, setup, o, e)
                        : audit::runCommand(QStringList{"kolvar"} + arguments, setup, o, e);
        };
        QString out, err;
        QCOMPARE(run({"--seal", "--day", "2024-03-07", "--export", file}, out, err), 0);
        // Nothing new is sealed (the clock is the machine's, years later, so the days since the
        // 13th would be; the fixture's records stop on the 12th, so there is nothing to seal).
        QVERIFY2(out.contains(QStringLiteral("Zapečatených dní: 0.")), qPrintable(out));
        QVERIFY2(out.contains(QStringLiteral("Pečať podateľne 1 (A) za 07.03.2024: počet záznamov 2, posledné číslo 240006, kód ")),
                 qPrintable(out));
        QVERIFY2(out.contains(QStringLiteral("Pečať podateľne 2 (B) za 07.03.2024")), qPrintable(out));
        QCOMPARE(seals::readSealFile(file).size(), std::size_t(9));
        QCOMPARE(run({"--audit", "--seal-file", file}, out, err), 0);
        j.exec(QStringLiteral("DELETE FROM KolvarPecate WHERE d_pecate>=?"), {day(12)});
        QCOMPARE(run({"--audit", "--seal-file", file}, out, err), 1);
        QVERIFY2(out.contains(QStringLiteral("Podateľňa 1, deň 12.03.2024: pečať z exportovaného súboru v databáze chýba")),
                 qPrintable(out));
        QCOMPARE(run({"--audit", "--seal-file", j.f.folder() + QStringLiteral("missing.txt")}, out, err), 2);
        QVERIFY(err.contains(QStringLiteral("missing.txt")));
        QCOMPARE(run({"--seal", "--day", "yesterday"}, out, err), 2);

        // A database without the table is told how to get it, and left as it is.
        j.exec(QStringLiteral("DROP TABLE KolvarPecate"));
        QCOMPARE(run({"--seal"}, out, err), 2);
        QVERIFY2(err.contains(QStringLiteral("chýba tabuľka pečatí")), qPrintable(err));
        QVERIFY2(err.contains(QStringLiteral("CREATE TABLE KolvarPecate")), qPrintable(err));
        QVERIFY(!seals::tableExists(j.dm->DBR));
    }

    // The first start on a later day seals the offices the user may write in, and only those.
    void startSealsTheOfficesTheUserMayWriteIn()
    {
        // The demo's users: novak writes in office 1 and may only read office 2.
        DataModuleFixture f;
        f.createDatabase();
        f.writeIni(QStringLiteral("[Zaznamy]\nZmena=2\n"));
        TDMR &dm = f.create();
        QDateTime now(day(4), QTime(10, 0));
        dm.Now = [&now] { return now; };
        dm.QRPodatelne.Open();
        for (const qint16 office : {1, 2}) {
            dm.SetPodatelna(office);
            dm.QKolvar.Close();
            dm.QKolvar.Open();
            testing::registerRecord(dm);
        }
        now = QDateTime(day(5), QTime(8, 0));
        const auto outcome = startup::sealPastDays(dm, nullptr);
        QVERIFY(outcome.has_value());
        QCOMPARE(int(outcome->made.size()), 1);
        QCOMPARE(outcome->made.front().office, 1);
        // Without the table the start leaves the database as it is.
        dm.DBR.execute(QStringLiteral("DROP TABLE KolvarPecate"));
        dm.Unlock();
        QVERIFY(!startup::sealPastDays(dm, nullptr).has_value());
        QVERIFY(!seals::tableExists(dm.DBR));
    }

    // The administrator's menu: sealing adds the table only when asked, a day's seal is shown
    // and put on the clipboard, the export writes every seal, and the audit offers the file.
    void administratorsCommands()
    {
        MainWindowSetup setup;
        setup.sql = QStringLiteral("DROP TABLE KolvarPecate;");
        setup.ini = QStringLiteral("[Zaznamy]\nZmena=2\n");
        setup.arguments = {QStringLiteral("-a")};
        setup.now = QDateTime(day(4), QTime(10, 0));
        MainWindowFixture w(setup);
        DataModuleFixture &f = w.f;
        TDMR &dm = *w.dm;
        testing::registerRecord(dm);
        w.now = QDateTime(day(5), QTime(9, 0));
        QVERIFY(w.command(QStringLiteral("mnuPecate"))->isVisible());

        f.dialogs.queueMessage(MsgResult::No);
        w.command(QStringLiteral("mnuZapecatit"))->trigger();
        QVERIFY(!seals::tableExists(dm.DBR));
        f.dialogs.queueMessage(MsgResult::Yes);
        f.dialogs.queueMessage(MsgResult::Ok);
        w.command(QStringLiteral("mnuZapecatit"))->trigger();
        QVERIFY(seals::tableExists(dm.DBR));
        const QString told = f.dialogs.calls().last().text;
        QVERIFY2(told.startsWith(QStringLiteral("Zapečatených dní: 1.")), qPrintable(told));
        QVERIFY2(told.contains(QStringLiteral("Pečať podateľne 1 (A) za 04.03.2024: počet záznamov 1, posledné číslo 240001")),
                 qPrintable(told));

        f.dialogs.queueInput(QStringLiteral("4.3.2024"));
        f.dialogs.queueMessage(MsgResult::Ok);
        w.command(QStringLiteral("mnuPecatDna"))->trigger();
        const QString line = seals::printedLine(seals::storedSeals(dm.DBR).front(), QStringLiteral("A"));
        QVERIFY2(f.dialogs.calls().last().text.endsWith(line), qPrintable(f.dialogs.calls().last().text));
        QCOMPARE(QGuiApplication::clipboard()->text(), line);

        const QString file = f.folder() + QStringLiteral("pecate.txt");
        f.dialogs.queueSaveFile(file);
        f.dialogs.queueMessage(MsgResult::Ok);
        w.command(QStringLiteral("mnuExportPecati"))->trigger();
        QCOMPARE(seals::readSealFile(file).size(), std::size_t(1));

        // The audit of a sealed journal asks for the exported file and finds it in order.
        f.dialogs.queueItem(1);
        f.dialogs.queueMessage(MsgResult::Yes);
        f.dialogs.queueOpenFiles({file});
        f.dialogs.queueMessage(MsgResult::Ok);
        w.command(QStringLiteral("mnuKontrolaDennika"))->trigger();
        QVERIFY2(f.dialogs.calls().last().text.startsWith(QStringLiteral("Denník je v poriadku")),
                 qPrintable(f.dialogs.calls().last().text));
        QVERIFY2(f.dialogs.scriptProblems().isEmpty(), qPrintable(f.dialogs.scriptProblems()));
    }
};

KOLVAR_TEST_MAIN(TestSeals)
#include "tst_seals.moc"
