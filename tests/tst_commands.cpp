// The commands on records and dossiers without a window, on every engine: what they write, what
// they refuse and what they tell the window to say.
#include "DataModuleFixture.h"
#include "JournalRecords.h"

#include "KolvarGenerator.h"

#include "app/AuditCommand.h"
#include "data/DossierCommands.h"
#include "data/JournalAudit.h"
#include "data/RecordCommands.h"

#include <QTest>

using widgets::MsgIcon;
using widgets::MsgResult;

namespace {

const QDateTime Noon(QDate(2024, 3, 5), QTime(12, 0));

// Office 1 (sign A) of a demo database with dossiers, at a fixed moment, on one engine; with
// generated records as the demo journal has them, when asked for (SQLite only).
struct Journal {
    explicit Journal(const QString &engine, const QString &ini = QStringLiteral("[Zaznamy]\nZmena=1\nKontrolnyKod=1\n"),
                     int generated = 0)
    {
        f.setEngine(engine);
        f.createDatabase();
        if (generated > 0) {
            KolvarGeneratorOptions options;
            options.databasePath = f.folder() + QStringLiteral("Kolvar.sdb");
            options.count = generated;
            options.today = Noon.date();
            const QString failed = generateKolvarRecords(options);
            if (!failed.isEmpty())
                qFatal("%s", qPrintable(failed));
        }
        f.writeIni(ini);
        dm = &f.createInOffice(1);
        dm->Now = [this] { return now; };
        dm->QRSpisy.Open();
    }
    db::Field &field(const char *name) const { return dm->QKolvar.FieldByName(QString::fromLatin1(name)); }
    db::Field &dossierField(const char *name) const { return dm->QRSpisy.FieldByName(QString::fromLatin1(name)); }
    // A record as the window leaves it after its dialog, dated daysAgo, made by creator.
    QString addRecord(const QString &kind, int daysAgo = 0, const QString &creator = QStringLiteral("novak"))
    {
        const QDateTime saved = now;
        now = saved.addDays(-daysAgo);
        dm->Uzivatel.Meno = creator;
        const QString id = testing::registerRecord(*dm);
        dm->QKolvar.Edit();
        field("typ_posty1").setAsString(kind);
        dm->QKolvar.Post();
        now = saved;
        dm->Uzivatel.Meno = QStringLiteral("novak");
        return id;
    }
    // A dossier of office 1, made on the day given.
    void addDossier(const QString &id, const QString &made, bool closed = false)
    {
        auto other = f.connect();
        other->execute(QStringLiteral("INSERT INTO RSpisy (c_podatelne, id_spisu, utvar, kto_zapis, stav_spisu, d_vystav, d_vybav) "
                                      "VALUES (1, '%1', 'OE', 'novak', 0, %2, %3)")
                           .arg(id, f.sqlDay(made), closed ? f.sqlDay(made) : QStringLiteral("NULL")));
        other->SQLTransaction().Commit();
        dm->QRSpisy.Close();
        SetSQL(dm->QRSpisy, QStringLiteral("SELECT * FROM RSpisy WHERE c_podatelne=1"));
        dm->QRSpisy.Open();
        QVERIFY(dm->QRSpisy.Locate(QStringLiteral("id_spisu"), {id}));
    }
    bool locate(const QString &id) const { return dm->QKolvar.Locate(QStringLiteral("id_posty"), {id}); }
    // A trigger by which the database refuses every row of that statement ("INSERT", "UPDATE",
    // "DELETE") on the table, as a constraint or another workstation's rule would.
    void refuse(const QString &statement, const QString &table) const
    {
        auto admin = f.connect();
        admin->execute(f.onServer() ? QStringLiteral("CREATE TRIGGER zamietni BEFORE %1 ON %2 FOR EACH ROW "
                                                     "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'zapis zamietnuty'")
                                          .arg(statement, table)
                                    : QStringLiteral("CREATE TRIGGER zamietni BEFORE %1 ON %2 "
                                                     "BEGIN SELECT RAISE(ABORT, 'zapis zamietnuty'); END")
                                          .arg(statement, table));
        admin->SQLTransaction().Commit();
    }
    void allow() const
    {
        auto admin = f.connect();
        admin->execute(QStringLiteral("DROP TRIGGER zamietni"));
        admin->SQLTransaction().Commit();
    }
    // Every row of a query or a table, one text per row, in the order of the first column.
    static QStringList rows(db::Query &q)
    {
        QStringList out;
        for (q.First(); !q.Eof(); q.Next()) {
            QStringList cells;
            for (int i = 0; i < q.FieldCount(); ++i)
                cells << q.Fields(i).AsString();
            out << cells.join(QLatin1Char('|'));
        }
        out.sort();
        return out;
    }
    QStringList stored(const QString &sql) const
    {
        auto c = f.connect();
        db::Query q(c.get());
        q.setSQLText(sql);
        q.Open();
        return rows(q);
    }
    // Nothing waits to be written and the lists show what is stored.
    void verifyNothingLeftBehind() const
    {
        for (const db::Query *q : {&dm->QKolvar, &dm->QKolvarZmeny, &dm->QKolvarPrilohy, &dm->QRSpisy}) {
            QVERIFY2(!q->Active() || !q->IsEditing(), qPrintable(q->Name));
            QVERIFY2(!q->Active() || q->ChangeCount() == 0, qPrintable(q->Name));
        }
        QCOMPARE(rows(dm->QKolvar), stored(QStringLiteral("select * from Kolvar")));
        QCOMPARE(rows(dm->QRSpisy), stored(GetSQL(dm->QRSpisy)));
    }
    // A new incoming record as the clerk registers it, then a dossier made from it; its number.
    QString registerWithDossier() const
    {
        RecordCommands records(*dm);
        records.appendNew(QStringLiteral("D"));
        if (!records.reserveNew())
            return QString();
        field("odosielatel").setAsString(QStringLiteral("Okresný úrad"));
        field("adresat").setAsString(QStringLiteral("Podateľňa"));
        const bool written = dm->PostZaznam().written;
        records.finishNew(written);
        DossierCommands dossiers(*dm);
        if (!written || !dossiers.appendFromRecord())
            return QString();
        if (!dm->postDossier(field("id_posty").AsString()) || !dossiers.fileRecordInto(dossiers.selectedDossier()))
            return QString();
        return field("id_posty").AsString();
    }
    QVariant stored(const QString &column, const QString &id) const
    {
        return scalar(*f.connect(), QStringLiteral("select %1 from Kolvar where id_posty='%2'").arg(column, id));
    }
    int count(const QString &sql) const { return scalar(*f.connect(), sql).toInt(); }
    // What the journal audit finds, one "kind record" text each.
    QStringList auditFindings() const
    {
        QStringList out;
        for (const audit::Finding &finding : audit::run(dm->DBR, audit::Options{std::nullopt, true, now}).findings)
            out << audit::kindName(finding.kind) + QStringLiteral(": ") + finding.text();
        return out;
    }
    // The clerk completes the new record in the dialog and confirms it.
    void confirmNew(RecordCommands &records, const QString &sender, const QString &addressee) const
    {
        field("odosielatel").setAsString(sender);
        field("adresat").setAsString(addressee);
        QVERIFY(dm->PostZaznam().written);
        records.finishNew(true);
    }

    DataModuleFixture f;
    TDMR *dm = nullptr;
    QDateTime now = Noon;
};

}  // namespace

class TestCommands : public QObject {
    Q_OBJECT

private slots:
    void newRecordIsReservedThenKeptOrDeleted_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<bool>("confirmed");
        for (const QString &engine : testEngines()) {
            QTest::newRow(qPrintable(engine + QStringLiteral(": confirmed"))) << engine << true;
            QTest::newRow(qPrintable(engine + QStringLiteral(": cancelled"))) << engine << false;
        }
    }
    void newRecordIsReservedThenKeptOrDeleted()
    {
        QFETCH(QString, engine);
        QFETCH(bool, confirmed);
        Journal j(engine);
        const QString earlier = j.addRecord(QStringLiteral("D"));
        QVERIFY(j.locate(earlier));
        RecordCommands records(*j.dm);
        records.appendNew(QStringLiteral("O"));
        QVERIFY(records.reserveNew());
        // The number is taken in the database, with "-" for what is not given yet; the clerk
        // sees both empty.
        const QString id = QStringLiteral("A-240002-");
        QCOMPARE(j.stored(QStringLiteral("odosielatel"), id).toString(), QStringLiteral("-"));
        QCOMPARE(j.stored(QStringLiteral("typ_posty1"), id).toString(), QStringLiteral("O"));
        QCOMPARE(j.dm->QKolvar.State(), db::DatasetState::Edit);
        QCOMPARE(j.field("odosielatel").AsString(), QString());
        QCOMPARE(j.field("adresat").AsString(), QString());

        if (confirmed) {
            j.field("odosielatel").setAsString(QStringLiteral("Sekretariát"));
            QVERIFY(j.dm->PostZaznam().written);
        } else {
            j.dm->QKolvar.Cancel();
        }
        records.finishNew(confirmed);
        QCOMPARE(j.count(QStringLiteral("select count(*) from Kolvar where id_posty='%1'").arg(id)), confirmed ? 1 : 0);
        QCOMPARE(j.count(QStringLiteral("select count(*) from KolvarZmeny where id_posty='%1' and akcia=0").arg(id)),
                 confirmed ? 1 : 0);
        QCOMPARE(j.dm->QKolvar.ChangeCount() + j.dm->QKolvarZmeny.ChangeCount(), 0);
        if (confirmed)
            QCOMPARE(j.field("id_posty").AsString(), id);  // the last row
        else
            QCOMPARE(j.dm->NextCPosty(1), 240002);          // the number is free again
        QVERIFY(j.f.dialogs.calls().isEmpty());
    }

    void newRecordGoesIntoTheSelectedDossier_data()
    {
        QTest::addColumn<QString>("dossier");
        QTest::newRow("selected") << "A-230005-";
        QTest::newRow("none selected") << "";
    }
    void newRecordGoesIntoTheSelectedDossier()
    {
        QFETCH(QString, dossier);
        Journal j(QStringLiteral("SQLite"));
        RecordCommands records(*j.dm);
        records.appendNew(QStringLiteral("D"));
        const widgets::Notice notice = records.fileNewInto(dossier);
        if (dossier.isEmpty()) {
            QCOMPARE(notice.text, QStringLiteral("Nie je zvolený spis!"));
            QCOMPARE(notice.title, QStringLiteral("Nový záznam"));
            QCOMPARE(notice.icon, MsgIcon::Error);
        } else {
            QVERIFY(notice.isEmpty());
        }
        // Said, not shown: the window shows it.
        QVERIFY(j.f.dialogs.calls().isEmpty());
        QVERIFY(records.reserveNew());
        QCOMPARE(j.stored(QStringLiteral("id_spisu"), QStringLiteral("A-240001-")).toString(), dossier);
    }

    void takenNumbersGiveWayToTheNextFree_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<int>("takenTimes");  // how often another workstation is first
        for (const QString &e : testEngines())
            QTest::newRow(qPrintable(e + QStringLiteral(": three times"))) << e << 3;
        QTest::newRow("every time: given up") << "SQLite" << 1000;
    }
    void takenNumbersGiveWayToTheNextFree()
    {
        QFETCH(QString, engine);
        QFETCH(int, takenTimes);
        Journal j(engine);
        auto other = j.f.connect();
        // Another workstation stores a record with the number this one is about to store.
        int taken = 0;
        auto rules = j.dm->QKolvar.BeforePost;
        j.dm->QKolvar.BeforePost = [&](db::Query &q) {
            rules(q);
            if (taken == takenTimes)
                return;
            other->execute(QStringLiteral("INSERT INTO Kolvar (c_podatelne, c_posty, id_posty, odosielatel) VALUES (1, ?, ?, 'iná stanica')"),
                           {q.FieldByName(QStringLiteral("c_posty")).AsInteger(), q.FieldByName(QStringLiteral("id_posty")).AsString()});
            other->SQLTransaction().CommitRetaining();
            ++taken;
        };
        const bool givenUp = takenTimes > TDMR::MaxRenumberings;
        if (givenUp)
            j.f.dialogs.queueMessage(MsgResult::Ok);
        RecordCommands records(*j.dm);
        records.appendNew(QStringLiteral("D"));
        QCOMPARE(records.reserveNew(), !givenUp);
        KOLVAR_VERIFY_SCRIPT(j.f.dialogs);
        if (givenUp) {
            // The first number and every renumbering, then it is said like any refusal.
            QCOMPARE(taken, TDMR::MaxRenumberings + 2);
            QCOMPARE(j.f.dialogs.titledTexts(), QStringList{QStringLiteral("Duplicitný registratúrny záznam: "
                                                                           "Registratúrny záznam s rovnakým číslom už existuje!")});
            QCOMPARE(j.dm->QKolvar.RecordCount(), 0);
            QCOMPARE(j.dm->QKolvar.ChangeCount() + j.dm->QKolvarZmeny.ChangeCount(), 0);
            QCOMPARE(j.count(QStringLiteral("select count(*) from Kolvar where kto_zapis='novak'")), 0);
            return;
        }
        // No message: a taken number is no error for the clerk.
        QCOMPARE(taken, 3);
        QCOMPARE(j.field("id_posty").AsString(), QStringLiteral("A-240004-"));
        QCOMPARE(j.stored(QStringLiteral("odosielatel"), QStringLiteral("A-240004-")).toString(), QStringLiteral("-"));
        QCOMPARE(j.count(QStringLiteral("select count(*) from KolvarZmeny where id_posty<>'A-240004-'")), 0);
    }

    void refusedReservationIsGivenUp_data() { engineRows(); }
    void refusedReservationIsGivenUp()
    {
        QFETCH(QString, engine);
        Journal j(engine);
        j.addRecord(QStringLiteral("D"));
        {
            auto admin = j.f.connect();
            admin->execute(j.f.onServer()
                               ? QStringLiteral("CREATE TRIGGER zamietni BEFORE INSERT ON Kolvar FOR EACH ROW "
                                                "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'zapis zamietnuty'")
                               : QStringLiteral("CREATE TRIGGER zamietni BEFORE INSERT ON Kolvar "
                                                "BEGIN SELECT RAISE(ABORT, 'zapis zamietnuty'); END"));
            admin->SQLTransaction().Commit();
        }
        const int rows = j.dm->QKolvar.RecordCount();
        RecordCommands records(*j.dm);
        records.appendNew(QStringLiteral("D"));
        j.f.dialogs.queueMessage(MsgResult::Ok);
        // On a server the office's number lock is free again while the clerk reads the message.
        auto other = j.f.connect();
        int lockFree = -1;
        j.f.dialogs.whileShown = [&](const widgets::ScriptedDialogService::Call &) {
            if (j.f.onServer())
                lockFree = scalar(*other, QStringLiteral("SELECT IS_FREE_LOCK('kolvar:%1:1')").arg(j.f.serverDatabase)).toInt();
        };
        QVERIFY(!records.reserveNew());
        j.f.dialogs.whileShown = nullptr;
        KOLVAR_VERIFY_SCRIPT(j.f.dialogs);
        if (j.f.onServer()) {
            QCOMPARE(lockFree, 1);
            QCOMPARE(j.dm->numbering.withoutLock, 0);
            QCOMPARE(j.dm->numbering.givenUp, 1);
        }
        const auto call = j.f.dialogs.calls().last();
        QCOMPARE(call.title, QStringLiteral("Chyba pri zápise registratúrneho záznamu"));
        QVERIFY2(call.text.contains(QStringLiteral("zapis zamietnuty")), qPrintable(call.text));
        // Nothing half-made stays: not in the list, not waiting to be written with the next record.
        QCOMPARE(j.dm->QKolvar.State(), db::DatasetState::Browse);
        QCOMPARE(j.dm->QKolvar.RecordCount(), rows);
        QCOMPARE(j.dm->QKolvar.ChangeCount() + j.dm->QKolvarZmeny.ChangeCount(), 0);
    }

    // A command that fails part-way, refused by a rule or by the database or stopped by a value
    // that cannot be read, says why and leaves nothing behind: the lists show what is stored and
    // nothing waits to be written by the next command.
    void failedCommandLeavesNothing_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("refused");  // "STATEMENT Table" the database refuses; empty: none
        QTest::addColumn<QString>("message");  // part of what the clerk is told
        const QString byDatabase = QStringLiteral("zapis zamietnuty");
        for (const QString &e : testEngines()) {
            const QByteArray p = e.toLatin1() + ": ";
            QTest::newRow(p + "copy, the rate is no number") << e << "copy invoice" << "" << "\"abc\" nie je platné číslo";
            QTest::newRow(p + "copy, a rule refuses the issue date")
                << e << "copy" << "" << "Datum vystavenia je väčší ako dátum prijatia pošty !";
            QTest::newRow(p + "new record, the reservation refused") << e << "new" << "INSERT Kolvar" << byDatabase;
            QTest::newRow(p + "related, the chain's head refused") << e << "related" << "UPDATE Kolvar" << byDatabase;
            QTest::newRow(p + "publish refused") << e << "publish" << "UPDATE Kolvar" << byDatabase;
            QTest::newRow(p + "delete refused") << e << "delete" << "DELETE Kolvar" << byDatabase;
            QTest::newRow(p + "cancelled new record, its deletion refused") << e << "cancel" << "DELETE Kolvar" << byDatabase;
            QTest::newRow(p + "put into a dossier refused") << e << "file" << "UPDATE Kolvar" << byDatabase;
            QTest::newRow(p + "dossier deletion refused") << e << "delete dossier" << "DELETE RSpisy" << byDatabase;
        }
    }
    void failedCommandLeavesNothing()
    {
        QFETCH(QString, engine);
        QFETCH(QString, command);
        QFETCH(QString, refused);
        QFETCH(QString, message);
        Journal j(engine);
        j.addDossier(QStringLiteral("A-230005-"), QStringLiteral("2023-11-20"));
        const QString id = j.addRecord(QStringLiteral("D"));
        j.addRecord(QStringLiteral("O"));
        QVERIFY(j.locate(id));
        RecordCommands records(*j.dm);
        DossierCommands dossiers(*j.dm);
        if (command == QLatin1String("copy invoice")) {
            // An invoice in another currency: the copy asks for the rate, and gets no number.
            j.dm->QKolvar.Edit();
            j.field("znacka").setAsString(QStringLiteral("EF10"));
            j.field("mena").setAsString(QStringLiteral("CZK"));
            j.field("hodnota").setAsFloat(250);
            j.f.dialogs.queueInput(QStringLiteral("25"));
            QVERIFY(j.dm->PostZaznam().written);
        } else if (command == QLatin1String("copy")) {
            // Issued after the day it was registered: written so by another program.
            auto other = j.f.connect();
            other->execute(QStringLiteral("UPDATE Kolvar SET d_vystav=%1 WHERE id_posty='%2'").arg(j.f.sqlDay(QStringLiteral("2024-03-09")), id));
            other->SQLTransaction().Commit();
            j.dm->QKolvar.Close();
            j.dm->QKolvar.Open();
            QVERIFY(j.locate(id));
        } else if (command == QLatin1String("cancel")) {
            records.appendNew(QStringLiteral("I"));
            QVERIFY(records.reserveNew());
        }
        j.f.dialogs.clear();
        const QStringList journalBefore = j.stored(QStringLiteral("select * from Kolvar"));
        const QStringList dossiersBefore = j.stored(QStringLiteral("select * from RSpisy"));
        const int historyBefore = j.count(QStringLiteral("select count(*) from KolvarZmeny"));
        if (!refused.isEmpty())
            j.refuse(refused.section(QLatin1Char(' '), 0, 0), refused.section(QLatin1Char(' '), 1));
        if (command == QLatin1String("copy invoice"))
            j.f.dialogs.queueInput(QStringLiteral("abc"));
        j.f.dialogs.queueMessage(MsgResult::Ok);

        // Run as the window does: an error raised is shown in the error box.
        bool done = false;
        widgets::showingErrors([&] {
            if (command.startsWith(QLatin1String("copy")))
                done = records.appendCopy() && records.reserveNew();
            else if (command == QLatin1String("new")) {
                records.appendNew(QStringLiteral("D"));
                done = records.reserveNew();
            } else if (command == QLatin1String("related"))
                done = records.appendRelated();
            else if (command == QLatin1String("publish"))
                done = records.togglePublished();
            else if (command == QLatin1String("delete"))
                done = records.deleteRecord().done;
            else if (command == QLatin1String("cancel")) {
                records.finishNew(false);
                done = j.count(QStringLiteral("select count(*) from Kolvar where typ_posty1='I'")) == 0;
            } else if (command == QLatin1String("file"))
                done = dossiers.fileRecordInto(QStringLiteral("A-230005-"));
            else if (command == QLatin1String("delete dossier"))
                done = dossiers.deleteDossier();
        });
        QVERIFY(!done);
        KOLVAR_VERIFY_SCRIPT(j.f.dialogs);
        const QString told = j.f.dialogs.calls().last().text;
        QVERIFY2(told.contains(message), qPrintable(told));
        QCOMPARE(j.f.dialogs.calls(widgets::ScriptedDialogService::CallKind::Message).size(), 1);
        j.verifyNothingLeftBehind();
        QCOMPARE(j.stored(QStringLiteral("select * from Kolvar")), journalBefore);
        QCOMPARE(j.stored(QStringLiteral("select * from RSpisy")), dossiersBefore);
        QCOMPARE(j.count(QStringLiteral("select count(*) from KolvarZmeny")), historyBefore);

        // The next command writes what it was asked to, and nothing else.
        if (!refused.isEmpty())
            j.allow();
        const QString next = j.registerWithDossier();
        QVERIFY(!next.isEmpty());
        QStringList journalAfter = j.stored(QStringLiteral("select * from Kolvar"));
        QCOMPARE(journalAfter.size(), journalBefore.size() + 1);
        for (const QString &row : journalBefore)
            QVERIFY2(journalAfter.removeOne(row), qPrintable(row));
        QVERIFY(journalAfter.first().contains(next));
        QCOMPARE(j.stored(QStringLiteral("select * from RSpisy where id_spisu<>'%1'").arg(next)), dossiersBefore);
        QCOMPARE(j.count(QStringLiteral("select count(*) from KolvarZmeny where id_posty<>'%1'").arg(next)), historyBefore);
        j.verifyNothingLeftBehind();
    }

    void newRecordsFromTheCurrentOne_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("kind");        // of the current record
        QTest::addColumn<QString>("newKind");
        QTest::addColumn<bool>("chained");        // id_rodica of both: the current record's id
        for (const QString &e : testEngines()) {
            QTest::newRow(qPrintable(e + QStringLiteral(": related"))) << e << "related" << "I" << "I" << true;
            QTest::newRow(qPrintable(e + QStringLiteral(": reply to incoming"))) << e << "reply" << "D" << "O" << false;
        }
        QTest::newRow("reply to outgoing") << "SQLite" << "reply" << "O" << "D" << false;
        QTest::newRow("reply to internal") << "SQLite" << "reply" << "I" << "D" << false;
        QTest::newRow("copy") << "SQLite" << "copy" << "O" << "O" << false;
    }
    void newRecordsFromTheCurrentOne()
    {
        QFETCH(QString, engine);
        QFETCH(QString, command);
        QFETCH(QString, kind);
        QFETCH(QString, newKind);
        QFETCH(bool, chained);
        Journal j(engine);
        const QString current = j.addRecord(kind);
        j.dm->QKolvar.Edit();
        j.field("id_spisu").setAsString(QStringLiteral("A-230005-"));
        j.field("poznamka").setAsString(QStringLiteral("urgentné"));
        QVERIFY(j.dm->PostZaznam().written);
        RecordCommands records(*j.dm);
        const bool appended = command == QLatin1String("related") ? records.appendRelated()
                              : command == QLatin1String("reply") ? records.appendReply()
                                                                  : records.appendCopy();
        QVERIFY(appended);
        QVERIFY(records.reserveNew());
        const QString id = QStringLiteral("A-240002-");
        QCOMPARE(j.field("id_posty").AsString(), id);
        QCOMPARE(j.stored(QStringLiteral("typ_posty1"), id).toString(), newKind);
        QCOMPARE(j.stored(QStringLiteral("id_spisu"), id).toString(), QStringLiteral("A-230005-"));
        QCOMPARE(j.stored(QStringLiteral("id_rodica"), id).toString(), chained ? current : QString());
        QCOMPARE(j.stored(QStringLiteral("id_rodica"), current).toString(), chained ? current : QString());
        // Only a copy takes the description along.
        QCOMPARE(j.stored(QStringLiteral("poznamka"), id).toString(), command == QLatin1String("copy") ? QStringLiteral("urgentné") : QString());
        QVERIFY(j.f.dialogs.calls().isEmpty());
    }

    // A reply goes back to whoever wrote, about the same matter: the clerk finds both proposed
    // and may change them, and its first save is its creation.
    void replyProposesAddresseeAndSubject_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<int>("policy");
        QTest::addColumn<QString>("sender");  // of the record replied to
        QTest::addColumn<QString>("proposed");
        for (const QString &e : testEngines())
            QTest::newRow(qPrintable(e + QStringLiteral(": same-day policy"))) << e << 1 << "Mesto Nitra" << "Mesto Nitra";
        QTest::newRow("strict policy") << "SQLite" << 0 << "Mesto Nitra" << "Mesto Nitra";
        QTest::newRow("a reservation's sender") << "SQLite" << 1 << "-" << "";
    }
    void replyProposesAddresseeAndSubject()
    {
        QFETCH(QString, engine);
        QFETCH(int, policy);
        QFETCH(QString, sender);
        QFETCH(QString, proposed);
        Journal j(engine, QStringLiteral("[Zaznamy]\nZmena=%1\nKontrolnyKod=1\n").arg(policy));
        const QString original = j.addRecord(QStringLiteral("D"));
        j.dm->QKolvar.Edit();
        j.field("odosielatel").setAsString(sender);
        j.field("c_vystav").setAsString(QStringLiteral("MN-118/2024"));
        QVERIFY(j.dm->PostZaznam().written);
        RecordCommands records(*j.dm);
        QVERIFY(records.appendReply());
        QVERIFY(records.reserveNew());
        const QString reply = j.field("id_posty").AsString();
        QVERIFY(reply != original);
        // Stored as a plain reservation; the dialog gets the proposals.
        QCOMPARE(j.stored(QStringLiteral("adresat"), reply).toString(), QStringLiteral("-"));
        QCOMPARE(j.field("adresat").AsString(), proposed);
        QCOMPARE(j.field("vec").AsString(), QStringLiteral("Žiadosť o stanovisko"));
        QCOMPARE(j.field("odosielatel").AsString(), QString());
        // The reply's own reference is its own: the sender's number is not carried over.
        QCOMPARE(j.field("c_vystav").AsString(), QString());
        // Both may be changed, whatever the edit policy: the record is being made.
        QVERIFY(j.dm->CanEditZaznam());
        j.field("odosielatel").setAsString(QStringLiteral("Sekretariát primátora"));
        j.field("adresat").setAsString(QStringLiteral("Mesto Nitra, odbor dopravy"));
        j.field("vec").setAsString(QStringLiteral("Stanovisko k žiadosti"));
        QVERIFY(j.dm->PostZaznam().written);
        records.finishNew(true);
        QCOMPARE(j.stored(QStringLiteral("adresat"), reply).toString(), QStringLiteral("Mesto Nitra, odbor dopravy"));
        QCOMPARE(j.stored(QStringLiteral("vec"), reply).toString(), QStringLiteral("Stanovisko k žiadosti"));
        QCOMPARE(j.count(QStringLiteral("select count(*) from KolvarZmeny where id_posty='%1' and akcia=0").arg(reply)), 1);
        QCOMPARE(j.count(QStringLiteral("select count(*) from KolvarZmeny where id_posty='%1'").arg(reply)), 1);
        QVERIFY(j.f.dialogs.calls().isEmpty());
    }

    // A copy is stored first as a reservation too, so its first save is its creation, and under
    // the strict policy the clerk may still change what it copied.
    void copyIsCreatedByItsFirstSave_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<int>("policy");
        for (const QString &e : testEngines())
            QTest::newRow(qPrintable(e + QStringLiteral(": same-day policy"))) << e << 1;
        QTest::newRow("strict policy") << "SQLite" << 0;
    }
    void copyIsCreatedByItsFirstSave()
    {
        QFETCH(QString, engine);
        QFETCH(int, policy);
        Journal j(engine, QStringLiteral("[Zaznamy]\nZmena=%1\nKontrolnyKod=1\n").arg(policy));
        const QString original = j.addRecord(QStringLiteral("D"));
        RecordCommands records(*j.dm);
        QVERIFY(records.appendCopy());
        QVERIFY(records.reserveNew());
        const QString copy = j.field("id_posty").AsString();
        QCOMPARE(j.stored(QStringLiteral("odosielatel"), copy).toString(), QStringLiteral("-"));
        QCOMPARE(j.stored(QStringLiteral("vec"), copy).toString(), QStringLiteral("Žiadosť o stanovisko"));
        QCOMPARE(j.field("odosielatel").AsString(), QStringLiteral("Mesto Nitra"));
        QCOMPARE(j.field("adresat").AsString(), QStringLiteral("Podateľňa"));
        QVERIFY(j.dm->CanEditZaznam());
        j.field("vec").setAsString(QStringLiteral("Iná žiadosť"));
        QVERIFY(j.dm->PostZaznam().written);
        records.finishNew(true);
        QCOMPARE(j.stored(QStringLiteral("odosielatel"), copy).toString(), QStringLiteral("Mesto Nitra"));
        QCOMPARE(j.stored(QStringLiteral("vec"), copy).toString(), QStringLiteral("Iná žiadosť"));
        QCOMPARE(j.count(QStringLiteral("select count(*) from KolvarZmeny where id_posty='%1' and akcia=0").arg(copy)), 1);
        QCOMPARE(j.count(QStringLiteral("select count(*) from KolvarZmeny where id_posty='%1' and akcia=1").arg(copy)), 0);
        QVERIFY(copy != original);
    }

    // Every record and dossier command, run once as the clerk runs it on a fresh demo journal,
    // writes only what the journal audit accepts: after each one the audit finds nothing, and at
    // the end the nightly command-line audit exits 0.
    void everyCommandKeepsTheJournalIntact_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<int>("generated");
        for (const QString &e : testEngines())
            QTest::newRow(qPrintable(e)) << e << 0;
        QTest::newRow("SQLite: generated demo journal") << "SQLite" << 400;
    }
    void everyCommandKeepsTheJournalIntact()
    {
        QFETCH(QString, engine);
        QFETCH(int, generated);
        Journal j(engine, QStringLiteral("[Zaznamy]\nZmena=1\nKontrolnyKod=1\n"), generated);
        // Five years back, around the purge's cut-off: the second was issued before it, though
        // registered between the other two.
        const std::pair<QDate, QDate> old[] = {{QDate(2019, 3, 5), QDate(2019, 3, 5)},
                                               {QDate(2019, 3, 6), QDate(2019, 3, 1)},
                                               {QDate(2019, 3, 7), QDate(2019, 3, 7)}};
        QStringList oldRecords;
        for (const auto &[registered, issued] : old) {
            oldRecords << j.addRecord(QStringLiteral("D"), int(registered.daysTo(Noon.date())));
            j.dm->QKolvar.Edit();
            j.field("d_vystav").setAsDateTime(QDateTime(issued, QTime(0, 0)));
            QVERIFY(j.dm->PostZaznam().written);
        }
        const QString first = j.addRecord(QStringLiteral("D"));
        const QString incoming = j.addRecord(QStringLiteral("D"));
        const QString outgoing = j.addRecord(QStringLiteral("O"));
        const QString filed = j.addRecord(QStringLiteral("I"));
        j.addDossier(QStringLiteral("A-230005-"), QStringLiteral("2023-11-20"));
        QVERIFY(j.locate(filed));
        QVERIFY(DossierCommands(*j.dm).fileRecordInto(QStringLiteral("A-230005-")));
        QCOMPARE(j.auditFindings(), QStringList());

        RecordCommands records(*j.dm);
        DossierCommands dossiers(*j.dm);
        // New incoming, outgoing and internal records.
        for (const char *kind : {"D", "O", "I"}) {
            records.appendNew(QString::fromLatin1(kind));
            QVERIFY(records.reserveNew());
            j.confirmNew(records, QStringLiteral("Mesto Nitra"), QStringLiteral("Podateľňa"));
        }
        QCOMPARE(j.auditFindings(), QStringList());

        // A new record given up in its dialog: once as the last number, once after another
        // workstation took the next one.
        records.appendNew(QStringLiteral("D"));
        QVERIFY(records.reserveNew());
        j.dm->QKolvar.Cancel();
        records.finishNew(false);
        QCOMPARE(j.auditFindings(), QStringList());
        records.appendNew(QStringLiteral("D"));
        QVERIFY(records.reserveNew());
        {
            TDMRSetup setup;
            setup.programFolder = j.f.folder();
            setup.iniFileName = QStringLiteral("kolvar.ini");
            setup.logonName = QStringLiteral("kovacova");
            setup.commonAppDataFolder = QString();
            setup.formats = platform::FormatSettings::slovak();
            TDMR other(setup);
            other.Now = [] { return Noon; };
            other.QRPodatelne.Open();
            other.SetPodatelna(1);
            other.QKolvar.Open();
            testing::registerRecord(other);
        }
        j.dm->QKolvar.Cancel();
        records.finishNew(false);
        QCOMPARE(j.auditFindings(), QStringList());

        // A copy, a related record and a reply of a record of today.
        QVERIFY(j.locate(incoming));
        QVERIFY(records.appendCopy());
        QVERIFY(records.reserveNew());
        j.confirmNew(records, QStringLiteral("Mesto Nitra"), QStringLiteral("Ekonomický odbor"));
        QVERIFY(j.locate(incoming));
        QVERIFY(records.appendRelated());
        QVERIFY(records.reserveNew());
        j.confirmNew(records, QStringLiteral("Mesto Nitra"), QStringLiteral("Podateľňa"));
        QVERIFY(j.locate(incoming));
        QVERIFY(records.appendReply());
        QVERIFY(records.reserveNew());
        j.confirmNew(records, QStringLiteral("Podateľňa"), j.field("adresat").AsString());
        QCOMPARE(j.auditFindings(), QStringList());

        // Edit: a note and an assignment.
        QVERIFY(j.locate(incoming));
        QVERIFY(records.openForEdit().done);
        j.field("poznamka").setAsString(QStringLiteral("urgentné"));
        j.field("komu_pridel").setAsString(QStringLiteral("Ekonomický odbor"));
        QVERIFY(j.dm->PostZaznam().written);
        QCOMPARE(j.auditFindings(), QStringList());

        // Delete a record that has later ones after it.
        QVERIFY(j.locate(first));
        QVERIFY(records.deleteRecord().done);
        QCOMPARE(j.auditFindings(), QStringList());

        // Publish.
        QVERIFY(j.locate(incoming));
        QVERIFY(records.togglePublished());
        QCOMPARE(j.auditFindings(), QStringList());

        // A new dossier made from a record, the record filed into it.
        QVERIFY(j.locate(incoming));
        QVERIFY(dossiers.appendFromRecord());
        j.dossierField("popis").setAsString(QStringLiteral("Žiadosť o stanovisko"));
        QVERIFY(j.dm->postDossier(incoming));
        QVERIFY(dossiers.fileRecordInto(dossiers.selectedDossier()));
        QCOMPARE(j.auditFindings(), QStringList());

        // Put into last year's dossier and taken out again.
        QVERIFY(j.dm->QRSpisy.Locate(QStringLiteral("id_spisu"), {QStringLiteral("A-230005-")}));
        QVERIFY(j.locate(outgoing));
        QVERIFY(dossiers.fileRecordInto(dossiers.selectedDossier()));
        QCOMPARE(j.auditFindings(), QStringList());
        QVERIFY(dossiers.fileRecordInto(QVariant()));
        QCOMPARE(j.auditFindings(), QStringList());

        // Last year's dossier transferred to a number of this year; its records move along.
        QVERIFY(j.dm->QRSpisy.Locate(QStringLiteral("id_spisu"), {QStringLiteral("A-230005-")}));
        QVERIFY(dossiers.canTransfer());
        QVERIFY(dossiers.openForEdit());
        QVERIFY(dossiers.transfer(filed).done);
        QVERIFY(j.dm->postDossier(QStringLiteral("A-230005-")));
        QCOMPARE(j.stored(QStringLiteral("id_spisu"), filed).toString(), filed);
        QCOMPARE(j.auditFindings(), QStringList());

        // The purge of what was issued more than five years ago: the second old record goes
        // from between the other two.
        j.dm->purgeRecords(QDate(2019, 3, 5), false);
        QCOMPARE(j.count(QStringLiteral("select count(*) from Kolvar where id_posty in ('%1')").arg(oldRecords.join(QStringLiteral("','")))), 2);
        QVERIFY(j.stored(QStringLiteral("id_posty"), oldRecords[1]).isNull());
        QCOMPARE(j.auditFindings(), QStringList());

        // What the nightly job runs.
        TDMRSetup setup;
        setup.programFolder = j.f.folder();
        setup.iniFileName = QStringLiteral("kolvar.ini");
        QString out, err;
        QTextStream outStream(&out), errStream(&err);
        QCOMPARE(audit::runCommand({QStringLiteral("kolvar"), QStringLiteral("--audit")}, setup, outStream, errStream), 0);
        QVERIFY2(out.contains(QStringLiteral("nálezov 0")), qPrintable(out));
    }

    void nothingToWorkOnInAnEmptyJournal()
    {
        Journal j(QStringLiteral("SQLite"));
        RecordCommands records(*j.dm);
        DossierCommands dossiers(*j.dm);
        QVERIFY(!records.hasRecord());
        QVERIFY(!records.appendCopy());
        QVERIFY(!records.appendRelated());
        QVERIFY(!records.appendReply());
        QVERIFY(!records.openForEdit().done);
        QVERIFY(!records.deleteRecord().done);
        QVERIFY(!records.togglePublished());
        QVERIFY(!dossiers.appendFromRecord());
        QVERIFY(!dossiers.fileRecordInto(QStringLiteral("A-230005-")));
        const CommandOutcome forRecord = dossiers.appendForRecord();
        QVERIFY(!forRecord.done);
        QCOMPARE(forRecord.notice.text, QStringLiteral("Spis je možné založiť len k už existujúcemu registratúrnemu záznamu!\r\n"
                                                       "(číslo spisu je číslo prvého registratúrneho záznamu v spise)"));
        QCOMPARE(forRecord.notice.icon, MsgIcon::None);
        QCOMPARE(j.dm->QKolvar.RecordCount(), 0);
        QVERIFY(!j.dm->QRSpisy.IsEditing());
        QCOMPARE(j.count(QStringLiteral("select count(*) from Kolvar")), 0);
        QVERIFY(j.f.dialogs.calls().isEmpty());
    }

    void openForEdit_data()
    {
        QTest::addColumn<int>("daysAgo");
        QTest::addColumn<bool>("damaged");
        QTest::addColumn<bool>("opened");
        QTest::addColumn<QString>("notice");  // "title: text"
        QTest::newRow("today") << 0 << false << true << "";
        QTest::newRow("yesterday: opened with a notice") << 1 << false << true
                                                        << "Upozornenie: Staré záznamy nie je možné opravovať !";
        QTest::newRow("changed behind the program's back") << 0 << true << false
                                                           << "Výstraha!: Kontrolný kód záznamu nesúhlasí!\r"
                                                              "Záznam mohol byť neoprávnene zmenený alebo poškodený!";
    }
    void openForEdit()
    {
        QFETCH(int, daysAgo);
        QFETCH(bool, damaged);
        QFETCH(bool, opened);
        QFETCH(QString, notice);
        Journal j(QStringLiteral("SQLite"));
        const QString id = j.addRecord(QStringLiteral("D"), daysAgo);
        if (damaged) {
            auto other = j.f.connect();
            other->execute(QStringLiteral("UPDATE Kolvar SET vec='Iné' WHERE id_posty='%1'").arg(id));
            other->SQLTransaction().Commit();
            j.dm->QKolvar.Close();
            j.dm->QKolvar.Open();
        }
        const CommandOutcome outcome = RecordCommands(*j.dm).openForEdit();
        QCOMPARE(outcome.done, opened);
        QCOMPARE(outcome.notice.isEmpty() ? QString() : outcome.notice.title + QStringLiteral(": ") + outcome.notice.text, notice);
        QCOMPARE(j.dm->QKolvar.State(), opened ? db::DatasetState::Edit : db::DatasetState::Browse);
    }

    void deleteRecord_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<int>("policy");
        QTest::addColumn<int>("daysAgo");
        QTest::addColumn<QString>("creator");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QString>("after");  // "gone", "kept" or "marked" (stav_posty -1)
        for (const QString &e : testEngines()) {
            QTest::newRow(qPrintable(e + QStringLiteral(": own of today"))) << e << 1 << 0 << "novak" << "" << "gone";
            QTest::newRow(qPrintable(e + QStringLiteral(": strict policy marks it"))) << e << 0 << 0 << "novak" << "" << "marked";
        }
        QTest::newRow("yesterday") << "SQLite" << 1 << 1 << "novak" << "Staré záznamy nie je možné zmazať !" << "kept";
        QTest::newRow("yesterday, free policy") << "SQLite" << 2 << 1 << "novak" << "" << "gone";
        QTest::newRow("somebody else's") << "SQLite" << 1 << 0 << "kovacova" << "Záznam môže zmazať len ten kto ho vytvoril !"
                                         << "kept";
    }
    void deleteRecord()
    {
        QFETCH(QString, engine);
        QFETCH(int, policy);
        QFETCH(int, daysAgo);
        QFETCH(QString, creator);
        QFETCH(QString, refusal);
        QFETCH(QString, after);
        Journal j(engine, QStringLiteral("[Zaznamy]\nZmena=%1\nKontrolnyKod=1\n").arg(policy));
        const QString id = j.addRecord(QStringLiteral("D"), daysAgo, creator);
        RecordCommands records(*j.dm);
        QCOMPARE(records.deleteQuestion(), QStringLiteral("Naozaj zmazať záznam %1 ?").arg(id));
        // Known before the clerk is asked.
        QCOMPARE(records.deleteRefusal().text, refusal);
        const CommandOutcome outcome = records.deleteRecord();
        QCOMPARE(outcome.done, refusal.isEmpty());
        QCOMPARE(outcome.notice.text, refusal);
        if (!refusal.isEmpty()) {
            QCOMPARE(outcome.notice.title, QStringLiteral("Upozornenie"));
            QCOMPARE(outcome.notice.icon, MsgIcon::Error);
        }
        const int rows = j.count(QStringLiteral("select count(*) from Kolvar where id_posty='%1'").arg(id));
        QCOMPARE(rows, after == QLatin1String("gone") ? 0 : 1);
        // A record taken out of the table leaves its history, ended by a deletion entry.
        QCOMPARE(j.count(QStringLiteral("select count(*) from KolvarZmeny where id_posty='%1' and akcia=8").arg(id)),
                 after == QLatin1String("gone") ? 1 : 0);
        QCOMPARE(j.count(QStringLiteral("select count(*) from KolvarZmeny where id_posty='%1' and akcia=0").arg(id)), 1);
        if (rows)
            QCOMPARE(j.stored(QStringLiteral("stav_posty"), id).toInt(), after == QLatin1String("marked") ? -1 : 0);
        QVERIFY(j.f.dialogs.calls().isEmpty());
    }

    void publishingMarkToggles_data() { engineRows(); }
    void publishingMarkToggles()
    {
        QFETCH(QString, engine);
        Journal j(engine);
        const QString id = j.addRecord(QStringLiteral("D"));
        j.dm->QKolvar.Edit();
        j.field("stav_posty").setAsInteger(5);
        QVERIFY(j.dm->PostZaznam().written);
        RecordCommands records(*j.dm);
        QVERIFY(!records.isPublished());
        QVERIFY(records.togglePublished());
        QCOMPARE(j.stored(QStringLiteral("stav_posty"), id).toInt(), 7);
        QVERIFY(records.isPublished());
        QVERIFY(records.togglePublished());
        QCOMPARE(j.stored(QStringLiteral("stav_posty"), id).toInt(), 5);
        QVERIFY(j.dm->KontrolnyKodOK());
    }

    void dossierMadeFromARecord_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("recordDossier");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("department");
        for (const QString &e : testEngines())
            QTest::newRow(qPrintable(e + QStringLiteral(": incoming"))) << e << "D" << "" << "A-240001-" << "Podateľňa";
        QTest::newRow("outgoing") << "SQLite" << "O" << "" << "A-240001-" << "Mesto Nitra";
        QTest::newRow("filed already: its dossier's number") << "SQLite" << "D" << "A-230005-" << "A-230005-" << "Podateľňa";
    }
    void dossierMadeFromARecord()
    {
        QFETCH(QString, engine);
        QFETCH(QString, kind);
        QFETCH(QString, recordDossier);
        QFETCH(QString, number);
        QFETCH(QString, department);
        Journal j(engine);
        const QString id = j.addRecord(kind);
        if (!recordDossier.isEmpty()) {
            j.dm->QKolvar.Edit();
            j.field("id_spisu").setAsString(recordDossier);
            QVERIFY(j.dm->PostZaznam().written);
        }
        DossierCommands dossiers(*j.dm);
        QVERIFY(dossiers.appendFromRecord());
        QCOMPARE(j.dossierField("id_spisu").AsString(), number);
        QCOMPARE(j.dossierField("utvar").AsString(), department);
        QCOMPARE(j.dossierField("kto_zapis").AsString(), QStringLiteral("novak"));
        // Written by the dialog's OK; then the record goes into it.
        QVERIFY(j.dm->postDossier(number));
        QVERIFY(dossiers.fileRecordInto(dossiers.selectedDossier()));
        QCOMPARE(j.stored(QStringLiteral("id_spisu"), id).toString(), number);
        QVERIFY(j.dm->KontrolnyKodOK());

        // Taken out again: no dossier at all, not an empty number.
        QVERIFY(dossiers.fileRecordInto(QVariant()));
        QVERIFY(j.stored(QStringLiteral("id_spisu"), id).isNull());
    }

    void existingRecordIsFiledOrReported()
    {
        Journal j(QStringLiteral("SQLite"));
        const QString id = j.addRecord(QStringLiteral("D"));
        DossierCommands dossiers(*j.dm);
        QVERIFY(dossiers.fileFoundRecord(id, QStringLiteral("A-230005-")).isEmpty());
        QCOMPARE(j.stored(QStringLiteral("id_spisu"), id).toString(), QStringLiteral("A-230005-"));

        // The window searched and found nothing.
        j.dm->QKolvar.Close();
        SetSQL(j.dm->QKolvar, QStringLiteral("select * from Kolvar where id_posty='X-1'"));
        j.dm->QKolvar.Open();
        const widgets::Notice missing = dossiers.fileFoundRecord(QStringLiteral("X-1"), QStringLiteral("A-230005-"));
        QCOMPARE(missing.text, QStringLiteral("Registratúrny záznam X-1 neexistuje!"));
        QCOMPARE(missing.icon, MsgIcon::None);
        QVERIFY(j.f.dialogs.calls().isEmpty());
    }

    void transfer_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("made");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<bool>("transferable");
        for (const QString &e : testEngines())
            QTest::newRow(qPrintable(e + QStringLiteral(": open, last year"))) << e << "2023-11-20" << false << true;
        QTest::newRow("open, this year") << "SQLite" << "2024-01-02" << false << false;
        QTest::newRow("closed, last year") << "SQLite" << "2023-11-20" << true << false;
    }
    void transfer()
    {
        QFETCH(QString, engine);
        QFETCH(QString, made);
        QFETCH(bool, closed);
        QFETCH(bool, transferable);
        Journal j(engine);
        const QString target = j.addRecord(QStringLiteral("D"));
        j.addDossier(QStringLiteral("A-230005-"), made, closed);
        DossierCommands dossiers(*j.dm);
        QCOMPARE(dossiers.canTransfer(), transferable);

        j.dm->QRSpisy.Edit();
        // An empty number would take every record out of the dossier.
        QVERIFY(!dossiers.transfer(QString()).done);
        QCOMPARE(j.dossierField("id_spisu").AsString(), QStringLiteral("A-230005-"));
        const CommandOutcome known = dossiers.transfer(target);
        QVERIFY(known.done);
        QVERIFY(known.notice.isEmpty());
        QCOMPARE(j.dossierField("id_spisu").AsString(), target);
        QCOMPARE(j.dossierField("id_spisu_povodne").AsString(), QStringLiteral("A-230005-"));
        // A number no record has is said, and taken all the same.
        const CommandOutcome unknown = dossiers.transfer(QStringLiteral("A-249999-"));
        QVERIFY(unknown.done);
        QCOMPARE(unknown.notice.text, QStringLiteral("Registratúrny záznam A-249999- neexistuje!"));
        QCOMPARE(unknown.notice.icon, MsgIcon::Information);
        QCOMPARE(j.dossierField("id_spisu").AsString(), QStringLiteral("A-249999-"));
        QVERIFY(j.f.dialogs.calls().isEmpty());
    }

    void dossierIsDeleted_data() { engineRows(); }
    void dossierIsDeleted()
    {
        QFETCH(QString, engine);
        Journal j(engine);
        j.addDossier(QStringLiteral("A-230005-"), QStringLiteral("2023-11-20"));
        DossierCommands dossiers(*j.dm);
        QVERIFY(dossiers.hasDossier());
        QCOMPARE(dossiers.deleteQuestion(), QStringLiteral("Naozaj zmazať spis A-230005- ?"));
        dossiers.deleteDossier();
        QCOMPARE(j.count(QStringLiteral("select count(*) from RSpisy where id_spisu='A-230005-'")), 0);
        QVERIFY(!dossiers.hasDossier());
    }
};

QTEST_GUILESS_MAIN(TestCommands)
#include "tst_commands.moc"
