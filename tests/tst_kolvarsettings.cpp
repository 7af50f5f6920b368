// The settings dialog: code tables written on OK and given up otherwise, and the purge.
#include "DataModuleFixture.h"
#include "TestMain.h"

#include "admin/KolvarSettings.h"
#include "admin/KolvarSpis.h"
#include "widgets/DBComboBox.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

using widgets::MsgResult;
using widgets::ScriptedDialogService;

namespace {

// Purge cut-offs count back from this day. For example, five years back gives 2019-06-15.
const QDateTime Noon(QDate(2024, 6, 15), QTime(12, 0));

// Five records are given issue days around the cut-offs. A-190001- is one day before five years
// back, A-190002- is exactly on it, B-240001- is the day before Noon in office 2, A-240002- is
// Noon's own day, and A-240003- has none. Each record gets one attachment row and one log row, so
// the three tables should always list the same identities.
struct Settings {
    explicit Settings(const QString &engine = QStringLiteral("SQLite"))
    {
        f.setEngine(engine);
        QString sql;
        const struct {
            const char *id;
            const char *issued;
        } records[] = {{"A-190001-", "2019-06-14"}, {"A-190002-", "2019-06-15"}, {"B-240001-", "2024-06-14"},
                       {"A-240002-", "2024-06-15"}, {"A-240003-", nullptr}};
        int n = 0;
        for (const auto &r : records) {
            const QString id = QLatin1String(r.id);
            // The office comes from the first letter, A for 1 and otherwise 2. c_posty simply
            // counts 1 to 5, and the day literal is written the way the chosen engine expects.
            sql += QStringLiteral("INSERT INTO Kolvar (c_podatelne, c_posty, id_posty, d_vystav) VALUES (%1, %2, '%3', %4);\n")
                       .arg(id.startsWith(QLatin1Char('A')) ? 1 : 2)
                       .arg(++n)
                       .arg(id, r.issued ? f.sqlDay(QLatin1String(r.issued)) : QStringLiteral("NULL"));
            sql += QStringLiteral("INSERT INTO KolvarPrilohy (id_posty, nazov) VALUES ('%1', 'list.pdf');\n").arg(id);
            sql += QStringLiteral("INSERT INTO KolvarZmeny (id_posty, kto_zapis, akcia) VALUES ('%1', 'novak', 0);\n").arg(id);
        }
        f.createDatabase(sql);
        // The clock and office are set before the settings form is built on the data module.
        dm = &f.create();
        dm->Now = [] { return Noon; };
        dm->SetPodatelna(1);
        form = std::make_unique<TKolvarSettingsForm>(*dm);
    }

    QStringList ids(const char *table)
    {
        db::Query q(&dm->DBR);
        // Sorted by identity, so the results compare directly with All and with the expected
        // lists.
        q.setSQLText(QStringLiteral("select id_posty from %1 order by id_posty").arg(QLatin1String(table)));
        q.Open();
        QStringList out;
        for (q.First(); !q.Eof(); q.Next())
            out << q.Fields(0).AsString();
        return out;
    }

    // Clicks the purge button, with Shift held or not, in the shown dialog, then closes it.
    void purge(bool shift)
    {
        // The purge runs during the button click, before Cancel closes the dialog. So Cancel does
        // not undo it, as the Yes rows of purge show.
        f.dialogs.queueModal([shift](QDialog *dlg) -> int {
            auto *button = dlg->findChild<QPushButton *>(QStringLiteral("btnZmazatstare"));
            QTest::mouseClick(button, Qt::LeftButton, shift ? Qt::ShiftModifier : Qt::NoModifier);
            dlg->findChild<QPushButton *>(QStringLiteral("btnCancel"))->click();
            return QDialog::Rejected;
        });
        // Goes through the dialog service so the queued script drives the modal dialog.
        widgets::DialogService::instance().runModal(form.get());
    }

    DataModuleFixture f;
    TDMR *dm = nullptr;
    std::unique_ptr<TKolvarSettingsForm> form;
};

// All five identities, in the order ids() returns them.
const QStringList All{QStringLiteral("A-190001-"), QStringLiteral("A-190002-"), QStringLiteral("A-240002-"),
                      QStringLiteral("A-240003-"), QStringLiteral("B-240001-")};

}  // namespace

class TestKolvarSettings : public QObject {
    Q_OBJECT

private slots:
    void cutoff_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<int>("years");
        QTest::addColumn<QDate>("before");
        QTest::newRow("five years") << QDate(2024, 6, 15) << 5 << QDate(2019, 6, 15);
        // One year back from 29 February falls on 28 February, because 2023 has no leap day.
        QTest::newRow("29 February") << QDate(2024, 2, 29) << 1 << QDate(2023, 2, 28);
        // Zero years puts the cut-off on today itself.
        QTest::newRow("none") << QDate(2024, 6, 15) << 0 << QDate(2024, 6, 15);
    }
    void cutoff()
    {
        QFETCH(QDate, today);
        QFETCH(int, years);
        QFETCH(QDate, before);
        QCOMPARE(TKolvarSettingsForm::purgeCutoff(today, years), before);
    }

    // Records issued before the cut-off go, of every office, with their attachment and log rows.
    void purge_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<bool>("shift");
        QTest::addColumn<QString>("years");  // the input box's answer; "-" cancels it
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QStringList>("left");
        for (const QString &engine : testEngines()) {
            const QByteArray e = engine.toLatin1();
            // With five years, only A-190001- goes. A-190002-, issued exactly on 2019-06-15,
            // stays, so the cut-off is exclusive.
            QTest::newRow(e + ": five years, Yes") << engine << false << "" << true << "Zmazať záznamy staršie ako 5 rokov?"
                                                   << QStringList{All.at(1), All.at(2), All.at(3), All.at(4)};
            // With 0 years, everything issued before 2024-06-15 goes, including B-240001- of
            // office 2. A-240002- (issued today) and A-240003- (no day) stay.
            QTest::newRow(e + ": Shift and 0, Yes") << engine << true << "0" << true << "Zmazať záznamy staršie ako 0 rokov?"
                                                    << QStringList{All.at(2), All.at(3)};
        }
        QTest::newRow("five years, No") << "SQLite" << false << "" << false << "Zmazať záznamy staršie ako 5 rokov?" << All;
        QTest::newRow("Shift and not a number") << "SQLite" << true << "abc" << false << "" << All;
        QTest::newRow("Shift and a negative number") << "SQLite" << true << "-1" << false << "" << All;
        QTest::newRow("Shift and Cancel") << "SQLite" << true << "-" << false << "" << All;
    }
    void purge()
    {
        QFETCH(QString, engine);
        QFETCH(bool, shift);
        QFETCH(QString, years);
        QFETCH(bool, confirm);
        QFETCH(QString, question);
        QFETCH(QStringList, left);
        Settings s(engine);
        auto &dialogs = s.f.dialogs;
        // With Shift, the years are asked first, and "-" stands for cancelling that input. A valid
        // number then leads to the Yes/No question.
        if (shift)
            years == QLatin1String("-") ? dialogs.queueInputCancel() : dialogs.queueInput(years);
        if (!question.isEmpty())
            dialogs.queueMessage(confirm ? MsgResult::Yes : MsgResult::No);
        // Text and negative input are refused with an OK message, and the confirmation is never
        // asked.
        const bool refused = years == QLatin1String("abc") || years == QLatin1String("-1");
        if (refused)
            dialogs.queueMessage(MsgResult::Ok);
        s.purge(shift);
        KOLVAR_VERIFY_SCRIPT(dialogs);
        const auto messages = dialogs.calls(ScriptedDialogService::CallKind::Message);
        if (!question.isEmpty()) {
            QCOMPARE(messages.first().text, question);
            QCOMPARE(messages.first().title, QStringLiteral("Potvrď zmazanie"));
            QCOMPARE(messages.first().buttons, widgets::MsgButtons::YesNo);
        }
        if (shift) {
            const auto input = dialogs.calls(ScriptedDialogService::CallKind::Input).first();
            QCOMPARE(input.text, QStringLiteral("Zmazať záznamy staršie ako (roky)"));
            // The input box is pre-filled with the default of 5 years.
            QCOMPARE(input.value, QStringLiteral("5"));
        }
        if (refused)
            QCOMPARE(messages.last().text, QStringLiteral("\"%1\" nie je platné celé číslo").arg(years));
        // All three tables must hold the same identities, so a purge removes a record's
        // attachments and log with it.
        QCOMPARE(s.ids("Kolvar"), left);
        QCOMPARE(s.ids("KolvarPrilohy"), left);
        QCOMPARE(s.ids("KolvarZmeny"), left);
    }

    // The three deletions are one write: a refused one leaves no orphaned or missing rows.
    void failedPurgeDeletesNothing()
    {
        Settings s;
        // The trigger makes any delete from KolvarZmeny fail. The Kolvar and KolvarPrilohy deletes
        // would succeed on their own.
        s.dm->DBR.execute(QStringLiteral("CREATE TRIGGER nie BEFORE DELETE ON KolvarZmeny BEGIN SELECT RAISE(ABORT, 'mazanie zakázané'); END"));
        s.dm->Unlock();
        // Yes answers the confirmation, and OK closes the error message that reports the failure.
        s.f.dialogs.queueMessage(MsgResult::Yes);
        s.f.dialogs.queueMessage(MsgResult::Ok);
        s.purge(false);
        KOLVAR_VERIFY_SCRIPT(s.f.dialogs);
        // The database's error text reaches the user.
        QVERIFY(s.f.dialogs.calls().last().text.contains(QStringLiteral("mazanie zakázané")));
        // Every table still has all five records, so the deletes that did succeed were undone with
        // the failed one.
        QCOMPARE(s.ids("Kolvar"), All);
        QCOMPARE(s.ids("KolvarPrilohy"), All);
        QCOMPARE(s.ids("KolvarZmeny"), All);
    }

    // A mark's retention and an action's name are written on OK only; the dossier dialog then
    // reads its marks again and shows the new retention.
    void codeTablesOnOkOnly_data()
    {
        QTest::addColumn<bool>("ok");
        QTest::newRow("OK") << true;
        QTest::newRow("Storno") << false;
    }
    void codeTablesOnOkOnly()
    {
        QFETCH(bool, ok);
        Settings s;
        // The dossier dialog is built and filled before the settings change, so the test shows it
        // reads the marks again rather than keeping its old list.
        TRSpisForm spis(*s.dm);
        // The dossier dialog has filled its marks before.
        spis.FillMarks(QString());
        // Edits go straight into the data module's shared code-table queries. Mark A1-05's
        // retention changes from 5 to 7, and action 2 gets a new name.
        s.f.dialogs.queueModal([&](QDialog *dlg) -> int {
            db::Query &marks = s.dm->QRZnacky;
            marks.Locate(QStringLiteral("znacka"), {QStringLiteral("A1-05")});
            marks.Edit();
            marks.FieldByName(QStringLiteral("lehota")).setAsInteger(7);
            db::Query &actions = s.dm->QRAkcie;
            actions.Locate(QStringLiteral("akcia"), {2});
            actions.Edit();
            actions.FieldByName(QStringLiteral("nazov")).setAsString(QStringLiteral("Pridelenie útvaru"));
            dlg->findChild<QPushButton *>(QString::fromLatin1(ok ? "btnOK" : "btnCancel"))->click();
            return ok ? QDialog::Accepted : QDialog::Rejected;
        });
        QCOMPARE(widgets::DialogService::instance().runModal(s.form.get()), ok ? int(QDialog::Accepted) : int(QDialog::Rejected));
        KOLVAR_VERIFY_SCRIPT(s.f.dialogs);
        db::Query q(&s.dm->DBR);
        q.setSQLText(QStringLiteral("select (select lehota from RZnacky where znacka='A1-05'), (select nazov from RAkcie where akcia=2)"));
        q.Open();
        QCOMPARE(q.Fields(0).AsInteger(), ok ? 7 : 5);
        QCOMPARE(q.Fields(1).AsString(), ok ? QStringLiteral("Pridelenie útvaru") : QStringLiteral("Pridelenie"));
        // Neither query is left with pending edits. OK applied them, and Storno dropped them.
        QVERIFY(!s.dm->QRZnacky.UpdatesPending());
        QVERIFY(!s.dm->QRAkcie.UpdatesPending());

        // The dossier dialog: the list is read again (every mark was listed in the settings).
        s.dm->QRSpisy.ParamByName(QStringLiteral("c_podatelne")).setAsInteger(1);
        s.dm->QRSpisy.ParamByName(QStringLiteral("kto_zapis")).setAsString(QStringLiteral("novak"));
        s.dm->QRSpisy.Open();
        s.dm->QRSpisy.Append();
        s.dm->QRSpisy.FieldByName(QStringLiteral("c_podatelne")).setAsInteger(1);
        s.dm->QRSpisy.FieldByName(QStringLiteral("id_spisu")).setAsString(QStringLiteral("A-240002-"));
        QStringList items;
        QString description;
        s.f.dialogs.queueModal([&](QDialog *dlg) -> int {
            items = dlg->findChild<widgets::DBComboBox *>(QStringLiteral("DBcbZNACKA"))->items();
            s.dm->QRSpisy.FieldByName(QStringLiteral("znacka")).setAsString(QStringLiteral("A1-05"));
            // Calling the exit handler is what refreshes the mark's description label after the
            // field is set.
            spis.DBcbZNACKAExit();
            description = dlg->findChild<QLabel *>(QStringLiteral("lZnackaPopis"))->text();
            dlg->findChild<QPushButton *>(QStringLiteral("BtnNezapis"))->click();
            return QDialog::Rejected;
        });
        spis.EditSpis();
        QCOMPARE(items, QStringList({QStringLiteral("A1-01"), QStringLiteral("A1-05"), QStringLiteral("B1-01")}));
        // The description shows 7 years after OK and still 5 after Storno.
        QCOMPARE(description, QStringLiteral("Korešpondencia všeobecná (%1 rokov)").arg(ok ? 7 : 5));
    }
};

KOLVAR_TEST_MAIN(TestKolvarSettings)
#include "tst_kolvarsettings.moc"
