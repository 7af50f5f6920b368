// The dossier page of the main window and the dossier commands of both popups.
#include "MainWindowFixture.h"
#include "TestMain.h"

#include <QAction>
#include <QDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using widgets::MsgResult;
using Call = widgets::ScriptedDialogService::Call;

namespace {

const QDateTime Noon(QDate(2024, 3, 5), QTime(12, 0));

// Dossiers of office 1 (A) by two creators, open and closed, and one of office 2.
const QString Dossiers = QStringLiteral(
    "INSERT INTO RSpisy (c_podatelne, id_spisu, utvar, popis, d_vybav, kto_zapis, stav_spisu, d_vystav) "
    "VALUES (1, 'A-240100-', 'OE', 'Stavba', NULL, 'novak', 0, julianday('2024-03-01'));\n"
    "INSERT INTO RSpisy (c_podatelne, id_spisu, utvar, popis, d_vybav, kto_zapis, stav_spisu, d_vystav) "
    "VALUES (1, 'A-240200-', 'OS', 'Dotácia', julianday('2024-02-01'), 'kovacova', 0, julianday('2024-01-15'));\n"
    "INSERT INTO RSpisy (c_podatelne, id_spisu, utvar, popis, d_vybav, kto_zapis, stav_spisu, d_vystav) "
    "VALUES (1, 'A-240300-', 'OS', 'Cesty', NULL, 'kovacova', 0, julianday('2024-01-15'));\n"
    "INSERT INTO RSpisy (c_podatelne, id_spisu, utvar, popis, d_vybav, kto_zapis, stav_spisu, d_vystav) "
    "VALUES (2, 'B-240400-', 'OE', 'Iné', NULL, 'novak', 0, julianday('2024-03-01'));\n");

// The main window with both dialogs on the dossiers above, for novak.
MainWindowSetup setup()
{
    MainWindowSetup s;
    s.sql = Dossiers;
    s.detailForm = true;
    s.dossierForm = true;
    return s;
}

// Returns a reference to the named field of the shared QRSpisy dataset. Reading it gives the value
// on the current dossier row, and writing it changes that row, as newDossier does inside the
// dialog to replace the proposed number.
db::Field &dossierField(MainWindowFixture &w, const char *name)
{
    return w.dm->QRSpisy.FieldByName(QString::fromLatin1(name));
}
// Reads the id_spisu of the Kolvar row with this record id. The id is spliced into the SQL text,
// so it suits only ids the fixture generated. The tests read a null result as meaning the record
// is in no dossier.
QVariant storedDossier(MainWindowFixture &w, const QString &id)
{
    return w.scalar(QStringLiteral("select id_spisu from Kolvar where id_posty='%1'").arg(id));
}
// Walks QRSpisy from First to Eof, collecting each id in dataset order. Callers that cannot rely
// on that order sort the list themselves.
QStringList listedDossiers(MainWindowFixture &w)
{
    QStringList ids;
    for (w.dm->QRSpisy.First(); !w.dm->QRSpisy.Eof(); w.dm->QRSpisy.Next())
        ids << dossierField(w, "id_spisu").AsString();
    // Moves the cursor back to the first row. Later steps then act on the first listed dossier
    // instead of on a cursor left past the end.
    w.dm->QRSpisy.First();
    return ids;
}
// Locate makes the matching dossier the current row. It returns false when a filter has left that
// id out of QRSpisy, so a QVERIFY on it fails before any command runs on the wrong dossier.
bool selectDossier(MainWindowFixture &w, const QString &id)
{
    return w.dm->QRSpisy.Locate(QStringLiteral("id_spisu"), {id});
}

}  // namespace

// Each slot builds its own MainWindowFixture from setup(). No dataset, dialog script or selection
// carries over between slots; only m_saneConfig is shared.
class TestKolvar1Dossiers : public QObject {
    Q_OBJECT

private slots:
    // Runs once before every other slot. The temporary directory must have been created, and its
    // path is handed to withoutScannerBackends before any window exists.
    void initTestCase()
    {
        QVERIFY(m_saneConfig.isValid());
        withoutScannerBackends(m_saneConfig.path());
    }

    // What the dialog is offered, what is stored, and what happens to the record.
    void newDossier_data()
    {
        QTest::addColumn<bool>("fromJournal");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("recordDossier");
        QTest::addColumn<QString>("proposed");     // empty: the record's own identity
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("finalId");      // typed in the dialog; empty: kept
        QTest::addColumn<bool>("recordFiled");
        // One empty QString serves for a record with no dossier and for the columns where empty
        // means the default value.
        const QString none;
        QTest::newRow("Nový, incoming: addressee") << false << "D" << none << none << "Ekonomický odbor" << none << false;
        QTest::newRow("Nový, outgoing: sender") << false << "O" << none << none << "Ján Kováč" << none << false;
        // The number is changed to A-SPIS-9 in the dialog, so the dossier is stored under it.
        // Since the command came from the dossier popup, the record itself stays outside any
        // dossier.
        QTest::newRow("Nový, internal, changed number") << false << "I" << none << none << "Ján Kováč" << "A-SPIS-9" << false;
        QTest::newRow("Založiť nový, incoming") << true << "D" << none << none << "Ekonomický odbor" << none << true;
        QTest::newRow("Založiť nový, outgoing") << true << "O" << none << none << "Ján Kováč" << none << true;
        // The record already lies in A-230777-, so that number is proposed instead of the record's
        // id. The dialog turns it into A-240777-, and because the journal command files the
        // record, the record ends up in A-240777-.
        QTest::newRow("Založiť nový in a dossier: its number, then the final one")
            << true << "I" << "A-230777-" << "A-230777-" << "Ján Kováč" << "A-240777-" << true;
    }
    void newDossier()
    {
        QFETCH(bool, fromJournal);
        QFETCH(QString, kind);
        QFETCH(QString, recordDossier);
        QFETCH(QString, proposed);
        QFETCH(QString, unit);
        QFETCH(QString, finalId);
        QFETCH(bool, recordFiled);
        MainWindowFixture w(setup());
        // Adds one record of the given kind with "Ján Kováč" and the optional dossier number, and
        // returns its generated id, which is the default dossier proposal.
        const QString id = w.addRecord({kind, 0, QString(), QStringLiteral("Ján Kováč"), recordDossier});
        // Worked example: in the first row proposed is empty, so expectedProposal is the new
        // record id, and finalId is empty, so stored equals it too. In the last row
        // expectedProposal is A-230777- and stored is A-240777-.
        const QString expectedProposal = proposed.isEmpty() ? id : proposed;
        const QString stored = finalId.isEmpty() ? expectedProposal : finalId;
        QString offeredId, offeredUnit;
        int offeredOffice = -1;
        // The callback runs in place of the modal dialog. It first captures what the dialog was
        // offered, read through QRSpisy, before changing anything. It optionally overwrites the
        // number, then clicks BtnZapis so the dialog saves through its own button, and reports
        // Accepted.
        w.f.dialogs.queueModal([&](QDialog *dialog) {
            offeredId = dossierField(w, "id_spisu").AsString();
            offeredUnit = dossierField(w, "utvar").AsString();
            offeredOffice = dossierField(w, "c_podatelne").AsInteger();
            if (!finalId.isEmpty())
                dossierField(w, "id_spisu").setAsString(finalId);
            dialog->findChild<QPushButton *>(QStringLiteral("BtnZapis"))->click();
            return int(QDialog::Accepted);
        });
        // popDennikSpisNovy is the journal popup's command and popSpisyNovy the dossier popup's.
        // The data rows show that only the journal one files the record into the new dossier.
        if (fromJournal)
            w.find<QAction>(QStringLiteral("popDennikSpisNovy"))->trigger();
        else
            w.find<QAction>(QStringLiteral("popSpisyNovy"))->trigger();
        KOLVAR_VERIFY_SCRIPT(w.f.dialogs);
        QCOMPARE(offeredId, expectedProposal);
        QCOMPARE(offeredUnit, unit);
        QCOMPARE(offeredOffice, 1);
        // Reading utvar back from RSpisy under the final number proves that the save reached the
        // table with the id typed in the dialog, not with the proposal.
        QCOMPARE(w.scalar(QStringLiteral("select utvar from RSpisy where id_spisu='%1'").arg(stored)).toString(), unit);
        // When the record is not filed and had no dossier, the null id turns into an empty string
        // through toString, which equals the empty recordDossier.
        QCOMPARE(storedDossier(w, id).toString(), recordFiled ? stored : recordDossier);
        // The journal still stands on the record.
        QCOMPARE(w.field("id_posty").AsString(), id);
    }

    // With an empty journal there is no record to number the dossier after. The command shows
    // exactly one explanatory message, opens no modal dialog, and leaves the four seeded rows
    // untouched.
    void newDossierWithoutRecordOnlyExplains()
    {
        MainWindowFixture w(setup());
        QVERIFY(w.journal().IsEmpty());
        w.find<QAction>(QStringLiteral("popSpisyNovy"))->trigger();
        QCOMPARE(w.f.dialogs.texts(), QStringList{QStringLiteral("Spis je možné založiť len k už existujúcemu registratúrnemu záznamu!\r\n"
                                                          "(číslo spisu je číslo prvého registratúrneho záznamu v spise)")});
        QCOMPARE(w.f.dialogs.calls(widgets::ScriptedDialogService::CallKind::Modal).size(), 0);
        QCOMPARE(w.scalar(QStringLiteral("select count(*) from RSpisy")).toInt(), 4);
    }

    void existingRecord_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("exists");
        // typed is ignored in this row. The id comes from a record created while the other office
        // was chosen.
        QTest::newRow("existing record of another office") << "" << true;
        QTest::newRow("missing number") << "A-249999-" << false;
        // The apostrophe must reach the lookup as plain text. It is reported as a missing number,
        // and the message quotes it unchanged.
        QTest::newRow("apostrophe stays a text") << "A' OR '1'='1" << false;
    }
    void existingRecord()
    {
        QFETCH(QString, typed);
        QFETCH(bool, exists);
        MainWindowFixture w(setup());
        // Switching office before and after addRecord leaves the record in an office other than
        // the current one. The test expects it to be found and filed all the same.
        w.chooseOffice(1);
        const QString other = w.addRecord({QStringLiteral("D")});
        w.chooseOffice(0);
        const QString id = exists ? other : typed;
        // A-240100- is the target dossier into which the typed record is to be put.
        QVERIFY(selectDossier(w, QStringLiteral("A-240100-")));
        w.showPage(QStringLiteral("tabRSpisy"));
        // One input answer is queued, plus an Ok for the "does not exist" message only when the
        // lookup is meant to fail. The dialog script must match exactly.
        w.f.dialogs.queueInput(id);
        if (!exists)
            w.f.dialogs.queueMessage(MsgResult::Ok);
        w.find<QAction>(QStringLiteral("popSpisyVlozExist"))->trigger();
        KOLVAR_VERIFY_SCRIPT(w.f.dialogs);
        const auto inputs = w.f.dialogs.calls(widgets::ScriptedDialogService::CallKind::Input);
        QCOMPARE(inputs.size(), 1);
        QCOMPARE(inputs[0].title, QStringLiteral("Pridanie do spisu"));
        QCOMPARE(inputs[0].text, QStringLiteral("Vložiť existujúci záznam:"));
        QCOMPARE(w.find<QTabWidget>(QStringLiteral("pcKolvar"))->currentWidget(), w.find<QWidget>(QStringLiteral("tabRSpisy")));
        if (exists) {
            QVERIFY(w.f.dialogs.texts().isEmpty());
            // After filing, the journal shows just the one record that was put into the dossier.
            QCOMPARE(w.journal().RecordCount(), 1);
            QCOMPARE(storedDossier(w, other).toString(), QStringLiteral("A-240100-"));
        } else {
            QCOMPARE(w.f.dialogs.texts(), QStringList{QStringLiteral("Registratúrny záznam %1 neexistuje!").arg(typed)});
            // After a failed lookup the journal stays open but shows no rows, and the record
            // remains outside any dossier.
            QVERIFY(w.journal().Active());
            QVERIFY(w.journal().IsEmpty());
            QVERIFY(storedDossier(w, other).isNull());
        }
    }

    void journalPopupFilesAndTakesOut_data()
    {
        QTest::addColumn<QString>("recordDossier");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("after");   // empty: null
        QTest::newRow("without dossier: into the selected one") << "" << "&Vložiť do A-240300-" << "A-240300-";
        QTest::newRow("in a dossier: out of it") << "A-220001-" << "&Vybrať z A-220001-" << "";
    }
    void journalPopupFilesAndTakesOut()
    {
        QFETCH(QString, recordDossier);
        QFETCH(QString, caption);
        QFETCH(QString, after);
        MainWindowFixture w(setup());
        // Before the popup has ever been prepared, the caption carries no dossier number.
        QCOMPARE(w.find<QAction>(QStringLiteral("popDennikSpisVlozit"))->text(), QStringLiteral("&Vložiť do ..."));
        w.showPage(QStringLiteral("tabKolvar"));
        const QString id = w.addRecord({QStringLiteral("D"), 0, QString(), QStringLiteral("Ján Kováč"), recordDossier});
        // A-240300- has another creator than the default user, so it is listed and can be selected
        // only after the Všetky filter is applied.
        w.find<QRadioButton>(QStringLiteral("filterSpisyVsetky"))->setChecked(true);
        w.find<QPushButton>(QStringLiteral("btnSpisyFiltruj"))->click();
        QVERIFY(selectDossier(w, QStringLiteral("A-240300-")));
        // Emitting aboutToShow runs the caption update without actually opening the menu.
        emit w.find<QMenu>(QStringLiteral("popupKolvar"))->aboutToShow();
        // A record without a dossier is offered filing into the selected dossier. A record already
        // in one is offered removal from its own dossier, here A-220001-, whatever is selected.
        QCOMPARE(w.find<QAction>(QStringLiteral("popDennikSpisVlozit"))->text(), caption);
        w.find<QAction>(QStringLiteral("popDennikSpisVlozit"))->trigger();
        const QVariant stored = storedDossier(w, id);
        if (after.isEmpty())
            QVERIFY(stored.isNull());
        else
            QCOMPARE(stored.toString(), after);
        // Opened again, the popup offers the other way.
        emit w.find<QMenu>(QStringLiteral("popupKolvar"))->aboutToShow();
        // Both paths flip the offer. A record just filed into A-240300- is offered removal from
        // it, and a record just taken out is offered filing into the still-selected A-240300-.
        QCOMPARE(w.find<QAction>(QStringLiteral("popDennikSpisVlozit"))->text(),
                 after.isEmpty() ? QStringLiteral("&Vložiť do A-240300-") : QStringLiteral("&Vybrať z A-240300-"));
    }

    void dossierFilter_data()
    {
        QTest::addColumn<bool>("all");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("listed");
        // listed holds the expected ids sorted and space-separated. B-240400- belongs to office 2
        // and never appears. A-240200- is the only seeded row with d_vybav set and appears only
        // under Všetky.
        QTest::newRow("Všetky: every creator, open and closed") << true << "" << "" << "A-240100- A-240200- A-240300-";
        QTest::newRow("open ones of every creator") << false << "" << "" << "A-240100- A-240300-";
        // The lower-case "os" is shown in capitals and matches OS from the start of utvar, which
        // selects the two OS dossiers.
        QTest::newRow("department from its beginning, typed in capitals") << true << "os" << "" << "A-240200- A-240300-";
        QTest::newRow("apostrophe matched literally") << true << "O'" << "" << "";
        // Of the office 1 dossiers, only A-240100- has a d_vystav on or after the typed day.
        QTest::newRow("created from a day on") << true << "" << "01.03.2024" << "A-240100-";
    }
    void dossierFilter()
    {
        QFETCH(bool, all);
        QFETCH(QString, unit);
        QFETCH(QString, from);
        QFETCH(QString, listed);
        MainWindowFixture w(setup());
        // At the start the list holds the user's own open dossiers.
        QCOMPARE(listedDossiers(w).join(QLatin1Char(' ')), QStringLiteral("A-240100-"));
        w.showPage(QStringLiteral("tabRSpisy"));
        // The form must be shown and exposed for the isVisible and focusWidget checks below to
        // hold.
        w.form->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
        w.find<QPushButton>(QStringLiteral("btnSpisyFilter"))->click();
        QVERIFY(w.find<QGroupBox>(QStringLiteral("gbSpisyFilter"))->isVisible());
        // Opening the filter box moves the focus to the first creation-date field.
        QCOMPARE(QApplication::focusWidget(), w.find<QLineEdit>(QStringLiteral("filterSpisyD_VYSTAV1")));
        (all ? w.find<QRadioButton>(QStringLiteral("filterSpisyVsetky")) : w.find<QRadioButton>(QStringLiteral("filterSpisyOtvorene")))->setChecked(true);
        w.find<QLineEdit>(QStringLiteral("filterSpisyUTVAR"))->setFocus();
        // The keys go through the line edit, and the test expects them to come out in upper case
        // whatever case was typed.
        QTest::keyClicks(w.find<QLineEdit>(QStringLiteral("filterSpisyUTVAR")), unit);
        QCOMPARE(w.find<QLineEdit>(QStringLiteral("filterSpisyUTVAR"))->text(), unit.toUpper());
        if (!from.isEmpty())
            w.find<QLineEdit>(QStringLiteral("filterSpisyD_VYSTAV1"))->setText(from);
        // The description field is cleared so that only the criteria of the current row decide the
        // result.
        w.find<QLineEdit>(QStringLiteral("filterSpisyPOPIS"))->setText(QString());
        w.find<QPushButton>(QStringLiteral("btnSpisyFiltruj"))->click();
        KOLVAR_VERIFY_SCRIPT(w.f.dialogs);
        QStringList ids = listedDossiers(w);
        ids.sort();
        QCOMPARE(ids.join(QLatin1Char(' ')), listed);
        // After filtering, the box closes and the unit text is cleared, while the chosen radio
        // button stays as it was set.
        QVERIFY(!w.find<QGroupBox>(QStringLiteral("gbSpisyFilter"))->isVisible());
        QVERIFY(w.find<QLineEdit>(QStringLiteral("filterSpisyUTVAR"))->text().isEmpty());
        QCOMPARE(w.find<QRadioButton>(QStringLiteral("filterSpisyVsetky"))->isChecked(), all);
        // The dates stay for the next filter.
        QCOMPARE(w.find<QLineEdit>(QStringLiteral("filterSpisyD_VYSTAV1"))->displayText(), from.isEmpty() ? QStringLiteral("__.__.20__") : from);
        w.form->hide();
    }

    void deleteAsks_data()
    {
        QTest::addColumn<bool>("fromToolbar");
        QTest::addColumn<MsgResult>("answer");
        QTest::newRow("popup, yes") << false << MsgResult::Yes;
        QTest::newRow("popup, no") << false << MsgResult::No;
        QTest::newRow("toolbar on the dossier page, yes") << true << MsgResult::Yes;
    }
    void deleteAsks()
    {
        QFETCH(bool, fromToolbar);
        QFETCH(MsgResult, answer);
        MainWindowFixture w(setup());
        w.showPage(QStringLiteral("tabRSpisy"));
        w.f.dialogs.queueMessage(answer);
        (fromToolbar ? w.find<QAction>(QStringLiteral("tbZmaz")) : w.find<QAction>(QStringLiteral("popSpisyZmaz")))->trigger();
        KOLVAR_VERIFY_SCRIPT(w.f.dialogs);
        const auto asked = w.f.dialogs.calls(widgets::ScriptedDialogService::CallKind::Message);
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked[0].title, QStringLiteral("Potvrď zmazanie"));
        // The question names A-240100-, the first dossier of the default list, which is selected
        // without any explicit Locate.
        QCOMPARE(asked[0].text, QStringLiteral("Naozaj zmazať spis A-240100- ?"));
        QCOMPARE(asked[0].icon, widgets::MsgIcon::Question);
        QCOMPARE(w.scalar(QStringLiteral("select count(*) from RSpisy where id_spisu='A-240100-'")).toInt(),
                 answer == MsgResult::Yes ? 0 : 1);
        // Only the one dossier goes. The seeded four drop to 3 on Yes and stay at 4 on No.
        QCOMPARE(w.scalar(QStringLiteral("select count(*) from RSpisy")).toInt(), answer == MsgResult::Yes ? 3 : 4);
    }

    void dossierRecordsAndPopupStates()
    {
        MainWindowFixture w(setup());
        // One record is filed into A-240100- and a second one is not, so listing the dossier's
        // records must tell them apart.
        const QString filed = w.addRecord({QStringLiteral("D"), 0, QString(), QStringLiteral("Ján Kováč"), QStringLiteral("A-240100-")});
        w.addRecord({QStringLiteral("O")});
        w.showPage(QStringLiteral("tabRSpisy"));
        emit w.find<QMenu>(QStringLiteral("popupRSpisy"))->aboutToShow();
        for (QAction *a : {w.find<QAction>(QStringLiteral("popSpisyZaznamy")), w.find<QAction>(QStringLiteral("popSpisyOprav")), w.find<QAction>(QStringLiteral("popSpisyZmaz")), w.find<QMenu>(QStringLiteral("popSpisyVloz"))->menuAction()})
            QVERIFY2(a->isEnabled(), qPrintable(a->objectName()));
        // The command switches to the journal page and narrows it to the selected dossier's
        // records, which here is only the filed one.
        w.find<QAction>(QStringLiteral("popSpisyZaznamy"))->trigger();
        QCOMPARE(w.find<QTabWidget>(QStringLiteral("pcKolvar"))->currentWidget(), w.find<QWidget>(QStringLiteral("tabKolvar")));
        QCOMPARE(w.journal().RecordCount(), 1);
        QCOMPARE(w.field("id_posty").AsString(), filed);

        // A filter that finds nothing leaves no dossier to act on.
        w.find<QLineEdit>(QStringLiteral("filterSpisyID_SPISU"))->setText(QStringLiteral("X"));
        // The filter text X matches no dossier id, so QRSpisy becomes empty.
        w.find<QPushButton>(QStringLiteral("btnSpisyFiltruj"))->click();
        emit w.find<QMenu>(QStringLiteral("popupRSpisy"))->aboutToShow();
        for (QAction *a : {w.find<QAction>(QStringLiteral("popSpisyZaznamy")), w.find<QAction>(QStringLiteral("popSpisyOprav")), w.find<QAction>(QStringLiteral("popSpisyZmaz")), w.find<QMenu>(QStringLiteral("popSpisyVloz"))->menuAction()})
            QVERIFY2(!a->isEnabled(), qPrintable(a->objectName()));
        // Opening through the grid or the toolbar makes no dossier out of nothing.
        w.form->DBgSpisyDblClick();
        // A double click on the empty grid opens no dialog, and the table keeps its four rows.
        QVERIFY(w.f.dialogs.calls().isEmpty());
        QCOMPARE(w.scalar(QStringLiteral("select count(*) from RSpisy")).toInt(), 4);
    }

    void openingEditsTheSelectedDossier()
    {
        MainWindowFixture w(setup());
        w.showPage(QStringLiteral("tabRSpisy"));
        // The dialog opens on the selected dossier A-240100-. The callback changes only its
        // description before saving.
        w.f.dialogs.queueModal([&](QDialog *dialog) {
            dossierField(w, "popis").setAsString(QStringLiteral("Stavba domu"));
            dialog->findChild<QPushButton *>(QStringLiteral("BtnZapis"))->click();
            return int(QDialog::Accepted);
        });
        w.find<QAction>(QStringLiteral("tbOtvor"))->trigger();
        KOLVAR_VERIFY_SCRIPT(w.f.dialogs);
        QCOMPARE(w.scalar(QStringLiteral("select popis from RSpisy where id_spisu='A-240100-'")).toString(),
                 QStringLiteral("Stavba domu"));
        // The count staying at 4 shows that the save updated the existing row instead of inserting
        // a new one.
        QCOMPARE(w.scalar(QStringLiteral("select count(*) from RSpisy")).toInt(), 4);
    }

private:
    // A temporary directory that lives as long as the test object; QTemporaryDir removes it on
    // destruction by default.
    QTemporaryDir m_saneConfig;
};

KOLVAR_TEST_MAIN(TestKolvar1Dossiers)
#include "tst_kolvar1_dossiers.moc"
