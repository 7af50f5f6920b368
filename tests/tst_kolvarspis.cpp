// The dossier dialog: its checks, the mark list and the transfer of a dossier to a new number.
#include "DataModuleFixture.h"
#include "TestMain.h"

#include "admin/KolvarSpis.h"
#include "widgets/DBComboBox.h"
#include "widgets/DBDateEdit.h"
#include "widgets/DBEdit.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

using widgets::MsgResult;
using widgets::ScriptedDialogService;

namespace {

// Fixed clock for the data module: noon on 5 March 2024. The transfer-button cases below rely on
// it, so 2023 dates count as last year and 2024 dates as this year.
const QDateTime Noon2024(QDate(2024, 3, 5), QTime(12, 0));

// Office 1 with last year's open dossier A-230005- holding three records, another dossier
// with one record, and this year's record A-240002- to transfer to.
struct Dossiers {
    // Builds a fresh database per engine (SQLite unless a row names another) and creates the data
    // module. It pins the clock, selects office 1 and builds the dossier form over that module, so
    // every test starts from the same rows.
    explicit Dossiers(const QString &engine = QStringLiteral("SQLite"))
    {
        f.setEngine(engine);
        // %1 is filled by f.sqlDay so each engine gets its own date expression for 2023-06-01.
        // A-240002- is inserted without id_spisu, so its dossier reads back as an empty string,
        // the QString() at the end of RecordsBefore.
        f.createDatabase(QStringLiteral(
                             "INSERT INTO RSpisy (c_podatelne, id_spisu, znacka, popis, utvar, d_vystav, kto_zapis, stav_spisu) "
                             "VALUES (1, 'A-230005-', 'A1-05', 'Sťažnosť na hluk', 'Ekonomický odbor', %1, 'novak', 0);\n"
                             "INSERT INTO RSpisy (c_podatelne, id_spisu, d_vystav, kto_zapis, stav_spisu) "
                             "VALUES (1, 'A-230009-', %1, 'novak', 0);\n"
                             "INSERT INTO Kolvar (c_podatelne, c_posty, id_posty, id_spisu) VALUES (1, 230005, 'A-230005-', 'A-230005-');\n"
                             "INSERT INTO Kolvar (c_podatelne, c_posty, id_posty, id_spisu) VALUES (1, 230006, 'A-230006-', 'A-230005-');\n"
                             "INSERT INTO Kolvar (c_podatelne, c_posty, id_posty, id_spisu) VALUES (1, 230007, 'A-230007-', 'A-230005-');\n"
                             "INSERT INTO Kolvar (c_podatelne, c_posty, id_posty, id_spisu) VALUES (1, 230009, 'A-230009-', 'A-230009-');\n"
                             "INSERT INTO Kolvar (c_podatelne, c_posty, id_posty) VALUES (1, 240002, 'A-240002-');\n")
                             .arg(f.sqlDay(QStringLiteral("2023-06-01"))));
        // The fixture owns the data module; dm only points into it, and the form below keeps a
        // reference to it.
        dm = &f.create();
        dm->Now = [] { return Noon2024; };
        dm->SetPodatelna(1);
        form = std::make_unique<TRSpisForm>(*dm);
    }

    // Opens the dossier in QRSpisy for editing, as the dossier list does.
    void edit(const QString &id)
    {
        // Mirrors the dossier list: QRSpisy is closed, given its office and user parameters,
        // reopened, positioned on the dossier and put into edit state before EditSpis is called.
        db::Query &q = dm->QRSpisy;
        // Closing first makes the parameter values below take effect on the next Open instead of
        // the dataset staying on its old result.
        q.Close();
        q.ParamByName(QStringLiteral("c_podatelne")).setAsInteger(1);
        q.ParamByName(QStringLiteral("kto_zapis")).setAsString(QStringLiteral("novak"));
        q.Open();
        // A failed QVERIFY inside this helper returns only from the helper; the calling test keeps
        // running, and its later checks then fail.
        QVERIFY(q.Locate(QStringLiteral("id_spisu"), {id}));
        q.Edit();
    }

    // The global qualifier reaches the free function; an unqualified call would resolve to this
    // member again.
    QVariant scalar(const QString &sql) { return ::scalar(dm->DBR, sql); }
    // Dossier number of every record, in record order.
    QStringList recordDossiers()
    {
        // Reads through its own query on DBR, so QRSpisy's position and state are left untouched.
        // Ordering by c_posty gives 230005, 230006, 230007, 230009, 240002, the order
        // RecordsBefore is written in.
        db::Query q(&dm->DBR);
        q.setSQLText(QStringLiteral("select id_spisu from Kolvar order by c_posty"));
        q.Open();
        QStringList out;
        for (q.First(); !q.Eof(); q.Next())
            out << q.Fields(0).AsString();
        return out;
    }
    QStringList dossiers()
    {
        db::Query q(&dm->DBR);
        // Each dossier is returned as "number/old number". Before a transfer the old number is
        // empty ("A-230005-/"); after one it is, for example, "A-240002-/A-230005-".
        q.setSQLText(QStringLiteral("select id_spisu, id_spisu_povodne from RSpisy order by id_spisu"));
        q.Open();
        QStringList out;
        for (q.First(); !q.Eof(); q.Next())
            out << q.Fields(0).AsString() + QLatin1Char('/') + q.Fields(1).AsString();
        return out;
    }

    template <typename T>
    static T *child(QDialog *d, const char *name)
    {
        // qFatal stops the whole test binary instead of returning null, so every caller can use
        // the widget without a check.
        T *w = d->findChild<T *>(QString::fromLatin1(name));
        if (!w)
            qFatal("no %s in the dialog", name);
        return w;
    }
    static void click(QDialog *d, const char *name) { child<QPushButton>(d, name)->click(); }

    // Declared before form, so the fixture and its data module are destroyed after the form that
    // refers to them.
    DataModuleFixture f;
    TDMR *dm = nullptr;
    std::unique_ptr<TRSpisForm> form;
};

// Dossier of each record in c_posty order as seeded: three in A-230005-, one in A-230009-, and
// none for A-240002-.
const QStringList RecordsBefore{QStringLiteral("A-230005-"), QStringLiteral("A-230005-"), QStringLiteral("A-230005-"),
                                QStringLiteral("A-230009-"), QString()};
const QStringList DossiersBefore{QStringLiteral("A-230005-/"), QStringLiteral("A-230009-/")};

}  // namespace

class TestKolvarSpis : public QObject {
    Q_OBJECT

private slots:
    // Three rows per engine: confirm a transfer to an existing record, cancel one, and confirm one
    // to a number no Kolvar record has. The last row expects a warning that is acknowledged with
    // Ok, after which the transfer still goes through.
    void transfer_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<bool>("warned");
        for (const QString &engine : testEngines()) {
            const QByteArray e = engine.toLatin1();
            QTest::newRow(e + ": to a record, OK") << engine << "A-240002-" << true << false;
            QTest::newRow(e + ": to a record, Cancel") << engine << "A-240002-" << false << false;
            QTest::newRow(e + ": to a number no record has, OK") << engine << "A-249999-" << true << true;
        }
    }
    void transfer()
    {
        QFETCH(QString, engine);
        QFETCH(QString, target);
        QFETCH(bool, confirm);
        QFETCH(bool, warned);
        Dossiers d(engine);
        d.edit(QStringLiteral("A-230005-"));
        auto &dialogs = d.f.dialogs;
        // The number is queued before the dialog runs because the scripted service answers the
        // input prompt that btnPrenes raises inside the modal callback; the warning answer is
        // queued after it for the same reason.
        dialogs.queueInput(target);
        if (warned)
            dialogs.queueMessage(MsgResult::Ok);
        QString shownId, shownOld;
        dialogs.queueModal([&](QDialog *dlg) -> int {
            Dossiers::click(dlg, "btnPrenes");
            // After btnPrenes the labels already show the new number and the old one, before
            // anything is saved.
            shownId = Dossiers::child<QLabel>(dlg, "DBtID_SPISU")->text();
            shownOld = Dossiers::child<QLabel>(dlg, "DBtID_SPISU_POVODNE")->text();
            Dossiers::click(dlg, confirm ? "BtnZapis" : "BtnNezapis");
            return confirm ? QDialog::Accepted : QDialog::Rejected;
        });
        // EditSpis reports whether the dialog saved, so it must equal confirm.
        QCOMPARE(d.form->EditSpis(), confirm);
        QCOMPARE(shownId, target);
        QCOMPARE(shownOld, QStringLiteral("A-230005-"));
        KOLVAR_VERIFY_SCRIPT(dialogs);
        const auto input = dialogs.calls(ScriptedDialogService::CallKind::Input).first();
        QCOMPARE(input.title, QStringLiteral("Prenos spisu"));
        QCOMPARE(input.text, QStringLiteral("Nové číslo spisu:"));
        if (warned)
            QCOMPARE(dialogs.calls(ScriptedDialogService::CallKind::Message).first().text,
                     QStringLiteral("Registratúrny záznam A-249999- neexistuje!"));

        if (confirm) {
            // Ordering by id_spisu puts A-230009- first because it sorts before both targets. The
            // transferred dossier keeps A-230005- as its old number.
            QCOMPARE(d.dossiers(), QStringList({QStringLiteral("A-230009-/"), target + QStringLiteral("/A-230005-")}));
            // All three records of the transferred dossier move to the target; the other dossier's
            // record and the record with no dossier keep their values.
            QCOMPARE(d.recordDossiers(), QStringList({target, target, target, QStringLiteral("A-230009-"), QString()}));
            // The description proves the dossier row was carried over rather than created empty
            // under the new number.
            QCOMPARE(d.scalar(QStringLiteral("select popis from RSpisy where id_spisu='%1'").arg(target)).toString(),
                     QStringLiteral("Sťažnosť na hluk"));
        } else {
            // Cancelling leaves both tables and the current QRSpisy row exactly as seeded.
            QCOMPARE(d.dossiers(), DossiersBefore);
            QCOMPARE(d.recordDossiers(), RecordsBefore);
            QCOMPARE(d.dm->QRSpisy.FieldByName(QStringLiteral("id_spisu")).AsString(), QStringLiteral("A-230005-"));
        }
        // Whether saved or cancelled, QRSpisy ends with no cached updates and back in Browse
        // state.
        QVERIFY(!d.dm->QRSpisy.UpdatesPending());
        QCOMPARE(d.dm->QRSpisy.State(), db::DatasetState::Browse);
    }

    // Neither the dossier nor its records change unless both can.
    void failedTransferChangesNothing_data()
    {
        // Two ways a transfer's save can fail: a trigger rejects the records' update, or the
        // target is the number of another dossier. Each row names the message box title and a text
        // the error must contain.
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("blockRecords");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        for (const QString &engine : testEngines()) {
            const QByteArray e = engine.toLatin1();
            QTest::newRow(e + ": records refuse the new number") << engine << "A-240002-" << true << "Kolvar" << "prečíslovanie zakázané";
            QTest::newRow(e + ": number of another dossier") << engine << "A-230009-" << false << "Duplicitný spis"
                                                              << "Spis s rovnakým číslom už existuje!";
        }
    }
    void failedTransferChangesNothing()
    {
        QFETCH(QString, engine);
        QFETCH(QString, target);
        QFETCH(bool, blockRecords);
        QFETCH(QString, title);
        QFETCH(QString, message);
        Dossiers d(engine);
        if (blockRecords) {
            // The server dialect raises the error with SIGNAL on any Kolvar update. The SQLite
            // form uses RAISE(ABORT) and fires only on updates of id_spisu; both carry the same
            // text, which the message check looks for.
            d.dm->DBR.execute(d.f.onServer()
                                  ? QStringLiteral("CREATE TRIGGER nie BEFORE UPDATE ON Kolvar FOR EACH ROW "
                                                   "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'prečíslovanie zakázané'")
                                  : QStringLiteral("CREATE TRIGGER nie BEFORE UPDATE OF id_spisu ON Kolvar "
                                                   "BEGIN SELECT RAISE(ABORT, 'prečíslovanie zakázané'); END"));
            // Called after DDL run directly on DBR, as markList does after its direct insert.
            d.dm->Unlock();
        }
        d.edit(QStringLiteral("A-230005-"));
        auto &dialogs = d.f.dialogs;
        dialogs.queueInput(target);
        // One Ok answers the error box that the failed save shows.
        dialogs.queueMessage(MsgResult::Ok);
        bool stayedOpen = false;
        QString shownId;
        dialogs.queueModal([&](QDialog *dlg) -> int {
            Dossiers::click(dlg, "btnPrenes");
            Dossiers::click(dlg, "BtnZapis");
            // Read right after BtnZapis: a failed save must leave the dialog open with the new
            // number still shown.
            stayedOpen = dlg->isVisible();
            shownId = Dossiers::child<QLabel>(dlg, "DBtID_SPISU")->text();
            Dossiers::click(dlg, "BtnNezapis");
            return QDialog::Rejected;
        });
        QVERIFY(!d.form->EditSpis());
        KOLVAR_VERIFY_SCRIPT(dialogs);
        // Nothing is lost: the dialog still shows the transfer for another try.
        QVERIFY(stayedOpen);
        QCOMPARE(shownId, target);
        // The last message is the error from the failed save; its title tells which step refused.
        const auto shown = dialogs.calls(ScriptedDialogService::CallKind::Message).last();
        QCOMPARE(shown.title, title);
        QVERIFY2(shown.text.contains(message), qPrintable(shown.text));
        // Both tables and the current dossier row keep their seeded values, so a failed save
        // applied neither the dossier rename nor the record update.
        QCOMPARE(d.dossiers(), DossiersBefore);
        QCOMPARE(d.recordDossiers(), RecordsBefore);
        QVERIFY(!d.dm->QRSpisy.UpdatesPending());
        QCOMPARE(d.dm->QRSpisy.FieldByName(QStringLiteral("id_spisu")).AsString(), QStringLiteral("A-230005-"));

        // The same dossier can be saved afterwards: nothing was left half done.
        d.edit(QStringLiteral("A-230005-"));
        // Changes an ordinary field and saves without a transfer, so this save must succeed on the
        // same dossier.
        d.dm->QRSpisy.FieldByName(QStringLiteral("sposob_vybav")).setAsString(QStringLiteral("ad acta"));
        dialogs.queueModal([&](QDialog *dlg) -> int {
            Dossiers::click(dlg, "BtnZapis");
            return QDialog::Accepted;
        });
        QVERIFY(d.form->EditSpis());
        QCOMPARE(d.scalar(QStringLiteral("select sposob_vybav from RSpisy where id_spisu='A-230005-'")).toString(), QStringLiteral("ad acta"));
        QCOMPARE(d.recordDossiers(), RecordsBefore);
    }

    // The transfer button is enabled only for an open dossier (no d_vybav) made before the current
    // year, or with no date. With the clock in 2024, 2023-12-31 enables it and 2024-01-01 does
    // not.
    void transferButton_data()
    {
        QTest::addColumn<QString>("made");
        QTest::addColumn<QString>("closed");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("open, made last year") << "2023-12-31" << "" << true;
        QTest::newRow("open, made this year") << "2024-01-01" << "" << false;
        QTest::newRow("closed, made last year") << "2023-06-01" << "2024-02-01" << false;
        QTest::newRow("open, no date") << "" << "" << true;
        QTest::newRow("closed, no date") << "" << "2024-02-01" << false;
    }
    void transferButton()
    {
        QFETCH(QString, made);
        QFETCH(QString, closed);
        QFETCH(bool, enabled);
        Dossiers d;
        d.edit(QStringLiteral("A-230005-"));
        db::Query &q = d.dm->QRSpisy;
        // Dates are stored at midnight, as the date edits store them.
        const auto date = [](const QString &iso) { return QVariant(QDateTime(QDate::fromString(iso, Qt::ISODate), QTime(0, 0))); };
        q.FieldByName(QStringLiteral("d_vystav")).setValue(made.isEmpty() ? QVariant() : date(made));
        q.FieldByName(QStringLiteral("d_vybav")).setValue(closed.isEmpty() ? QVariant() : date(closed));
        // Starts as the opposite of the expectation, so the comparison fails if the callback never
        // ran.
        bool shownEnabled = !enabled;
        d.f.dialogs.queueModal([&](QDialog *dlg) -> int {
            shownEnabled = Dossiers::child<QPushButton>(dlg, "btnPrenes")->isEnabled();
            Dossiers::click(dlg, "BtnNezapis");
            return QDialog::Rejected;
        });
        QVERIFY(!d.form->EditSpis());
        QCOMPARE(shownEnabled, enabled);
    }

    // Leaving the mark box: a known mark is described, anything not of the form A9-99 is
    // questioned, and the typed value is kept either way.
    void markCheck_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("questioned");
        QTest::addColumn<QString>("description");
        QTest::newRow("lower case of the right form") << "a1-23" << "A1-23" << false << "";
        QTest::newRow("no hyphen") << "A1234" << "A1234" << true << "";
        QTest::newRow("hyphen second") << "A-123" << "A-123" << true << "";
        QTest::newRow("empty") << "" << "" << true << "";
        QTest::newRow("known mark") << "A1-05" << "A1-05" << false << "Korešpondencia všeobecná (5 rokov)";
        QTest::newRow("mark of another record type") << "A2-10" << "A2-10" << false << "";
    }
    void markCheck()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QFETCH(bool, questioned);
        QFETCH(QString, description);
        Dossiers d;
        d.edit(QStringLiteral("A-230009-"));
        auto &dialogs = d.f.dialogs;
        if (questioned)
            dialogs.queueMessage(MsgResult::Ok);
        QString shownDescription;
        dialogs.queueModal([&](QDialog *dlg) -> int {
            // Leaving the box is what runs the check, and focus changes need an active window; if
            // it never activates, the run is stopped.
            dlg->activateWindow();
            if (!QTest::qWaitForWindowActive(dlg))
                qFatal("the dialog did not become active");
            auto *combo = Dossiers::child<widgets::DBComboBox>(dlg, "DBcbZNACKA");
            combo->setFocus();
            QTest::keyClicks(combo, typed);
            // Typing an empty string sends no key at all, so one Backspace gives the box a key
            // event before focus leaves it.
            if (typed.isEmpty())
                QTest::keyClick(combo, Qt::Key_Backspace);
            // Moving focus to the description edit is the "leaving" that triggers the check and
            // fills lZnackaPopis.
            Dossiers::child<widgets::DBEdit>(dlg, "DBePOPIS")->setFocus();
            shownDescription = Dossiers::child<QLabel>(dlg, "lZnackaPopis")->text();
            Dossiers::click(dlg, "BtnZapis");
            return QDialog::Accepted;
        });
        QVERIFY(d.form->EditSpis());
        KOLVAR_VERIFY_SCRIPT(dialogs);
        if (questioned)
            QCOMPARE(dialogs.calls(ScriptedDialogService::CallKind::Message).first().text,
                     QStringLiteral("Registratúrna značka musí mať formát A9-99 !"));
        QCOMPARE(shownDescription, description);
        QCOMPARE(d.scalar(QStringLiteral("select znacka from RSpisy where id_spisu='A-230009-'")).toString(), stored);
    }

    // The mark list is read again only when the marks query no longer shows the marks of no type.
    void markList_data()
    {
        // Each row says what is done to QRZnacky between two openings and whether the second
        // opening must show the newly added mark.
        QTest::addColumn<QString>("between");
        QTest::addColumn<bool>("reloaded");
        QTest::newRow("nothing changed") << "" << false;
        QTest::newRow("filter switched off") << "filter off" << true;
        QTest::newRow("another record type's filter") << "type D" << true;
        QTest::newRow("query closed") << "closed" << true;
    }
    void markList()
    {
        QFETCH(QString, between);
        QFETCH(bool, reloaded);
        Dossiers d;
        const auto openAndCancel = [&] {
            QStringList items;
            d.edit(QStringLiteral("A-230009-"));
            d.f.dialogs.queueModal([&](QDialog *dlg) -> int {
                items = Dossiers::child<widgets::DBComboBox>(dlg, "DBcbZNACKA")->items();
                Dossiers::click(dlg, "BtnNezapis");
                return QDialog::Rejected;
            });
            d.form->EditSpis();
            return items;
        };
        const QStringList first = openAndCancel();
        // Only marks of no type are listed; A2-10, which has a type, is absent.
        QCOMPARE(first, QStringList({QStringLiteral("A1-01"), QStringLiteral("A1-05"), QStringLiteral("B1-01")}));

        // A mark added meanwhile shows whether the list was read again.
        d.dm->DBR.execute(QStringLiteral("INSERT INTO RZnacky (typ1, znacka, popis, lehota) VALUES ('', 'C1-01', 'Nová', 3)"));
        d.dm->Unlock();
        db::Query &marks = d.dm->QRZnacky;
        // The filter is switched off around the reopen so the query is open but unfiltered when
        // the dialog next looks at it.
        if (between == QLatin1String("filter off")) {
            marks.setFiltered(false);
            marks.Close();
            marks.Open();
            marks.setFiltered(false);
        } else if (between == QLatin1String("type D")) {
            marks.Close();
            marks.setFilter(QStringLiteral("(typ1='' or typ1='D')"));
            marks.Open();
        } else if (between == QLatin1String("closed")) {
            marks.Close();
        }
        const QStringList second = openAndCancel();
        QCOMPARE(second, reloaded ? first + QStringList{QStringLiteral("C1-01")} : first);
        // Whatever was done in between, the second opening always leaves the query filtered to
        // marks of no type.
        QCOMPARE(marks.Filter(), QStringLiteral("(typ1='' or typ1='')"));
        QVERIFY(marks.Filtered());
    }

    void closingDate()
    {
        Dossiers d;
        d.edit(QStringLiteral("A-230009-"));
        QString blank, afterFirst, afterSecond;
        d.f.dialogs.queueModal([&](QDialog *dlg) -> int {
            // A click on the label fills the closing date with the current day.
            auto *label = Dossiers::child<QLabel>(dlg, "labelD_VYBAV");
            auto *edit = Dossiers::child<widgets::DBDateEdit>(dlg, "DBeD_VYBAV");
            blank = edit->displayText();
            QTest::mouseClick(label, Qt::LeftButton);
            afterFirst = edit->text();
            // The clock moves one day forward so a second click would show a different date if it
            // replaced the one already filled.
            d.dm->Now = [] { return Noon2024.addDays(1); };
            QTest::mouseClick(label, Qt::LeftButton);
            afterSecond = edit->text();
            Dossiers::click(dlg, "BtnZapis");
            return QDialog::Accepted;
        });
        QVERIFY(d.form->EditSpis());
        // An empty closing date shows where the date goes, as every date of the program does.
        QCOMPARE(blank, QStringLiteral("__.__.20__"));
        QCOMPARE(afterFirst, QStringLiteral("05.03.2024"));
        // The second click leaves an already filled date unchanged.
        QCOMPARE(afterSecond, afterFirst);
        QCOMPARE(d.dm->QRSpisy.FieldByName(QStringLiteral("d_vybav")).AsDateTime(), QDateTime(QDate(2024, 3, 5), QTime(0, 0)));
    }
};

KOLVAR_TEST_MAIN(TestKolvarSpis)
#include "tst_kolvarspis.moc"
