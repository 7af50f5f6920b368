// The dossier page of the main window and the dossier commands of both popups.
#include "DataModuleFixture.h"
#include "TestMain.h"

#include "admin/KolvarSpis.h"
#include "detail/KolvarD.h"
#include "journal/Kolvar1.h"
#include "ui_Kolvar1.h"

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

struct Window {
    Window()
    {
        f.createDatabase(Dossiers);
        f.writeIni(QStringLiteral("[Zaznamy]\nZmena=1\n"));
        dm = &f.create(QStringLiteral("novak"));
        dm->Now = [this] { return Noon; };
        form = std::make_unique<TKolvar1Form>(*dm);
        detail = std::make_unique<TKolvarDForm>(*dm, form.get());
        dossier = std::make_unique<TRSpisForm>(*dm, form.get());
        form->setDetailForm(detail.get());
        form->setDossierForm(dossier.get());
        form->setArguments({});
        form->FormShow();
    }
    Ui::TKolvar1Form &ui() { return form->form(); }
    db::Query &journal() { return dm->QKolvar; }
    db::Field &field(const char *name) { return dm->QKolvar.FieldByName(QString::fromLatin1(name)); }
    db::Field &dossierField(const char *name) { return dm->QRSpisy.FieldByName(QString::fromLatin1(name)); }

    QString addRecord(const QString &kind, const QString &idSpisu = QString())
    {
        journal().Append();
        field("typ_posty1").setAsString(kind);
        field("odosielatel").setAsString(QStringLiteral("Ján Kováč"));
        field("adresat").setAsString(QStringLiteral("Ekonomický odbor"));
        field("vec").setAsString(QStringLiteral("Žiadosť"));
        if (!idSpisu.isEmpty())
            field("id_spisu").setAsString(idSpisu);
        journal().Post();
        return field("id_posty").AsString();
    }
    QVariant scalar(const QString &sql)
    {
        db::Query q(&dm->DBR);
        q.setSQLText(sql);
        q.Open();
        return q.Fields(0).Value();
    }
    QVariant recordDossier(const QString &id)
    {
        return scalar(QStringLiteral("select id_spisu from Kolvar where id_posty='%1'").arg(id));
    }
    QStringList listedDossiers()
    {
        QStringList ids;
        for (dm->QRSpisy.First(); !dm->QRSpisy.Eof(); dm->QRSpisy.Next())
            ids << dossierField("id_spisu").AsString();
        dm->QRSpisy.First();
        return ids;
    }
    void chooseOffice(int item)
    {
        ui().cbRPodatelne->setCurrentIndex(item);
        form->cbRPodatelneChange();
    }
    void selectDossier(const QString &id)
    {
        QVERIFY(dm->QRSpisy.Locate(QStringLiteral("id_spisu"), {id}));
    }
    QStringList messages() const
    {
        QStringList texts;
        for (const Call &c : f.dialogs.calls(widgets::ScriptedDialogService::CallKind::Message))
            texts << c.text;
        return texts;
    }

    DataModuleFixture f;
    TDMR *dm = nullptr;
    std::unique_ptr<TKolvar1Form> form;
    std::unique_ptr<TKolvarDForm> detail;
    std::unique_ptr<TRSpisForm> dossier;
};

}  // namespace

class TestKolvar1Dossiers : public QObject {
    Q_OBJECT

private slots:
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
        const QString none;
        QTest::newRow("Nový, incoming: addressee") << false << "D" << none << none << "Ekonomický odbor" << none << false;
        QTest::newRow("Nový, outgoing: sender") << false << "O" << none << none << "Ján Kováč" << none << false;
        QTest::newRow("Nový, internal, changed number") << false << "I" << none << none << "Ján Kováč" << "A-SPIS-9" << false;
        QTest::newRow("Založiť nový, incoming") << true << "D" << none << none << "Ekonomický odbor" << none << true;
        QTest::newRow("Založiť nový, outgoing") << true << "O" << none << none << "Ján Kováč" << none << true;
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
        Window w;
        const QString id = w.addRecord(kind, recordDossier);
        const QString expectedProposal = proposed.isEmpty() ? id : proposed;
        const QString stored = finalId.isEmpty() ? expectedProposal : finalId;
        QString offeredId, offeredUnit;
        int offeredOffice = -1;
        w.f.dialogs.queueModal([&](QDialog *dialog) {
            offeredId = w.dossierField("id_spisu").AsString();
            offeredUnit = w.dossierField("utvar").AsString();
            offeredOffice = w.dossierField("c_podatelne").AsInteger();
            if (!finalId.isEmpty())
                w.dossierField("id_spisu").setAsString(finalId);
            dialog->findChild<QPushButton *>(QStringLiteral("BtnZapis"))->click();
            return int(QDialog::Accepted);
        });
        if (fromJournal)
            w.ui().popDennikSpisNovy->trigger();
        else
            w.ui().popSpisyNovy->trigger();
        QVERIFY2(w.f.dialogs.scriptProblems().isEmpty(), qPrintable(w.f.dialogs.scriptProblems()));
        QCOMPARE(offeredId, expectedProposal);
        QCOMPARE(offeredUnit, unit);
        QCOMPARE(offeredOffice, 1);
        QCOMPARE(w.scalar(QStringLiteral("select utvar from RSpisy where id_spisu='%1'").arg(stored)).toString(), unit);
        QCOMPARE(w.recordDossier(id).toString(), recordFiled ? stored : recordDossier);
        // The journal still stands on the record.
        QCOMPARE(w.field("id_posty").AsString(), id);
    }

    void newDossierWithoutRecordOnlyExplains()
    {
        Window w;
        QVERIFY(w.journal().IsEmpty());
        w.ui().popSpisyNovy->trigger();
        QCOMPARE(w.messages(), QStringList{QStringLiteral("Spis je možné založiť len k už existujúcemu registratúrnemu záznamu!\r\n"
                                                          "(číslo spisu je číslo prvého registratúrneho záznamu v spise)")});
        QCOMPARE(w.f.dialogs.calls(widgets::ScriptedDialogService::CallKind::Modal).size(), 0);
        QCOMPARE(w.scalar(QStringLiteral("select count(*) from RSpisy")).toInt(), 4);
    }

    void existingRecord_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("exists");
        QTest::newRow("existing record of another office") << "" << true;
        QTest::newRow("missing number") << "A-249999-" << false;
        QTest::newRow("apostrophe stays a text") << "A' OR '1'='1" << false;
    }
    void existingRecord()
    {
        QFETCH(QString, typed);
        QFETCH(bool, exists);
        Window w;
        w.chooseOffice(1);
        const QString other = w.addRecord(QStringLiteral("D"));
        w.chooseOffice(0);
        const QString id = exists ? other : typed;
        w.selectDossier(QStringLiteral("A-240100-"));
        w.ui().pcKolvar->setCurrentWidget(w.ui().tabRSpisy);
        w.f.dialogs.queueInput(id);
        if (!exists)
            w.f.dialogs.queueMessage(MsgResult::Ok);
        w.ui().popSpisyVlozExist->trigger();
        QVERIFY2(w.f.dialogs.scriptProblems().isEmpty(), qPrintable(w.f.dialogs.scriptProblems()));
        const auto inputs = w.f.dialogs.calls(widgets::ScriptedDialogService::CallKind::Input);
        QCOMPARE(inputs.size(), 1);
        QCOMPARE(inputs[0].title, QStringLiteral("Pridanie do spisu"));
        QCOMPARE(inputs[0].text, QStringLiteral("Vložiť existujúci záznam:"));
        QCOMPARE(w.ui().pcKolvar->currentWidget(), w.ui().tabRSpisy);
        if (exists) {
            QVERIFY(w.messages().isEmpty());
            QCOMPARE(w.journal().RecordCount(), 1);
            QCOMPARE(w.recordDossier(other).toString(), QStringLiteral("A-240100-"));
        } else {
            QCOMPARE(w.messages(), QStringList{QStringLiteral("Registratúrny záznam %1 neexistuje!").arg(typed)});
            QVERIFY(w.journal().Active());
            QVERIFY(w.journal().IsEmpty());
            QVERIFY(w.recordDossier(other).isNull());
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
        Window w;
        QCOMPARE(w.ui().popDennikSpisVlozit->text(), QStringLiteral("&Vložiť do ..."));
        w.ui().pcKolvar->setCurrentWidget(w.ui().tabKolvar);
        const QString id = w.addRecord(QStringLiteral("D"), recordDossier);
        w.ui().filterSpisyVsetky->setChecked(true);
        w.ui().btnSpisyFiltruj->click();
        w.selectDossier(QStringLiteral("A-240300-"));
        emit w.ui().popupKolvar->aboutToShow();
        QCOMPARE(w.ui().popDennikSpisVlozit->text(), caption);
        w.ui().popDennikSpisVlozit->trigger();
        const QVariant stored = w.recordDossier(id);
        if (after.isEmpty())
            QVERIFY(stored.isNull());
        else
            QCOMPARE(stored.toString(), after);
        // Opened again, the popup offers the other way.
        emit w.ui().popupKolvar->aboutToShow();
        QCOMPARE(w.ui().popDennikSpisVlozit->text(),
                 after.isEmpty() ? QStringLiteral("&Vložiť do A-240300-") : QStringLiteral("&Vybrať z A-240300-"));
    }

    void dossierFilter_data()
    {
        QTest::addColumn<bool>("all");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("listed");
        QTest::newRow("Všetky: every creator, open and closed") << true << "" << "" << "A-240100- A-240200- A-240300-";
        QTest::newRow("open ones of every creator") << false << "" << "" << "A-240100- A-240300-";
        QTest::newRow("department from its beginning, typed in capitals") << true << "os" << "" << "A-240200- A-240300-";
        QTest::newRow("apostrophe matched literally") << true << "O'" << "" << "";
        QTest::newRow("created from a day on") << true << "" << "01.03.2024" << "A-240100-";
    }
    void dossierFilter()
    {
        QFETCH(bool, all);
        QFETCH(QString, unit);
        QFETCH(QString, from);
        QFETCH(QString, listed);
        Window w;
        // At the start the list holds the user's own open dossiers.
        QCOMPARE(w.listedDossiers().join(QLatin1Char(' ')), QStringLiteral("A-240100-"));
        w.ui().pcKolvar->setCurrentWidget(w.ui().tabRSpisy);
        w.form->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
        w.ui().btnSpisyFilter->click();
        QVERIFY(w.ui().gbSpisyFilter->isVisible());
        QCOMPARE(QApplication::focusWidget(), w.ui().filterSpisyD_VYSTAV1);
        (all ? w.ui().filterSpisyVsetky : w.ui().filterSpisyOtvorene)->setChecked(true);
        w.ui().filterSpisyUTVAR->setFocus();
        QTest::keyClicks(w.ui().filterSpisyUTVAR, unit);
        QCOMPARE(w.ui().filterSpisyUTVAR->text(), unit.toUpper());
        if (!from.isEmpty())
            w.ui().filterSpisyD_VYSTAV1->setText(from);
        w.ui().filterSpisyPOPIS->setText(QString());
        w.ui().btnSpisyFiltruj->click();
        QVERIFY2(w.f.dialogs.scriptProblems().isEmpty(), qPrintable(w.f.dialogs.scriptProblems()));
        QStringList ids = w.listedDossiers();
        ids.sort();
        QCOMPARE(ids.join(QLatin1Char(' ')), listed);
        QVERIFY(!w.ui().gbSpisyFilter->isVisible());
        QVERIFY(w.ui().filterSpisyUTVAR->text().isEmpty());
        QCOMPARE(w.ui().filterSpisyVsetky->isChecked(), all);
        // The dates stay for the next filter.
        QCOMPARE(w.ui().filterSpisyD_VYSTAV1->displayText(), from.isEmpty() ? QStringLiteral("__.__.20__") : from);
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
        Window w;
        w.ui().pcKolvar->setCurrentWidget(w.ui().tabRSpisy);
        w.f.dialogs.queueMessage(answer);
        (fromToolbar ? w.ui().tbZmaz : w.ui().popSpisyZmaz)->trigger();
        QVERIFY2(w.f.dialogs.scriptProblems().isEmpty(), qPrintable(w.f.dialogs.scriptProblems()));
        const auto asked = w.f.dialogs.calls(widgets::ScriptedDialogService::CallKind::Message);
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked[0].title, QStringLiteral("Potvrď zmazanie"));
        QCOMPARE(asked[0].text, QStringLiteral("Naozaj zmazať spis A-240100- ?"));
        QCOMPARE(asked[0].icon, widgets::MsgIcon::Question);
        QCOMPARE(w.scalar(QStringLiteral("select count(*) from RSpisy where id_spisu='A-240100-'")).toInt(),
                 answer == MsgResult::Yes ? 0 : 1);
        QCOMPARE(w.scalar(QStringLiteral("select count(*) from RSpisy")).toInt(), answer == MsgResult::Yes ? 3 : 4);
    }

    void dossierRecordsAndPopupStates()
    {
        Window w;
        const QString filed = w.addRecord(QStringLiteral("D"), QStringLiteral("A-240100-"));
        w.addRecord(QStringLiteral("O"));
        w.ui().pcKolvar->setCurrentWidget(w.ui().tabRSpisy);
        emit w.ui().popupRSpisy->aboutToShow();
        for (QAction *a : {w.ui().popSpisyZaznamy, w.ui().popSpisyOprav, w.ui().popSpisyZmaz, w.ui().popSpisyVloz->menuAction()})
            QVERIFY2(a->isEnabled(), qPrintable(a->objectName()));
        w.ui().popSpisyZaznamy->trigger();
        QCOMPARE(w.ui().pcKolvar->currentWidget(), w.ui().tabKolvar);
        QCOMPARE(w.journal().RecordCount(), 1);
        QCOMPARE(w.field("id_posty").AsString(), filed);

        // A filter that finds nothing leaves no dossier to act on.
        w.ui().filterSpisyID_SPISU->setText(QStringLiteral("X"));
        w.ui().btnSpisyFiltruj->click();
        emit w.ui().popupRSpisy->aboutToShow();
        for (QAction *a : {w.ui().popSpisyZaznamy, w.ui().popSpisyOprav, w.ui().popSpisyZmaz, w.ui().popSpisyVloz->menuAction()})
            QVERIFY2(!a->isEnabled(), qPrintable(a->objectName()));
        // Opening through the grid or the toolbar makes no dossier out of nothing.
        w.form->DBgSpisyDblClick();
        QVERIFY(w.f.dialogs.calls().isEmpty());
        QCOMPARE(w.scalar(QStringLiteral("select count(*) from RSpisy")).toInt(), 4);
    }

    void openingEditsTheSelectedDossier()
    {
        Window w;
        w.ui().pcKolvar->setCurrentWidget(w.ui().tabRSpisy);
        w.f.dialogs.queueModal([&](QDialog *dialog) {
            w.dossierField("popis").setAsString(QStringLiteral("Stavba domu"));
            dialog->findChild<QPushButton *>(QStringLiteral("BtnZapis"))->click();
            return int(QDialog::Accepted);
        });
        w.ui().tbOtvor->trigger();
        QVERIFY2(w.f.dialogs.scriptProblems().isEmpty(), qPrintable(w.f.dialogs.scriptProblems()));
        QCOMPARE(w.scalar(QStringLiteral("select popis from RSpisy where id_spisu='A-240100-'")).toString(),
                 QStringLiteral("Stavba domu"));
        QCOMPARE(w.scalar(QStringLiteral("select count(*) from RSpisy")).toInt(), 4);
    }

private:
    QTemporaryDir m_saneConfig;
};

KOLVAR_TEST_MAIN(TestKolvar1Dossiers)
#include "tst_kolvar1_dossiers.moc"
