// The main window's output commands (print preview, compact list, export), the history window
// and the administrator's settings dialog.
#include "MainWindowFixture.h"
#include "TestMain.h"
#include "WidgetHelpers.h"

#include "admin/KolvarSettings.h"
#include "journal/Kolvar1.h"
#include "journal/KolvarZmeny.h"
#include "reports/PrintCommands.h"
#include "widgets/DBGrid.h"

#include <QAction>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTabWidget>

using widgets::MsgResult;
using Call = widgets::ScriptedDialogService::Call;
using CallKind = widgets::ScriptedDialogService::CallKind;

namespace {

// Tests the main window's print, compact-list, export, history and settings commands, with every
// dialog answered by the scripted dialog service. Each test builds a Window, which appends three
// incoming records through the journal dataset. The test then finds a button or action on the form
// by its object name and triggers it. Answers are queued before the trigger. Afterwards
// KOLVAR_VERIFY_SCRIPT checks that the queue was used up, and the recorded calls are compared.
// Print output never reaches a printer: the tests hand the form PrinterAccess callbacks that only
// record what would be printed.
MainWindowSetup setup(const QStringList &arguments)
{
    MainWindowSetup s;
    s.arguments = arguments;
    return s;
}

// The main window on a demo database, shown for novak with the given switches, the journal
// holding three records of today.
struct Window : MainWindowFixture {
    // The senders are appended in this order, so ids[0], ids[1] and ids[2] follow the list. The
    // export test leaves out ids[1], and the history test uses ids[0] and ids[2]. The third sender
    // holds double quotes so that CSV quoting gets exercised.
    explicit Window(const QStringList &arguments = {}) : MainWindowFixture(setup(arguments))
    {
        for (const char *sender : {"Ján Kováč", "Mestská polícia", "Daňový úrad \"Juh\""})
            ids << addIncoming(QString::fromUtf8(sender));
    }

    // An incoming record with nothing but its sender.
    QString addIncoming(const QString &sender)
    {
        // The id is not set here; it is read back after Post.
        journal().Append();
        field("typ_posty1").setAsString(QStringLiteral("D"));
        field("odosielatel").setAsString(sender);
        journal().Post();
        return field("id_posty").AsString();
    }

    // Answers the next preview: notes the list it shows and closes it.
    void queuePreview()
    {
        // Each call queues exactly one modal answer, so every preview a test expects needs its own
        // queuePreview. If the modal is not a print preview, "no preview" is recorded instead of a
        // layout name, so the comparison fails with a readable value rather than a null
        // dereference.
        f.dialogs.queueModal([this](QDialog *dlg) {
            auto *preview = qobject_cast<QPrintPreviewDialog *>(dlg);
            previewed << (preview ? preview->printer()->docName() : QStringLiteral("no preview"));
            dlg->reject();
            return int(QDialog::Rejected);
        });
    }

    // id_posty of the three records from the constructor, in the order they were added.
    QStringList ids;
    // The printer document name seen in each answered preview, in order; tests compare it with the
    // layout name.
    QStringList previewed;
};

// The rows a grid of the dialog shows, one text per row.
QStringList gridRows(QDialog *dialog, const QString &gridName)
{
    // The result of findChild is dereferenced unchecked, so a wrong grid name crashes instead of
    // failing.
    return testing::gridRows(*dialog->findChild<widgets::DBGrid *>(gridName));
}

}  // namespace

class TestKolvar1Output : public QObject {
    Q_OBJECT

private slots:
    // command is looked up as a push button first and then as an action. dossierPage picks the tab
    // shown before the trigger. layout is the only document name the preview may carry.
    void printButtonsPreviewThePageList_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("dossierPage");
        QTest::addColumn<QString>("layout");
        QTest::newRow("toolbar on the journal") << "tbTlac" << false << "KolvarRep2";
        QTest::newRow("toolbar on the dossiers") << "tbTlac" << true << "RSpisyRep1";
        QTest::newRow("journal button") << "btnDennikTlac" << false << "KolvarRep2";
        QTest::newRow("dossier button") << "btnSpisyTlac" << true << "RSpisyRep1";
        QTest::newRow("menu Rozšírená") << "PostaTlac2" << false << "KolvarRep2";
        QTest::newRow("dossier popup") << "popSpisyTlac" << true << "RSpisyRep1";
    }
    void printButtonsPreviewThePageList()
    {
        QFETCH(QString, command);
        QFETCH(bool, dossierPage);
        QFETCH(QString, layout);
        Window w;
        w.showPage(dossierPage ? QStringLiteral("tabRSpisy") : QStringLiteral("tabKolvar"));
        w.queuePreview();
        // If no push button has that name, the action lookup is used; if neither exists, trigger()
        // runs on a null pointer.
        if (auto *button = w.form->findChild<QPushButton *>(command))
            button->click();
        else
            w.form->findChild<QAction *>(command)->trigger();
        // Confirms that the queued preview answer was consumed before its recording is checked.
        KOLVAR_VERIFY_SCRIPT(w.f.dialogs);
        QCOMPARE(w.previewed, QStringList{layout});
        const QList<Call> modals = w.f.dialogs.calls(CallKind::Modal);
        // The preview must be the first modal call recorded, with text frPreview.
        QCOMPARE(modals.first().text, QStringLiteral("frPreview"));
    }

    // printNow is the answer to the printer question: Yes must print at once on the default
    // printer, and No must open the preview instead.
    void compactListAsksForThePrinter_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("printNow");
        QTest::newRow("menu, No: preview") << "PostaTlac1" << false;
        QTest::newRow("popup, No: preview") << "popDennikTlac" << false;
        QTest::newRow("menu, Yes: printed at once") << "PostaTlac1" << true;
    }
    void compactListAsksForThePrinter()
    {
        QFETCH(QString, command);
        QFETCH(bool, printNow);
        Window w;
        QStringList printed;
        reports::PrinterAccess printers;
        // The only printer is also the default, so a direct print has one possible target. print
        // records "layout on printer" instead of printing.
        printers.printerNames = [] { return QStringList{QStringLiteral("Kancelária")}; };
        printers.defaultPrinterName = [] { return QStringLiteral("Kancelária"); };
        printers.print = [&printed](const reports::PreparedReport &report, const QString &printer) {
            printed << report.layout().name + QStringLiteral(" on ") + printer;
        };
        w.form->setPrinters(printers);
        // The question comes before any preview. With No, the command then opens a preview, so a
        // preview answer must be queued as well.
        w.f.dialogs.queueMessage(printNow ? MsgResult::Yes : MsgResult::No);
        if (!printNow)
            w.queuePreview();
        w.form->findChild<QAction *>(command)->trigger();
        KOLVAR_VERIFY_SCRIPT(w.f.dialogs);
        const QList<Call> questions = w.f.dialogs.calls(CallKind::Message);
        QCOMPARE(questions.size(), 1);
        QCOMPARE(questions.first().text, QStringLiteral("Tlačiť na tlačiareň ?"));
        // Depending on the answer, exactly one of previewed and printed holds KolvarRep1, and the
        // other stays empty.
        QCOMPARE(w.previewed, printNow ? QStringList{} : QStringList{QStringLiteral("KolvarRep1")});
        QCOMPARE(printed, printNow ? QStringList{QStringLiteral("KolvarRep1 on Kancelária")} : QStringList{});
    }

    // A printed list names the office and the period of what the window lists.
    void printedListNamesOfficeAndPeriod_data()
    {
        // The expected periods assume the fixture's today is 05.03.2024. The empty filter starts 7
        // days earlier, at 27.02.2024. The unresolved list starts 30 days earlier, at 04.02.2024,
        // because February 2024 has 29 days.
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("period");
        QTest::newRow("the journal of today") << "today" << "Obdobie: 05.03.2024";
        QTest::newRow("a quick filter keeps it") << "quick filter" << "Obdobie: 05.03.2024";
        QTest::newRow("the filter's dates") << "filter" << "Obdobie: 01.03.2024 – 05.03.2024";
        QTest::newRow("the empty filter: the last week") << "empty filter" << "Obdobie: od 27.02.2024";
        QTest::newRow("the unresolved list") << "unresolved" << "Obdobie: 04.02.2024 – 05.03.2024";
        QTest::newRow("another list: the days of its rows") << "other" << "Obdobie: 05.03.2024";
    }
    void printedListNamesOfficeAndPeriod()
    {
        QFETCH(QString, shown);
        QFETCH(QString, period);
        Window w;
        QStringList heading;
        reports::PrinterAccess printers;
        printers.printerNames = [] { return QStringList{QStringLiteral("Kancelária")}; };
        printers.defaultPrinterName = [] { return QStringLiteral("Kancelária"); };
        // Only header texts on the first page whose text starts with "Registratúra" or "Obdobie"
        // are collected, in page order.
        printers.print = [&heading](const reports::PreparedReport &report, const QString &) {
            for (const reports::PlacedText &t : report.pages().front().texts) {
                if (t.header && (t.text.startsWith(QStringLiteral("Registratúra")) || t.text.startsWith(QStringLiteral("Obdobie"))))
                    heading << t.text;
            }
        };
        w.form->setPrinters(printers);
        // This exact match has to come before the endsWith test, since "quick filter" also ends in
        // "filter".
        if (shown == QLatin1String("quick filter")) {
            w.find<QAction>(QStringLiteral("popFilterNezaradene"))->trigger();
        } else if (shown.endsWith(QLatin1String("filter"))) {
            w.find<QPushButton>(QStringLiteral("btnDennikFilter"))->click();
            if (shown == QLatin1String("filter")) {
                // Dates are typed as ddmmyy: 010324 and 050324 stand for 01.03.2024 and
                // 05.03.2024, the range expected in the heading.
                QVERIFY(testing::typeInto(w.form.get(), QStringLiteral("filterD_POSTY1"), QStringLiteral("010324")));
                QVERIFY(testing::typeInto(w.form.get(), QStringLiteral("filterD_POSTY2"), QStringLiteral("050324")));
            }
            w.find<QPushButton>(QStringLiteral("btnDennikFiltruj"))->click();
        } else if (shown == QLatin1String("unresolved")) {
            w.find<QTabWidget>(QStringLiteral("pcKolvar"))->setCurrentWidget(w.find(QStringLiteral("tabNevybavene")));
        } else if (shown == QLatin1String("other")) {
            // The journal is reopened on a query of its own, so the period has to come from the
            // rows' days. All three records are dated today, which gives 05.03.2024.
            w.journal().Close();
            SetSQL(w.journal(), QStringLiteral("select * from Kolvar where c_podatelne=1"));
            w.journal().Open();
        }
        // Yes prints at once, so the capturing print callback runs and no preview has to be
        // answered.
        w.f.dialogs.queueMessage(MsgResult::Yes);
        w.find<QAction>(QStringLiteral("PostaTlac1"))->trigger();
        KOLVAR_VERIFY_SCRIPT(w.f.dialogs);
        // The office line is built from the office combo's current text, so the expectation
        // follows whichever office the fixture shows.
        QCOMPARE(heading, (QStringList{QStringLiteral("Registratúra: ") + w.find<QComboBox>(QStringLiteral("cbRPodatelne"))->currentText(), period}));
    }

    void exportWritesTheShownRowsAndRemembersTheFile()
    {
        Window w;
        QTemporaryDir dir;
        const QString first = dir.filePath(QStringLiteral("denník.csv"));
        const QString second = dir.filePath(QStringLiteral("denník.json"));
        // The journal shows two of the three records.
        w.journal().Close();
        // The middle record is excluded. Ordering by c_posty fixes the row order that the line
        // checks below rely on.
        SetSQL(w.journal(), QStringLiteral("select * from Kolvar where id_posty<>'%1' order by c_posty").arg(w.ids[1]));
        w.journal().Open();

        // There are three exports in a row: a CSV file, a cancelled dialog, then a JSON file. The
        // output format follows the file's extension.
        w.f.dialogs.queueSaveFile(first);
        w.find<QAction>(QStringLiteral("ExportToFile"))->trigger();
        w.f.dialogs.queueSaveFile(QString());  // cancelled: nothing written, the file stays proposed
        w.find<QAction>(QStringLiteral("ExportToFile"))->trigger();
        w.f.dialogs.queueSaveFile(second);
        w.find<QAction>(QStringLiteral("ExportToFile"))->trigger();
        KOLVAR_VERIFY_SCRIPT(w.f.dialogs);

        const QList<Call> dialogs = w.f.dialogs.calls(CallKind::SaveFile);
        // The first dialog proposes export.csv. Later dialogs propose the last file written, and
        // because the cancelled dialog wrote nothing, the third dialog still proposes the CSV
        // path.
        QCOMPARE(dialogs[0].value, QStringLiteral("export.csv"));
        QCOMPARE(dialogs[1].value, first);
        QCOMPARE(dialogs[2].value, first);
        QVERIFY(!w.find<QAction>(QStringLiteral("ExportToWeb"))->isEnabled());

        const QString csv = QString::fromUtf8(readFile(first));
        // Lines end in CRLF. Empty pieces are skipped, so a trailing line break adds no line.
        const QStringList lines = csv.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 3);  // the header and the two rows shown
        QVERIFY2(lines[1].contains(w.ids[0]) && lines[1].contains(QStringLiteral("Ján Kováč")), qPrintable(lines[1]));
        // The embedded quotes are doubled and the whole field is quoted: Daňový úrad "Juh" is
        // written as "Daňový úrad ""Juh""".
        QVERIFY2(lines[2].contains(w.ids[2]) && lines[2].contains(QStringLiteral("\"Daňový úrad \"\"Juh\"\"\"")), qPrintable(lines[2]));
        QVERIFY(!csv.contains(w.ids[1]));

        QJsonParseError error;
        const QJsonDocument json = QJsonDocument::fromJson(readFile(second), &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
        // The JSON holds one object per row shown, and the second object belongs to ids[2].
        QCOMPARE(json.array().size(), 2);
        QVERIFY(QJsonDocument(json.array()[1].toObject()).toJson().contains(w.ids[2].toUtf8()));
    }

    void historyShowsTheCurrentRecordInOneWindow()
    {
        Window w;
        // A second connection writes one history row for record 0 and one for record 2, with notes
        // "vybavené 0" and "vybavené 2". The commit makes them visible to the window's own
        // connection.
        auto other = w.f.connect();
        for (int i : {0, 2}) {
            other->execute(QStringLiteral("INSERT INTO KolvarZmeny (id_posty, d_zapis, kto_zapis, akcia, poznamka) "
                                          "VALUES ('%1', julianday('2024-03-05 12:30:00'), 'kovacova', 4, 'vybavené %2')")
                               .arg(w.ids[i])
                               .arg(i));
        }
        other->SQLTransaction().Commit();

        QList<QDialog *> windows;
        QList<QStringList> shown;
        for (int i : {0, 2}) {
            QVERIFY(w.journal().Locate(QStringLiteral("id_posty"), {w.ids[i]}));
            // For each record, the current row is moved to it, one modal answer is queued, and the
            // history command is triggered. The answer records the dialog and its grid rows and
            // then closes it with btnOk.
            w.f.dialogs.queueModal([&](QDialog *dlg) {
                windows << dlg;
                shown << gridRows(dlg, QStringLiteral("DBgZmeny"));
                dlg->findChild<QPushButton *>(QStringLiteral("btnOk"))->click();
                return int(QDialog::Accepted);
            });
            w.find<QAction>(QStringLiteral("popDennikZmeny"))->trigger();
        }
        KOLVAR_VERIFY_SCRIPT(w.f.dialogs);
        QCOMPARE(windows.size(), 2);
        QVERIFY(qobject_cast<TKolvarZmenyForm *>(windows[0]));
        // Both commands show the same dialog object, which is owned by the main form.
        QCOMPARE(windows[1], windows[0]);
        QCOMPARE(windows[0]->parent(), w.form.get());
        // When i is 0, the history must show "vybavené 0" and not "vybavené 2". When i is 1, it
        // must show "vybavené 2" and not "vybavené 0". Each time, only the current record's
        // history is listed.
        for (int i : {0, 1}) {
            const QString mine = QStringLiteral("vybavené %1").arg(i * 2);
            const QString theOther = QStringLiteral("vybavené %1").arg(2 - i * 2);
            QVERIFY2(shown[i].join(QLatin1Char('\n')).contains(mine), qPrintable(shown[i].join(QLatin1Char('\n'))));
            QVERIFY(!shown[i].join(QLatin1Char('\n')).contains(theOther));
        }
    }

    void settingsOnlyWithTheSwitch_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("shown");
        QTest::newRow("-a") << QStringList{QStringLiteral("-a")} << true;
        QTest::newRow("without -a") << QStringList{} << false;
    }
    void settingsOnlyWithTheSwitch()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, shown);
        Window w(arguments);
        // The settings dialog lives on the stack, with the main form as its parent, and is handed
        // to the form before the menu command is used.
        TKolvarSettingsForm settings(*w.dm, w.form.get());
        w.form->setSettingsForm(&settings);
        QDialog *ran = nullptr;
        // A modal answer is queued only when the dialog is expected. Without -a, any modal call
        // would be unscripted and the recorded-call count would catch it.
        if (shown) {
            w.f.dialogs.queueModal([&](QDialog *dlg) {
                ran = dlg;
                dlg->findChild<QPushButton *>(QStringLiteral("btnCancel"))->click();
                return int(QDialog::Rejected);
            });
        }
        w.find<QAction>(QStringLiteral("mnuNastavenia"))->trigger();
        // The handler itself, as a shortcut or another caller would reach it.
        if (!shown)
            w.form->mnuNastaveniaClick();
        KOLVAR_VERIFY_SCRIPT(w.f.dialogs);
        // When shown, the modal that ran must be the settings object passed in; otherwise no
        // dialog ran.
        QCOMPARE(ran, shown ? static_cast<QDialog *>(&settings) : nullptr);
        QCOMPARE(w.f.dialogs.calls(CallKind::Modal).size(), shown ? 1 : 0);
    }
};

KOLVAR_TEST_MAIN(TestKolvar1Output)
#include "tst_kolvar1_output.moc"
