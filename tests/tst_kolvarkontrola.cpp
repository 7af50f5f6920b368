// The journal audit in the main window: the administrator's command, the office it checks, the
// progress bar that can stop it, the message of a clean journal and the findings window.
#include "JournalRecords.h"
#include "MainWindowFixture.h"
#include "TestMain.h"
#include "WidgetHelpers.h"

#include "journal/AuditFindings.h"
#include "journal/Kolvar1.h"
#include "journal/KolvarKontrola.h"
#include "reports/BandRenderer.h"
#include "widgets/DBGrid.h"

#include <QDir>
#include <QMenuBar>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>

using widgets::MsgIcon;
using Call = widgets::ScriptedDialogService::Call;
using CallKind = widgets::ScriptedDialogService::CallKind;

namespace {

// The clock every Window reports as now. Records registered under it carry the year 2024, which is
// why their identities read A-240001- and the findings show 2024 as the year.
const QDateTime Noon(QDate(2024, 3, 5), QTime(12, 0));

// Builds the fixture's setup. The INI turns on both the change log (Zmena=1) and the control codes
// (KontrolnyKod=1), and the clock is pinned to Noon so the messages and numbers in these tests
// stay fixed.
MainWindowSetup setup(const QString &engine, const QStringList &arguments)
{
    MainWindowSetup s;
    s.engine = engine;
    s.arguments = arguments;
    s.ini = QStringLiteral("[Zaznamy]\nZmena=1\nKontrolnyKod=1\n");
    s.now = Noon;
    return s;
}

// The main window on a demo database with control codes on, shown for novak with the given
// switches: records A-240001- to A-240003- in office 1 (current) and B-240001- in office 2.
// The audit's progress is counted, and stopped at its first step when told to.
struct Window : MainWindowFixture {
    // By default the window uses SQLite and gets the -a switch. As commandOnlyWithTheSwitch shows,
    // without that switch the audit command stays hidden.
    explicit Window(const QString &engine = QStringLiteral("SQLite"), const QStringList &arguments = {QStringLiteral("-a")})
        : MainWindowFixture(setup(engine, arguments))
    {
        // The order matters. Three records are registered in office 1 and one in office 2. Office
        // 1 is then made current again, because answer 0 to the scope question checks the current
        // office.
        for (int i = 0; i < 3; ++i)
            testing::registerRecord(*dm);
        dm->SetPodatelna(2);
        testing::registerRecord(*dm);
        dm->SetPodatelna(1);
        // The window asks this factory for a fresh Progress callback. Each call of that callback
        // appends the total to progressTotals and returns false once stopAudit is set. When
        // stopAudit is set before the audit, its very first step asks to stop.
        form->setAuditProgress([this]() -> util::Progress {
            return [this](int, int total) {
                progressTotals << total;
                return !stopAudit;
            };
        });
    }

    // Changes the database behind the program's back, as another program would.
    void damage(const QString &sql)
    {
        // Uses a second connection and commits, so the data module's queries meet rows they did
        // not write. A changed row then no longer matches its stored control code.
        auto other = f.connect();
        other->execute(sql);
        other->SQLTransaction().Commit();
    }
    // Runs the command, choosing the offered item (0: the current office, 1: all offices).
    void audit(int scope)
    {
        // The answer is queued before the trigger. The command asks its scope question while
        // trigger() is still running, and the scripted service hands out queued answers in order.
        f.dialogs.queueItem(scope);
        find<QAction>(QStringLiteral("mnuKontrolaDennika"))->trigger();
    }

    // The totals handed to the progress callback, one entry per call. The tests use the first
    // entry (the size of what is checked) and the number of calls.
    QList<int> progressTotals;
    // When true, the progress callback returns false, which cancels the audit at its first step.
    bool stopAudit = false;
};

// The first four cells of each row: kind, record, office, year.
QStringList withoutText(const QStringList &rows)
{
    // Keeps the cells before the fourth '|'. For example, "Kontrolný kód
    // nesúhlasí|A-240001-|1|2024|Záznam …" becomes "Kontrolný kód nesúhlasí|A-240001-|1|2024", so
    // the long description can be checked on its own.
    QStringList out;
    for (const QString &row : rows)
        out << row.section(QLatin1Char('|'), 0, 3);
    return out;
}

}  // namespace

class TestKolvarKontrola : public QObject {
    Q_OBJECT

private slots:
    // Slovak picks the noun form from the count. 1 takes "záznam", 2 to 4 take "záznamy", and 0, 5
    // and 22 take "záznamov". So the case of 22 shows that the last digit alone does not decide.
    // Thousands are grouped with a no-break space.
    void countTextsAgreeWithTheNumber_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0 << "Denník je v poriadku: skontrolovaných 0 záznamov.";
        QTest::newRow("1") << 1 << "Denník je v poriadku: skontrolovaný 1 záznam.";
        QTest::newRow("2") << 2 << "Denník je v poriadku: skontrolované 2 záznamy.";
        QTest::newRow("4") << 4 << "Denník je v poriadku: skontrolované 4 záznamy.";
        QTest::newRow("5") << 5 << "Denník je v poriadku: skontrolovaných 5 záznamov.";
        QTest::newRow("22") << 22 << "Denník je v poriadku: skontrolovaných 22 záznamov.";
        QTest::newRow("thousands") << 12345 << QStringLiteral("Denník je v poriadku: skontrolovaných 12\u00A0345 záznamov.");
    }
    void countTextsAgreeWithTheNumber()
    {
        QFETCH(int, count);
        QFETCH(QString, text);
        // The clean-journal text is checked on its own, without the window, for each count in the
        // table above.
        QCOMPARE(audit::cleanJournalText(count), text);
    }

    void findingsTableKeepsOrderAndUnknowns()
    {
        using audit::FindingKind;
        audit::FindingsTable table;
        // The second finding gives office 0 and year 0. The rows below check that the table turns
        // these into empty cells rather than zeros.
        table.fill({{FindingKind::NumberGap, QStringLiteral("B-240007-"), 2, 2024, QStringLiteral("240007")},
                    {FindingKind::OrphanLog, QStringLiteral("X-249999-"), 0, 0, QStringLiteral("3")}});
        db::Query &q = table.query();
        QCOMPARE(q.RecordCount(), 2);
        // The kind is stored as its Slovak name. The description is composed from the office, the
        // year, the number and the identity.
        QCOMPARE(q.FieldByName(QStringLiteral("druh")).AsString(), QStringLiteral("Chýba číslo v číselnom rade"));
        QCOMPARE(q.FieldByName(QStringLiteral("c_podatelne")).AsInteger(), 2);
        QCOMPARE(q.FieldByName(QStringLiteral("popis")).AsString(),
                 QStringLiteral("Podateľňa 2, rok 2024: chýba záznam číslo 240007 (B-240007-)."));
        q.Next();
        QCOMPARE(q.FieldByName(QStringLiteral("id_posty")).AsString(), QStringLiteral("X-249999-"));
        // An office or year the audit could not tell is left empty, not shown as 0.
        QVERIFY(q.FieldByName(QStringLiteral("c_podatelne")).IsNull());
        QVERIFY(q.FieldByName(QStringLiteral("rok")).IsNull());
        // The printed list has a band for each finding, with its texts.
        const reports::PreparedReport report = reports::prepareReport(reports::KontrolaRep1(), q, Noon.date());
        QCOMPARE(report.rowCount(), 2);
        QStringList printed;
        // Header texts are skipped, so only the texts of the finding bands are compared.
        for (const reports::PlacedText &t : report.pages().front().texts)
            if (!t.header)
                printed << t.text;
        for (const char *text : {"B-240007-", "2024", "Podateľňa 2, rok 2024: chýba záznam číslo 240007 (B-240007-).",
                                 "História bez záznamu", "X-249999-"})
            QVERIFY2(printed.contains(QString::fromUtf8(text)), qPrintable(printed.join(QLatin1Char('|'))));
        // A second audit replaces the rows.
        table.fill({});
        // A fill with an empty list leaves no rows, so results never pile up across audits.
        QCOMPARE(table.query().RecordCount(), 0);
    }

    void commandOnlyWithTheSwitch_data()
    {
        QTest::addColumn<bool>("shown");
        QTest::newRow("-a") << true;
        QTest::newRow("without -a") << false;
    }
    void commandOnlyWithTheSwitch()
    {
        QFETCH(bool, shown);
        Window w(QStringLiteral("SQLite"), shown ? QStringList{QStringLiteral("-a")} : QStringList{});
        // The -a switch decides whether the command shows in the menu at all.
        QCOMPARE(w.find<QAction>(QStringLiteral("mnuKontrolaDennika"))->isVisible(), shown);
        const QList<QAction *> menu = w.find<QMenuBar>(QStringLiteral("MainMenu1"))->actions();
        // The command sits right after the settings item in the main menu.
        QCOMPARE(menu.indexOf(w.find<QAction>(QStringLiteral("mnuKontrolaDennika"))), menu.indexOf(w.find<QAction>(QStringLiteral("mnuNastavenia"))) + 1);
        // Cancelling the question does nothing; without the switch not even a shortcut asks.
        if (shown)
            w.f.dialogs.queueItemCancel();
        // Calls the handler directly, as a shortcut would, so the case without the switch checks
        // that the handler itself refuses.
        w.form->mnuKontrolaDennikaClick();
        KOLVAR_VERIFY_SCRIPT(w.f.dialogs);
        // Apart from the scope question, no other dialog appears and the progress callback never
        // runs. So the audit does not start after a cancel or without the switch.
        QCOMPARE(w.f.dialogs.calls(CallKind::Item).size(), shown ? 1 : 0);
        QCOMPARE(w.f.dialogs.calls().size(), shown ? 1 : 0);
        QVERIFY(w.progressTotals.isEmpty());
    }

    void cleanJournalSaysHowManyRecords_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<int>("scope");
        QTest::addColumn<QString>("message");
        for (const QString &engine : testEngines()) {
            // The current office holds three records and all offices hold four. Both counts fall
            // in the 2 to 4 range, so both messages use "záznamy".
            QTest::addRow("%s, current office", qPrintable(engine)) << engine << 0 << "Denník je v poriadku: skontrolované 3 záznamy.";
            QTest::addRow("%s, all offices", qPrintable(engine)) << engine << 1 << "Denník je v poriadku: skontrolované 4 záznamy.";
        }
    }
    void cleanJournalSaysHowManyRecords()
    {
        QFETCH(QString, engine);
        QFETCH(int, scope);
        QFETCH(QString, message);
        Window w(engine);
        // An OK answer is queued for the information message that a clean journal gets.
        w.f.dialogs.queueMessage(widgets::MsgResult::Ok);
        w.audit(scope);
        KOLVAR_VERIFY_SCRIPT(w.f.dialogs);
        const Call question = w.f.dialogs.calls(CallKind::Item).first();
        QCOMPARE(question.title, QStringLiteral("Kontrola denníka"));
        // The first item names the current office by its sign and name. The second item covers
        // every office.
        QCOMPARE(question.items, (QStringList{QStringLiteral("zvolenú podateľňu (A Podateľňa mestského úradu)"),
                                              QStringLiteral("všetky podateľne")}));
        const QList<Call> messages = w.f.dialogs.calls(CallKind::Message);
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.first().text, message);
        QCOMPARE(messages.first().icon, MsgIcon::Information);
        // A clean journal shows only the message. The findings window is never opened.
        QVERIFY(w.f.dialogs.calls(CallKind::Modal).isEmpty());
        // The progress bar was told the size of what is checked.
        QCOMPARE(w.progressTotals.value(0), scope == 0 ? 3 : 4);
    }

    // The menu's audit looks into the attachments folder the INI file set up: a file no
    // attachment lists is a finding of the check of every office.
    void findsFilesNoAttachmentLists()
    {
        Window w;
        // The file is placed in a 2024 subfolder of the attachments folder that the INI set up,
        // with content "abc".
        const QString file = w.dm->PrilohyAdresar + QStringLiteral("/2024/zabudnuty.pdf");
        writeFile(file, "abc");
        QStringList shown;
        w.f.dialogs.queueModal([&](QDialog *dlg) {
            shown = testing::gridRows(*dlg->findChild<widgets::DBGrid *>(QStringLiteral("DBgNalezy")));
            testing::clickButton(dlg, QStringLiteral("btnZavriet"));
            return int(QDialog::Rejected);
        });
        w.audit(1);
        QVERIFY2(w.f.dialogs.scriptProblems().isEmpty(), qPrintable(w.f.dialogs.scriptProblems()));
        // The expected row leaves the record and office cells empty and gives 2024 as the year.
        // The size of 3 bytes matches "abc", and the path is shown with the platform's separators.
        QCOMPARE(shown, QStringList{QStringLiteral("Súbor bez prílohy|||2024|Súbor %1 (3 bajty) v priečinku príloh neuvádza žiadna príloha.")
                                        .arg(QDir::toNativeSeparators(QDir::cleanPath(file)))});
    }

    void findingsWindowListsThem_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<int>("scope");
        QTest::addColumn<QStringList>("found");
        for (const QString &engine : testEngines()) {
            // Changing A-240001- and B-240001- gives each a control-code finding. Deleting
            // A-240002- gives both a gap in office 1's numbering and a log entry with no record.
            const QString codeA = QStringLiteral("Kontrolný kód nesúhlasí|A-240001-|1|2024");
            const QString gap = QStringLiteral("Chýba číslo v číselnom rade|A-240002-|1|2024");
            const QString log = QStringLiteral("História bez záznamu|A-240002-|1|2024");
            const QString codeB = QStringLiteral("Kontrolný kód nesúhlasí|B-240001-|2|2024");
            // Only office 1 is checked here, so B-240001-'s finding is absent.
            QTest::addRow("%s, current office", qPrintable(engine)) << engine << 0 << QStringList{codeA, gap, log};
            QTest::addRow("%s, all offices", qPrintable(engine)) << engine << 1 << QStringList{codeA, gap, log, codeB};
        }
    }
    void findingsWindowListsThem()
    {
        QFETCH(QString, engine);
        QFETCH(int, scope);
        QFETCH(QStringList, found);
        Window w(engine);
        // A record changed outside the program in each office, and one deleted in the middle.
        w.damage(QStringLiteral("UPDATE Kolvar SET vec='Iná vec' WHERE id_posty IN ('A-240001-', 'B-240001-')"));
        w.damage(QStringLiteral("DELETE FROM Kolvar WHERE id_posty='A-240002-'"));
        QTemporaryDir dir;
        const QString csvFile = dir.filePath(QStringLiteral("nálezy.csv"));
        QStringList shown, previewed;
        QString title, summary;
        bool gridFocused = false;
        // This runs inside the findings dialog. The save-file answer and the preview script must
        // both be queued before their buttons are clicked, because each button opens its dialog
        // while click() is still running. Escape closes the dialog last.
        w.f.dialogs.queueModal([&](QDialog *dlg) {
            title = dlg->windowTitle();
            const auto *grid = dlg->findChild<widgets::DBGrid *>(QStringLiteral("DBgNalezy"));
            shown = testing::gridRows(*grid);
            gridFocused = dlg->focusWidget() == grid;
            summary = dlg->findChild<QLabel *>(QStringLiteral("lSuhrn"))->text();
            w.f.dialogs.queueSaveFile(csvFile);
            dlg->findChild<QPushButton *>(QStringLiteral("btnUlozit"))->click();
            w.f.dialogs.queueModal([&](QDialog *preview) {
                previewed << qobject_cast<QPrintPreviewDialog *>(preview)->printer()->docName();
                preview->reject();
                return int(QDialog::Rejected);
            });
            dlg->findChild<QPushButton *>(QStringLiteral("btnTlac"))->click();
            QTest::keyClick(dlg, Qt::Key_Escape);
            return int(QDialog::Rejected);
        });
        w.audit(scope);
        KOLVAR_VERIFY_SCRIPT(w.f.dialogs);
        QVERIFY(w.f.dialogs.calls(CallKind::Message).isEmpty());
        QCOMPARE(title, QStringLiteral("Kontrola denníka"));
        // Only the first four cells are compared, and the whole grid is printed on failure.
        QVERIFY2(withoutText(shown) == found, qPrintable(shown.join(QLatin1Char('\n'))));
        QVERIFY2(shown.first().endsWith(QStringLiteral("|Záznam A-240001-: kontrolný kód nesúhlasí, záznam mohol byť zmenený mimo programu.")),
                 qPrintable(shown.first()));
        // The grid holds focus when the window opens.
        QVERIFY(gridFocused);
        // The summary counts the records that remain. That is 2 in office 1, after the deletion,
        // or 3 in all offices, and the findings number 3 or 4.
        QCOMPARE(summary, scope == 0 ? QStringLiteral("A Podateľňa mestského úradu: skontrolované 2 záznamy, počet nálezov: 3.")
                                     : QStringLiteral("Všetky podateľne: skontrolované 3 záznamy, počet nálezov: 4."));
        // The print preview's document is named after the KontrolaRep1 report.
        QCOMPARE(previewed, QStringList{QStringLiteral("KontrolaRep1")});

        // The file holds the list as shown, the header first.
        const QStringList lines = QString::fromUtf8(readFile(csvFile)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        QCOMPARE(lines.value(0), QStringLiteral("druh;id_posty;c_podatelne;rok;popis"));
        QCOMPARE(lines.size(), found.size() + 1);
        QCOMPARE(lines.value(1), QStringLiteral("\"Kontrolný kód nesúhlasí\";\"A-240001-\";1;2024;"
                                                "\"Záznam A-240001-: kontrolný kód nesúhlasí, záznam mohol byť zmenený mimo programu.\""));
        for (int i = 0; i < found.size(); ++i) {
            const QStringList cells = found[i].split(QLatin1Char('|'));
            const QString start = QStringLiteral("\"%1\";\"%2\";%3;%4;").arg(cells[0], cells[1], cells[2], cells[3]);
            QVERIFY2(lines[i + 1].startsWith(start), qPrintable(lines[i + 1]));
        }
        // The save dialog suggests kontrola.csv as the file name.
        QCOMPARE(w.f.dialogs.calls(CallKind::SaveFile).first().value, QStringLiteral("kontrola.csv"));
    }

    void cancelledAuditSaysSo()
    {
        Window w;
        // A-240002- is damaged, so a complete audit would have a finding. The test shows that a
        // stopped audit hides it anyway.
        w.damage(QStringLiteral("UPDATE Kolvar SET vec='Iná vec' WHERE id_posty='A-240002-'"));
        w.stopAudit = true;
        w.f.dialogs.queueMessage(widgets::MsgResult::Ok);
        w.audit(1);
        KOLVAR_VERIFY_SCRIPT(w.f.dialogs);
        // The callback ran once and returned false, and nothing asked it again.
        QCOMPARE(w.progressTotals.size(), 1);
        const QList<Call> messages = w.f.dialogs.calls(CallKind::Message);
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.first().text,
                 QStringLiteral("Kontrola denníka bola zrušená (skontrolované 4 záznamy). Neúplný výsledok sa nezobrazuje."));
        // After a cancel there is one message and no findings window, even though a finding
        // existed.
        QVERIFY(w.f.dialogs.calls(CallKind::Modal).isEmpty());
    }

    void progressBarAppearsLateAndCancels()
    {
        QWidget window;
        // A quick audit shows no bar at all.
        const util::Progress quick = audit::progressBar(&window);
        // With the default delay, the callback answers true and creates no dialog for a fast step.
        QVERIFY(quick(2000, 10000));
        QVERIFY(!window.findChild<QProgressDialog *>());

        // A delay of 0 makes the first call show the bar at once.
        const util::Progress slow = audit::progressBar(&window, 0);
        QVERIFY(slow(2000, 10000));
        auto *bar = window.findChild<QProgressDialog *>();
        QVERIFY(bar);
        QCOMPARE(bar->windowTitle(), QStringLiteral("Kontrola denníka"));
        QCOMPARE(bar->windowModality(), Qt::WindowModal);
        QCOMPARE(bar->value(), 2000);
        QPushButton *cancel = bar->findChild<QPushButton *>();
        QVERIFY(cancel);
        QCOMPARE(cancel->text(), QStringLiteral("Zrušiť"));
        cancel->click();
        // Once Cancel is clicked, the next call returns false, which asks the audit to stop.
        QVERIFY(!slow(4000, 10000));
    }
};

KOLVAR_TEST_MAIN(TestKolvarKontrola)
#include "tst_kolvarkontrola.moc"
