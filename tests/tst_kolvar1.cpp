// The main window: the office list and the command-line switches, rights, closing, and the
// record commands through the detail dialog.
#include "MainWindowFixture.h"
#include "TestMain.h"

#include "widgets/DBEdit.h"
#include "widgets/DBGrid.h"
#include "data/JournalAudit.h"
#include "db/DatasetModel.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QApplication>
#include <QPushButton>
#include <QTest>

using widgets::MsgIcon;
using widgets::MsgResult;
using Call = widgets::ScriptedDialogService::Call;

namespace {

const QDateTime Noon(QDate(2024, 3, 5), QTime(12, 0));

// More offices than the demo's two (1 A, 2 B), so the -r digits have something to choose from.
const QString MoreOffices = QStringLiteral(
    "INSERT INTO RPodatelne (c_podatelne, znak, nazov) VALUES (0, 'N', 'Nultá');\n"
    "INSERT INTO RPodatelne (c_podatelne, znak, nazov) VALUES (3, 'C', 'Tretia');\n"
    "INSERT INTO RPodatelne (c_podatelne, znak, nazov) VALUES (5, 'E', 'Piata');\n"
    "INSERT INTO RPodatelne (c_podatelne, znak, nazov) VALUES (6, 'F', 'Šiesta');\n"
    "INSERT INTO RPodatelne (c_podatelne, znak, nazov) VALUES (10, 'K', 'Desiata');\n");

// The main window with its detail dialog, control codes on and attachments in the database,
// shown for a user with the given switches.
MainWindowSetup setup(const QString &user = QStringLiteral("novak"), const QStringList &arguments = {},
                      const QString &ini = QStringLiteral("[Zaznamy]\nZmena=1\nKontrolnyKod=1\n[Prilohy]\nAdresar=Databaza\n"),
                      const QString &sql = QString(), const QString &engine = QStringLiteral("SQLite"))
{
    // Each window built by this helper has detailForm set, so every case in the file runs with the
    // detail dialog. The defaults give the default user, no switches, an ini with Zmena=1, control
    // codes and database attachments, no extra SQL, and the SQLite engine. Cases that pass their
    // own ini drop the sections they leave out.
    MainWindowSetup s;
    s.user = user;
    s.arguments = arguments;
    s.ini = ini;
    s.sql = sql;
    s.engine = engine;
    s.detailForm = true;
    return s;
}

}  // namespace

// Qt Test cases for the main window. Each slot builds its own MainWindowFixture from setup(), so
// cases share no window or database state. Only the temporary scanner configuration directory
// lives across cases, and it is destroyed with the test object.
class TestKolvar1 : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this once before the first case, so every fixture built later already sees a
    // scanner configuration with no back-ends.
    void initTestCase()
    {
        // No scanner back-ends: the detail dialog must not probe the machine's devices.
        QVERIFY(m_saneConfig.isValid());
        // isValid() above confirms that the temporary directory was created, so the path handed on
        // here exists.
        withoutScannerBackends(m_saneConfig.path());
    }

    // Each row gives the engine, the user, extra SQL appended to MoreOffices, the command-line
    // switches, the expected office signs joined by single spaces, and whether mnuNastavenia is
    // visible.
    void officeList_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("rights");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("offices");
        QTest::addColumn<bool>("settings");
        // An empty string, so the rows that use it append nothing to MoreOffices and keep only the
        // rights rows already in the database.
        const QString none;
        QTest::newRow("no rows: every office") << "SQLite" << "hruska" << none << QStringList{} << "N A B C E F K" << false;
        QTest::newRow("rows of his own") << "SQLite" << "novak" << none << QStringList{} << "A B" << false;
        // A rights row with right 0 takes its office out of the list even when other rows grant
        // offices, so only A is expected here.
        QTest::newRow("a row with right 0 hides the office") << "SQLite" << "kovacova" << none << QStringList{} << "A" << false;
        QTest::newRow("only right 0: no office")
            << "SQLite" << "nula" << "INSERT INTO RUzivatelia VALUES (1, 'nula', 0, '');INSERT INTO RUzivatelia VALUES (2, 'nula', 0, '');"
            << QStringList{} << "" << false;
        // A row with an empty user name grants office 5 to every user. The user's own right-0 row
        // still removes office 1, leaving only E.
        QTest::newRow("a grant with an empty name counts for everybody")
            << "SQLite" << "nula" << "INSERT INTO RUzivatelia VALUES (1, 'nula', 0, '');INSERT INTO RUzivatelia VALUES (5, '', 1, '');"
            << QStringList{} << "E" << false;
        // The doubled quote in the SQL stores a name containing one apostrophe. The expected C
        // shows that the name reaches the rights query as a value and does not break the
        // statement.
        QTest::newRow("an apostrophe in the name stays a text")
            << "SQLite" << "o'brien" << "INSERT INTO RUzivatelia VALUES (3, 'o''brien', 2, '');" << QStringList{} << "C" << false;
        // Each digit after -r picks the office with that number. Here 1 and 3 give A and C, listed
        // in office order.
        QTest::newRow("-r13") << "SQLite" << "hruska" << none << QStringList{"-r13"} << "A C" << false;
        // A character that is not a digit is passed over, so -r12x gives the same offices as -r12.
        QTest::newRow("-r12x") << "SQLite" << "hruska" << none << QStringList{"-r12x"} << "A B" << false;
        QTest::newRow("-r alone") << "SQLite" << "hruska" << none << QStringList{"-r"} << "N A B C E F K" << false;
        // The digits are read one at a time, so -r10 means office 1 and office 0 (N and A), and
        // office 10 (K) is not in the list.
        QTest::newRow("-r10: offices 1 and 0, never 10") << "SQLite" << "hruska" << none << QStringList{"-r10"} << "N A" << false;
        // The next three rows show that switch order matters. -r5 followed by -a gives six
        // offices, -a followed by -r5 gives only E, and a second -r after -a adds its office to
        // the list. Every row with -a shows the settings menu.
        QTest::newRow("-r5 -a") << "SQLite" << "novak" << none << QStringList{"-r5", "-a"} << "A B C E F K" << true;
        QTest::newRow("-a -r5") << "SQLite" << "novak" << none << QStringList{"-a", "-r5"} << "E" << true;
        QTest::newRow("-r5 -a -r6") << "SQLite" << "novak" << none << QStringList{"-r5", "-a", "-r6"} << "E F" << true;
        // The switch is matched by case: uppercase -A leaves the user's own rights and hides the
        // settings menu.
        QTest::newRow("-A does nothing") << "SQLite" << "novak" << none << QStringList{"-A"} << "A B" << false;
        // The statement's user names on the server engine too.
        for (const QString &engine : testEngines()) {
            if (engine == QLatin1String("SQLite"))
                continue;
            QTest::newRow(qPrintable(engine + QStringLiteral(": rows of his own"))) << engine << "novak" << none << QStringList{}
                                                                                     << "A B" << false;
            QTest::newRow(qPrintable(engine + QStringLiteral(": an apostrophe in the name")))
                << engine << "o'brien" << "INSERT INTO RUzivatelia VALUES (3, 'o''brien', 2, '');" << QStringList{} << "C" << false;
            QTest::newRow(qPrintable(engine + QStringLiteral(": -r5 -a"))) << engine << "novak" << none
                                                                            << QStringList{"-r5", "-a"} << "A B C E F K" << true;
        }
    }
    // The ini here has Zmena=1 only, with no control code or attachment section, because the case
    // checks the office list and not record storing.
    void officeList()
    {
        QFETCH(QString, engine);
        QFETCH(QString, user);
        QFETCH(QString, rights);
        QFETCH(QStringList, arguments);
        QFETCH(QString, offices);
        QFETCH(bool, settings);
        MainWindowFixture w(setup(user, arguments, QStringLiteral("[Zaznamy]\nZmena=1\n"), MoreOffices + rights, engine));
        // Signs are joined in combo order with single spaces, so an empty list compares equal to
        // the empty string of the "no office" row.
        QCOMPARE(w.officeSigns().join(QLatin1Char(' ')), offices);
        // The settings menu action is visible exactly in the rows whose arguments contain -a.
        QCOMPARE(w.find<QAction>(QStringLiteral("mnuNastavenia"))->isVisible(), settings);
        // The first office is current and its journal of today is open.
        QCOMPARE(w.find<QComboBox>(QStringLiteral("cbRPodatelne"))->currentIndex(), offices.isEmpty() ? -1 : 0);
        // The current office number is looked up by the first sign of the expected list. For "A
        // B", left(1) is "A" and the query returns that office's c_podatelne. With no office,
        // Podatelna is expected to be 0.
        QCOMPARE(int(w.dm->Podatelna), offices.isEmpty() ? 0 : w.scalar(QStringLiteral("select c_podatelne from RPodatelne where znak='%1'")
                                                                        .arg(offices.left(1))).toInt());
        // Both datasets are expected open even for a user with no office at all.
        QVERIFY(w.journal().Active());
        QVERIFY(w.dm->QRSpisy.Active());
        KOLVAR_VERIFY_SCRIPT(w.f.dialogs);
    }

    // Compares a window without switches against one started with -d. Without it, the DBeD_POSTY
    // date edit may be either disabled or read-only. With -d it must be both enabled and writable.
    void dateSwitchOpensTheRecordDate()
    {
        MainWindowFixture plain(setup());
        const auto *plainDate = plain.find<widgets::DBEdit>(QStringLiteral("DBeD_POSTY"));
        QVERIFY(!plainDate->isEnabled() || plainDate->isReadOnly());
        MainWindowFixture w(setup(QStringLiteral("novak"), {QStringLiteral("-d")}));
        const auto *date = w.find<widgets::DBEdit>(QStringLiteral("DBeD_POSTY"));
        QVERIFY(date->isEnabled());
        QVERIFY(!date->isReadOnly());
    }

    // The office column is a combo index: 0 is the office with the write right and 1 is the
    // read-only one.
    void writeRightDecidesTheCommands_data()
    {
        QTest::addColumn<int>("office");
        QTest::addColumn<bool>("write");
        QTest::newRow("office 1: write") << 0 << true;
        QTest::newRow("office 2: read only") << 1 << false;
    }
    // The same thirteen commands, the dialog's store button and the three grids must all follow
    // the write right of the current office together.
    void writeRightDecidesTheCommands()
    {
        QFETCH(int, office);
        QFETCH(bool, write);
        MainWindowFixture w(setup());
        // A record is added first so that commands which depend on a current record are not
        // disabled just because the list is empty.
        w.addRecord({QStringLiteral("D")});
        // Choosing index 1 and then the tested index means the write row (index 0) arrives through
        // a change of office, not only through the window's first setup.
        w.chooseOffice(1);
        w.chooseOffice(office);
        for (const char *name : {"tbDPosta", "tbOPosta", "tbIPosta", "tbZmaz", "PostaNova1", "mnuDPosta1", "mnuKopia1", "PostaZmaz1",
                                 "popSpisyVloz", "popSpisyZmaz", "popDennikNovy", "popDennikZmaz", "popDennikSpis"})
            QVERIFY2(w.command(QString::fromLatin1(name))->isEnabled() == write, name);
        QCOMPARE(w.find<QPushButton>(QStringLiteral("BtnZapis"))->isEnabled(), write);
        // The grids are read-only exactly when the office gives no write right.
        for (const char *name : {"DBgSpisy", "DBgDennik", "DBgNevybavene"})
            QCOMPARE(w.find<widgets::DBGrid>(QString::fromLatin1(name))->isReadOnly(), !write);
        // Viewing, publishing, printing and the rest stay.
        for (const char *name : {"tbOtvor", "PostaOprav1", "popDennikWeb", "tbTlac", "tbFilter", "popSpisyNovy", "ExportToFile"})
            QVERIFY2(w.command(QString::fromLatin1(name))->isEnabled(), name);
        // Without the right a shortcut or a stray call creates nothing either.
        const int records = w.count(QStringLiteral("select count(*) from Kolvar"));
        if (!write) {
            // Triggering the disabled action and calling the slot directly are tried one after the
            // other. Both must be refused by the code itself, not only by the action's enabled
            // state.
            w.find<QAction>(QStringLiteral("mnuDPosta1"))->trigger();
            w.form->DPostaNovaClick();
            QCOMPARE(w.count(QStringLiteral("select count(*) from Kolvar")), records);
            QVERIFY(w.f.dialogs.calls().isEmpty());
        }
    }

    // Ctrl+Delete in the journal grid goes through the same delete command and confirmation as the
    // toolbar, but only in an office with the write right.
    void gridDeletionFollowsTheRight()
    {
        MainWindowFixture w(setup());
        // The first record of the year gets the number shown in the confirmation below, A-240001-.
        const QString id = w.addRecord({QStringLiteral("D")});
        w.chooseOffice(0);
        QVERIFY(w.locate(id));
        widgets::DBGrid *grid = w.find<widgets::DBGrid>(QStringLiteral("DBgDennik"));
        // With the right, Ctrl+Delete is the delete command: its question, its checks.
        w.f.dialogs.queueMessage(MsgResult::Yes);
        QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(w.f.dialogs.titledTexts(), QStringList{QStringLiteral("Potvrď zmazanie: Naozaj zmazať záznam A-240001- ?")});
        QCOMPARE(w.count(QStringLiteral("select count(*) from Kolvar")), 0);

        // Without it, the grids change nothing.
        const QString other = w.addRecord({QStringLiteral("D")});
        w.chooseOffice(1);
        w.showAll();
        QVERIFY(w.locate(other));
        // Clearing the recorded calls lets the check below prove that neither key press asked
        // anything.
        w.f.dialogs.clear();
        QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
        QTest::keyClick(w.find<widgets::DBGrid>(QStringLiteral("DBgNevybavene")), Qt::Key_Delete, Qt::ControlModifier);
        QVERIFY(w.f.dialogs.calls().isEmpty());
        QCOMPARE(w.count(QStringLiteral("select count(*) from Kolvar")), 1);
        // Column 4 of the grid's model must not carry the editable flag either, so an edit cannot
        // start from the cell.
        QVERIFY(!(grid->model()->flags(grid->model()->index(0, 4)) & Qt::ItemIsEditable));
    }

    // One row for each way of closing the main window: three actions, the Koniec button and the
    // window's own close.
    void closingAsksFromEveryPath_data()
    {
        QTest::addColumn<QString>("path");
        for (const char *p : {"tbKoniec", "mnuKoniec", "popKoniec", "btnKoniec", "close box"})
            QTest::newRow(p) << p;
    }
    void closingAsksFromEveryPath()
    {
        QFETCH(QString, path);
        MainWindowFixture w(setup());
        w.form->show();
        // Each path is driven the way a user would reach it, and every path must ask the same
        // question before closing.
        auto close = [&] {
            if (path == QLatin1String("btnKoniec"))
                w.find<QPushButton>(QStringLiteral("btnKoniec"))->click();
            else if (path == QLatin1String("close box"))
                w.form->close();
            else
                w.form->findChild<QAction *>(path)->trigger();
        };
        // Answering No must leave the window shown and its journal dataset still open.
        w.f.dialogs.queueMessage(MsgResult::No);
        close();
        QVERIFY(w.form->isVisible());
        QVERIFY(w.journal().Active());
        // Answering Yes must hide the window and close both datasets.
        w.f.dialogs.queueMessage(MsgResult::Yes);
        close();
        QVERIFY(!w.form->isVisible());
        QVERIFY(!w.journal().Active());
        QVERIFY(!w.dm->QRSpisy.Active());
        // Exactly two questions are expected, one per attempt, all with the same text, icon and
        // Yes/No buttons.
        const QList<Call> calls = w.f.dialogs.calls();
        QCOMPARE(calls.size(), 2);
        for (const Call &c : calls) {
            QCOMPARE(c.text, QStringLiteral("Skutočne ukončiť program?"));
            QCOMPARE(c.icon, MsgIcon::Information);
            QCOMPARE(c.buttons, widgets::MsgButtons::YesNo);
        }
    }

    // What a clerk typed into the journal grid and did not store yet is stored through the
    // rules (change log, control code) before the program closes or the office changes. A change
    // the rules refuse is shown with the reason; the clerk goes back to it or lets it go.
    void typedGridEditIsNotLost_data()
    {
        // Six rows in all: each way of leaving is combined with storing, refusing and going back,
        // and refusing and letting go.
        QTest::addColumn<QString>("leaving");  // "close" or "office"
        QTest::addColumn<QString>("answer");   // to the database's refusal: "back" or "discard"; none: stored
        for (const char *leaving : {"close", "office"}) {
            QTest::addRow("%s: stored", leaving) << leaving << "";
            QTest::addRow("%s: refused, back to it", leaving) << leaving << "back";
            QTest::addRow("%s: refused, let go", leaving) << leaving << "discard";
        }
    }
    void typedGridEditIsNotLost()
    {
        QFETCH(QString, leaving);
        QFETCH(QString, answer);
        // This ini drops the attachment section while keeping the change log and control codes,
        // which the count and the audit at the end depend on.
        MainWindowFixture w(setup(QStringLiteral("novak"), {}, QStringLiteral("[Zaznamy]\nZmena=1\nKontrolnyKod=1\n")));
        // A record registered as the program does it.
        w.f.dialogs.queueModal([&w](QDialog *dialog) {
            w.field("odosielatel").setAsString(QStringLiteral("Mestská polícia"));
            w.field("vec").setAsString(QStringLiteral("Žiadosť"));
            dialog->findChild<QPushButton *>(QStringLiteral("BtnZapis"))->click();
            return int(QDialog::Accepted);
        });
        w.form->DPostaNovaClick();
        const QString id = w.field("id_posty").AsString();
        QCOMPARE(w.value(id, "vec"), QStringLiteral("Žiadosť"));
        // In the refused rows an SQLite trigger aborts every UPDATE on Kolvar, so storing the grid
        // edit fails in the database and not in the program's own checks.
        if (!answer.isEmpty()) {
            w.dm->DBR.execute(QStringLiteral("CREATE TRIGGER nie BEFORE UPDATE ON Kolvar BEGIN SELECT RAISE(ABORT, 'zmena zakázaná'); END"));
            w.dm->Unlock();
        }
        w.showAll();
        w.form->show();
        QVERIFY(QTest::qWaitForWindowActive(w.form.get()));
        widgets::DBGrid *grid = w.find<widgets::DBGrid>(QStringLiteral("DBgDennik"));
        // The column is found by field name through the dataset model, not by a fixed position, so
        // a reordered grid does not break the case.
        const QModelIndex cell = grid->model()->index(0, grid->datasetModel()->columnOf(QStringLiteral("Odosielatel")));
        grid->setFocus();
        grid->setCurrentIndex(cell);
        // edit() opens the cell's editor widget, which indexWidget() then returns for typing into.
        grid->edit(cell);
        QWidget *editor = grid->indexWidget(cell);
        QVERIFY(editor);
        // Ctrl+A selects the current sender so the typed text replaces it instead of being
        // appended to it.
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, QStringLiteral("Staznost"));
        // Typing alone has put the journal into editing, so the edit is still waiting when the
        // window is left.
        QVERIFY(w.journal().IsEditing());

        QString refusal;
        if (!answer.isEmpty()) {
            // The refusal box's label text is kept for the check below. The box is closed with
            // btnSpat for "back" and btnZahodit for "discard".
            w.f.dialogs.queueModal([&refusal, answer](QDialog *box) {
                refusal = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"))->text();
                box->findChild<QPushButton *>(answer == QLatin1String("back") ? QStringLiteral("btnSpat") : QStringLiteral("btnZahodit"))->click();
                return int(QDialog::Rejected);
            });
        }
        // When closing, the exit question is answered Yes so that closing goes on to store the
        // typed edit.
        if (leaving == QLatin1String("close"))
            w.f.dialogs.queueMessage(MsgResult::Yes);
        if (!answer.isEmpty())
            w.f.dialogs.queueMessage(MsgResult::Ok);  // the database's refusal
        // Both ways of leaving go through the same handling of a pending edit: closing the window,
        // or choosing office index 1.
        if (leaving == QLatin1String("close")) {
            w.form->close();
        } else {
            w.chooseOffice(1);
        }
        KOLVAR_VERIFY_SCRIPT(w.f.dialogs);
        // Worked through for "discard": stored is false and left is true, so the sender keeps its
        // old value, the window closes or the combo moves to 1, and nothing stays in editing. For
        // "back", left is false and everything stays where it was.
        const bool stored = answer.isEmpty();
        const bool left = answer != QLatin1String("back");
        // The sender is read from the database, so the typed text counts only if it was actually
        // written.
        QCOMPARE(w.value(id, "odosielatel"), stored ? QStringLiteral("Staznost") : QStringLiteral("Mestská polícia"));
        if (!answer.isEmpty())
            QVERIFY2(refusal.contains(QStringLiteral("nepodarilo zapísať do databázy")), qPrintable(refusal));
        if (leaving == QLatin1String("close"))
            QCOMPARE(w.form->isVisible(), !left);
        else
            QCOMPARE(w.find<QComboBox>(QStringLiteral("cbRPodatelne"))->currentIndex(), left ? 1 : 0);
        // After "Späť k úprave" the row is in editing again with what was typed, for the clerk to
        // correct; stored or let go, nothing of it is left waiting.
        QCOMPARE(w.journal().IsEditing(), !left);
        if (!left)
            QCOMPARE(w.field("odosielatel").AsString(), QStringLiteral("Staznost"));
        else
            QVERIFY(!w.journal().UpdatesPending());
        // Exactly one change-log row of action 1 is expected, and only when the edit was stored. A
        // refused edit leaves no log row.
        QCOMPARE(w.count(QStringLiteral("select count(*) from KolvarZmeny where id_posty='%1' and akcia=1").arg(id)), stored ? 1 : 0);
        // Whatever happened, the journal holds nothing the audit would find.
        audit::Options options;
        options.checkControlCodes = true;
        options.now = w.now;
        QCOMPARE(int(audit::run(w.dm->DBR, options).findings.size()), 0);
    }

    // The pages switch by keyboard wherever the focus is: Ctrl+PgDn and Ctrl+PgUp in turn, and
    // each page's Alt key; a push button with the focus is pressed by Enter, an Alt key presses
    // its button or menu item (not only focuses it).
    void keyboard_data()
    {
        // Each entry is either a key sequence sent to the current focus widget, or "Enter on "
        // followed by a button's object name.
        QTest::addColumn<QStringList>("keys");  // "Ctrl+PgDown", "Alt+S", "Enter on btnDennikFilter", ...
        QTest::addColumn<QString>("page");
        QTest::addColumn<bool>("panelShown");
        QTest::addColumn<bool>("closeAsked");
        QTest::newRow("Ctrl+PgDn from the journal grid") << QStringList{"Ctrl+PgDown"} << "tabNevybavene" << false << false;
        // From the journal page, two Ctrl+PgDn reach tabRSpisy, and the Ctrl+PgUp row lands on
        // that same page from the start.
        QTest::newRow("Ctrl+PgDn twice comes round") << QStringList{"Ctrl+PgDown", "Ctrl+PgDown"} << "tabRSpisy" << false << false;
        QTest::newRow("Ctrl+PgUp") << QStringList{"Ctrl+PgUp"} << "tabRSpisy" << false << false;
        QTest::newRow("Alt keys of the pages") << QStringList{"Alt+E", "Alt+S", "Alt+R"} << "tabKolvar" << false << false;
        // panelShown means the filter group box became visible. closeAsked means exactly one exit
        // question was asked.
        QTest::newRow("Enter on Filter") << QStringList{"Enter on btnDennikFilter"} << "tabKolvar" << true << false;
        QTest::newRow("Alt+F") << QStringList{"Alt+F"} << "tabKolvar" << true << false;
        QTest::newRow("Alt+N: Najdi") << QStringList{"Alt+N"} << "tabKolvar" << true << false;
        QTest::newRow("Enter on Koniec") << QStringList{"Enter on btnKoniec"} << "tabKolvar" << false << true;
        QTest::newRow("Alt+I: the Koniec button") << QStringList{"Alt+I"} << "tabKolvar" << false << true;
        QTest::newRow("Alt+K: the Koniec menu") << QStringList{"Alt+K"} << "tabKolvar" << false << true;
    }
    // Each case starts on the journal page with the focus in the journal grid, because the page
    // keys must work from inside a grid too.
    void keyboard()
    {
        QFETCH(QStringList, keys);
        QFETCH(QString, page);
        QFETCH(bool, panelShown);
        QFETCH(bool, closeAsked);
        MainWindowFixture w(setup());
        w.form->show();
        QVERIFY(QTest::qWaitForWindowActive(w.form.get()));
        w.find<widgets::DBGrid>(QStringLiteral("DBgDennik"))->setFocus();
        // The exit question is answered No so the window stays open for the checks that follow.
        if (closeAsked)
            w.f.dialogs.queueMessage(MsgResult::No);
        for (const QString &key : keys) {
            // The focus widget is read again for each key, since a previous key may have moved the
            // focus to another page.
            QWidget *target = QApplication::focusWidget();
            QVERIFY(target);
            if (key.startsWith(QLatin1String("Enter on "))) {
                // mid(9) drops the nine characters of "Enter on " and leaves the button's object
                // name.
                auto *button = w.form->findChild<QPushButton *>(key.mid(9));
                button->setFocus();
                QTest::keyClick(button, Qt::Key_Return);
            } else {
                const QKeySequence sequence(key == QLatin1String("Ctrl+PgDown") ? QStringLiteral("Ctrl+PgDown") : key);
                QTest::keySequence(target, sequence);
            }
        }
        // The page is compared by object name once all the keys are sent.
        QCOMPARE(w.find<QTabWidget>(QStringLiteral("pcKolvar"))->currentWidget()->objectName(), page);
        // A button's Alt key shows it pressed first and clicks it a moment later.
        QTRY_COMPARE(w.find<QGroupBox>(QStringLiteral("gbFilter"))->isVisible(), panelShown);
        // The call count is polled as well, since a button's Alt key clicks it only after a delay.
        QTRY_COMPARE(w.f.dialogs.calls().size(), closeAsked ? 1 : 0);
        if (closeAsked)
            QCOMPARE(w.f.dialogs.calls().at(0).text, QStringLiteral("Skutočne ukončiť program?"));
        // In every row the window is still shown: no row closes it, and the exit question is
        // answered No.
        QVERIFY(w.form->isVisible());
    }

    void newRecord_data()
    {
        // The command is an action's object name, the kind is the expected typ_posty1 letter, and
        // dossierPage says whether the command is triggered from the dossier page.
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("dossierPage");
        QTest::newRow("incoming from the toolbar") << "tbDPosta" << "D" << false;
        QTest::newRow("outgoing from the menu") << "mnuOPosta1" << "O" << false;
        QTest::newRow("internal from the popup") << "popIPosta" << "I" << false;
        QTest::newRow("incoming into the dossier") << "popSpisyVlozDPosta" << "D" << true;
    }
    void newRecord()
    {
        QFETCH(QString, command);
        QFETCH(QString, kind);
        QFETCH(bool, dossierPage);
        // An open dossier of office 1 is inserted, so the dossier page has a current dossier to
        // place the new record in.
        const QString dossier = QStringLiteral("INSERT INTO RSpisy (c_podatelne, id_spisu, popis, kto_zapis, stav_spisu) "
                                               "VALUES (1, 'A-230005-', 'Stavba', 'novak', 0);");
        MainWindowFixture w(setup(QStringLiteral("novak"), {}, QStringLiteral("[Zaznamy]\nZmena=1\nKontrolnyKod=1\n"), dossier));
        if (dossierPage)
            w.showPage(QStringLiteral("tabRSpisy"));
        w.queueConfirm();
        w.form->findChild<QAction *>(command)->trigger();
        KOLVAR_VERIFY_SCRIPT(w.f.dialogs);
        // This is the first record of the year in the office, so it is expected to get the first
        // number.
        const QString id = QStringLiteral("A-240001-");
        QCOMPARE(w.value(id, "typ_posty1"), kind);
        QCOMPARE(w.value(id, "odosielatel"), QStringLiteral("Mestská polícia"));
        // The addressee left empty is stored empty, not as the placeholder.
        QCOMPARE(w.value(id, "adresat"), QString());
        // Only the record created from the dossier page gets the dossier id. The others are stored
        // with an empty one.
        QCOMPARE(w.value(id, "id_spisu"), dossierPage ? QStringLiteral("A-230005-") : QString());
        // Creating a record writes exactly one change-log row of action 0.
        QCOMPARE(w.count(QStringLiteral("select count(*) from KolvarZmeny where id_posty='A-240001-' and akcia=0")), 1);
        // The grid shows it, on the last row.
        QCOMPARE(w.field("id_posty").AsString(), id);
        // RecNo equal to RecordCount means the journal is positioned on its last row, where the
        // new record appears.
        QCOMPARE(w.journal().RecNo(), w.journal().RecordCount());
        QVERIFY(w.dm->KontrolnyKodOK());
    }

    // On the dossier page with no dossier chosen, creation warns with an error box, still opens
    // the dialog, and stores the record with an empty or null dossier id.
    void newRecordOnTheDossierPageWithoutDossier()
    {
        MainWindowFixture w(setup());
        w.showPage(QStringLiteral("tabRSpisy"));
        // Ok answers the missing-dossier error. The queued confirmation then fills and stores the
        // dialog that still opens.
        w.f.dialogs.queueMessage(MsgResult::Ok);
        w.queueConfirm();
        w.form->DPostaNovaClick();
        QCOMPARE(w.f.dialogs.titledTexts(), QStringList{QStringLiteral("Nový záznam: Nie je zvolený spis!")});
        QCOMPARE(w.f.dialogs.calls().first().icon, MsgIcon::Error);
        // The dialog still opened and the record went in without a dossier.
        QCOMPARE(w.count(QStringLiteral("select count(*) from Kolvar where odosielatel='Mestská polícia' and "
                                        "(id_spisu is null or id_spisu='')")),
                 1);
    }

    void cancelledCreationLeavesNoRecord_data()
    {
        // The policy is written as Zmena in the ini: 0 for strict and 1 for same-day changes. A
        // cancelled creation must leave nothing under either.
        QTest::addColumn<int>("policy");
        QTest::newRow("strict") << 0;
        QTest::newRow("same day") << 1;
    }
    void cancelledCreationLeavesNoRecord()
    {
        QFETCH(int, policy);
        MainWindowFixture w(setup(QStringLiteral("novak"), {}, QStringLiteral("[Zaznamy]\nZmena=%1\nKontrolnyKod=1\n").arg(policy)));
        // One kept record shows that the cancellation removes only its own row, not the records
        // around it.
        const QString kept = w.addRecord({QStringLiteral("D")});
        w.chooseOffice(0);
        // The detail dialog is closed with Rejected, as a Cancel press would do.
        w.f.dialogs.queueModalResult(QDialog::Rejected);
        w.form->OPostaNovaClick();
        QCOMPARE(w.count(QStringLiteral("select count(*) from Kolvar")), 1);
        // Only the kept record may have change-log rows, so the cancelled one left no creation
        // entry.
        QCOMPARE(w.count(QStringLiteral("select count(*) from KolvarZmeny where id_posty<>'%1'").arg(kept)), 0);
        QCOMPARE(w.journal().RecordCount(), 1);
        QCOMPARE(w.journal().ChangeCount(), 0);
        // The number is free again.
        QCOMPARE(w.dm->NextCPosty(1), 240002);
    }

    // The copy takes the source's kind, reference, addressee, subject, note, sheet count and issue
    // date, but gets its own number, the current user as creator and an empty sender.
    void copyTakesTheDescriptiveColumns()
    {
        MainWindowFixture w(setup());
        // The source is an outgoing record created by another user. The fourth value is what the
        // final check expects to end up as an empty sender.
        const QString source = w.addRecord({QStringLiteral("O"), 0, QStringLiteral("kovacova"), QStringLiteral("-")});
        w.chooseOffice(0);
        QVERIFY(w.locate(source));
        // The reference, note and sheet count are posted before copying so the copy has non-empty
        // values to carry over.
        w.journal().Edit();
        w.field("znacka").setAsString(QStringLiteral("A1-05"));
        w.field("poznamka").setAsString(QStringLiteral("urgentné"));
        w.field("listy").setAsInteger(3);
        w.journal().Post();
        w.f.dialogs.queueModal([&](QDialog *dialog) {
            dialog->findChild<QPushButton *>(QStringLiteral("BtnZapis"))->click();
            return int(QDialog::Accepted);
        });
        w.find<QAction>(QStringLiteral("mnuKopia1"))->trigger();
        KOLVAR_VERIFY_SCRIPT(w.f.dialogs);
        const QString copy = QStringLiteral("A-240002-");
        // Each column is compared as stored in the database, and a failure names the column.
        for (const char *column : {"typ_posty1", "znacka", "adresat", "vec", "poznamka", "listy", "d_vystav"})
            QVERIFY2(w.value(copy, column) == w.value(source, column), column);
        // Its own number, creator and date; a sender that was the placeholder is empty.
        QCOMPARE(w.value(copy, "kto_zapis"), QStringLiteral("novak"));
        // c_posty is the number the id is built from, here the second one of the year.
        QCOMPARE(w.value(copy, "c_posty"), QStringLiteral("240002"));
        QCOMPARE(w.value(copy, "odosielatel"), QString());
    }

    // A copy that fails part-way says why and leaves no half-made row in the list: the next
    // click writes only what it was asked to.
    void failedCopyLeavesNothingForTheNextClick()
    {
        MainWindowFixture w(setup());
        const QString source = w.addRecord({QStringLiteral("D")});
        w.chooseOffice(0);
        QVERIFY(w.locate(source));
        // An invoice in another currency: the copy asks for the rate and gets no number.
        w.journal().Edit();
        w.field("znacka").setAsString(QStringLiteral("EF10"));
        w.field("mena").setAsString(QStringLiteral("CZK"));
        w.f.dialogs.queueInput(QStringLiteral("25"));
        w.field("hodnota").setAsFloat(250);
        // PostZaznam() reports through written whether the row was stored, so the source is known
        // to be in the database before copying.
        QVERIFY(w.dm->PostZaznam().written);
        const int rows = w.journal().RecordCount();
        w.f.dialogs.clear();
        // The copy's rate prompt gets the invalid "abc". Ok answers the error message that
        // follows.
        w.f.dialogs.queueInput(QStringLiteral("abc"));
        w.f.dialogs.queueMessage(MsgResult::Ok);
        w.find<QAction>(QStringLiteral("mnuKopia1"))->trigger();
        KOLVAR_VERIFY_SCRIPT(w.f.dialogs);
        // The only message is the invalid-number notice, and no modal dialog opened, so the copy
        // stopped before the detail dialog.
        QCOMPARE(w.f.dialogs.texts(), QStringList{QStringLiteral("\"abc\" nie je platné číslo")});
        QVERIFY(w.f.dialogs.calls(widgets::ScriptedDialogService::CallKind::Modal).isEmpty());
        // Browse state with an unchanged row count and change count means the failed copy left no
        // appended row waiting in the dataset.
        QCOMPARE(w.journal().State(), db::DatasetState::Browse);
        QCOMPARE(w.journal().RecordCount(), rows);
        QCOMPARE(w.journal().ChangeCount(), 0);
        QCOMPARE(w.count(QStringLiteral("select count(*) from Kolvar")), 1);

        // The next clicks: a move in the list, then a new record confirmed.
        // Neither key makes a row at the end of the list: a new record comes only from its commands.
        for (const Qt::Key key : {Qt::Key_Down, Qt::Key_Insert}) {
            QTest::keyClick(w.find<widgets::DBGrid>(QStringLiteral("DBgDennik")), key);
            QCOMPARE(w.journal().State(), db::DatasetState::Browse);
            QCOMPARE(w.journal().RecordCount(), rows);
        }
        // The following creation must store only its own values. An empty reference shows that
        // nothing from the failed copy leaked into it.
        w.queueConfirm();
        w.find<QAction>(QStringLiteral("tbDPosta"))->trigger();
        KOLVAR_VERIFY_SCRIPT(w.f.dialogs);
        QCOMPARE(w.count(QStringLiteral("select count(*) from Kolvar")), 2);
        const QString next = QStringLiteral("A-240002-");
        QCOMPARE(w.value(next, "odosielatel"), QStringLiteral("Mestská polícia"));
        QCOMPARE(w.value(next, "znacka"), QString());
        QCOMPARE(w.count(QStringLiteral("select count(*) from KolvarZmeny where id_posty='%1' and akcia=0").arg(next)), 1);
    }

    // A reply's proposed addressee and subject are shown in the dialog and may be changed there,
    // under the strict policy too.
    void replyProposalsAreEditable()
    {
        // Zmena=0 is the strict policy, under which the reply's proposals must still be editable
        // in the dialog.
        MainWindowFixture w(setup(QStringLiteral("novak"), {}, QStringLiteral("[Zaznamy]\nZmena=0\nKontrolnyKod=1\n[Prilohy]\nAdresar=Databaza\n")));
        const QString original = w.addRecord({QStringLiteral("D")});
        w.chooseOffice(0);
        QVERIFY(w.locate(original));
        QString shownAddressee, shownSubject;
        bool addresseeEnabled = false, subjectEnabled = false;
        // The handler records what the dialog shows and whether the addressee combo and subject
        // edit accept changes before it types over the subject.
        w.f.dialogs.queueModal([&](QDialog *dialog) {
            auto *addressee = dialog->findChild<QComboBox *>(QStringLiteral("DBcbADRESAT"));
            auto *subject = dialog->findChild<QLineEdit *>(QStringLiteral("DBeVEC"));
            shownAddressee = addressee->currentText();
            shownSubject = subject->text();
            addresseeEnabled = addressee->isEnabled() && addressee->isEditable();
            subjectEnabled = subject->isEnabled() && !subject->isReadOnly();
            subject->setFocus();
            subject->selectAll();
            // Typed keys carry Latin-1 text only.
            QTest::keyClicks(subject, QStringLiteral("Odpoved na poziadavku"));
            dialog->findChild<QComboBox *>(QStringLiteral("DBcbODOSIELATEL"))->setFocus();
            // A sender is set on the field so the reply has one before the store button is
            // pressed.
            w.field("odosielatel").setAsString(QStringLiteral("Ekonomický odbor"));
            dialog->findChild<QPushButton *>(QStringLiteral("BtnZapis"))->click();
            return int(QDialog::Accepted);
        });
        w.find<QAction>(QStringLiteral("mnuOdpoved1"))->trigger();
        KOLVAR_VERIFY_SCRIPT(w.f.dialogs);
        // The addressee and subject proposed by the reply are expected to be the original record's
        // values.
        QCOMPARE(shownAddressee, QStringLiteral("Ján Kováč"));
        QCOMPARE(shownSubject, QStringLiteral("Žiadosť"));
        QVERIFY(addresseeEnabled);
        QVERIFY(subjectEnabled);
        const QString reply = QStringLiteral("A-240002-");
        // The stored reply keeps the proposed addressee and the typed subject, and gets one
        // creation row in the change log.
        QCOMPARE(w.value(reply, "adresat"), QStringLiteral("Ján Kováč"));
        QCOMPARE(w.value(reply, "vec"), QStringLiteral("Odpoved na poziadavku"));
        QCOMPARE(w.count(QStringLiteral("select count(*) from KolvarZmeny where id_posty='%1' and akcia=0").arg(reply)), 1);
    }

    // A related record points id_rodica at the head of its chain. The head points at itself, and a
    // record related to a later member still points at the head.
    void relatedRecordsShareTheChainHead()
    {
        MainWindowFixture w(setup());
        const QString head = w.addRecord({QStringLiteral("I")});
        w.chooseOffice(0);
        QVERIFY(w.locate(head));
        w.queueConfirm();
        w.find<QAction>(QStringLiteral("popSuvisiaca"))->trigger();
        // Creating the first related record also sets the head's own id_rodica to its own id.
        QCOMPARE(w.value(head, "id_rodica"), head);
        const QString second = QStringLiteral("A-240002-");
        QCOMPARE(w.value(second, "id_rodica"), head);
        // The related record keeps the kind of the record it was made from.
        QCOMPARE(w.value(second, "typ_posty1"), QStringLiteral("I"));
        // Related to the second: still the chain's head.
        QVERIFY(w.locate(second));
        w.queueConfirm();
        // The slot is called directly here while the popup action was used above, so both paths
        // are covered.
        w.form->mnuSuvisiaca1Click();
        QCOMPARE(w.value(QStringLiteral("A-240003-"), "id_rodica"), head);
        KOLVAR_VERIFY_SCRIPT(w.f.dialogs);
    }

    void replyTurnsTheKind_data()
    {
        // The reply's kind is worked out from the original's kind: incoming gives outgoing, and
        // outgoing or internal gives incoming.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reply");
        QTest::newRow("incoming") << "D" << "O";
        QTest::newRow("outgoing") << "O" << "D";
        QTest::newRow("internal") << "I" << "D";
    }
    void replyTurnsTheKind()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reply);
        MainWindowFixture w(setup());
        const QString original = w.addRecord({kind});
        w.chooseOffice(0);
        QVERIFY(w.locate(original));
        // The original is put into a dossier first, so the check below can see that the reply
        // takes the same dossier.
        w.journal().Edit();
        w.field("id_spisu").setAsString(QStringLiteral("A-230005-"));
        w.journal().Post();
        w.queueConfirm();
        w.find<QAction>(QStringLiteral("mnuOdpoved1"))->trigger();
        const QString id = QStringLiteral("A-240002-");
        QCOMPARE(w.value(id, "typ_posty1"), reply);
        QCOMPARE(w.value(id, "id_spisu"), QStringLiteral("A-230005-"));
        // Unlike a related record, a reply gets no chain head.
        QCOMPARE(w.value(id, "id_rodica"), QString());
    }

    void editChecks()
    {
        MainWindowFixture w(setup());
        const QString today = w.addRecord({QStringLiteral("D")});
        // The second value is the age in days, so this record is dated a day earlier than the
        // fixture's today.
        const QString yesterday = w.addRecord({QStringLiteral("D"), 1});
        w.showAll();

        // A record of yesterday: a notice, then the dialog all the same.
        QVERIFY(w.locate(yesterday));
        // For an old record the notice is answered Ok, and the dialog that still opens is
        // cancelled with Rejected.
        w.f.dialogs.queueMessage(MsgResult::Ok);
        w.f.dialogs.queueModalResult(QDialog::Rejected);
        w.find<QAction>(QStringLiteral("popDennikOprav"))->trigger();
        QCOMPARE(w.f.dialogs.titledTexts(), QStringList{QStringLiteral("Upozornenie: Staré záznamy nie je možné opravovať !")});
        QCOMPARE(w.f.dialogs.calls().first().icon, MsgIcon::Information);
        // Exactly one modal dialog opened after the notice, so editing goes on despite the
        // warning.
        QCOMPARE(w.f.dialogs.calls(widgets::ScriptedDialogService::CallKind::Modal).size(), 1);

        // Changed behind the program's back: a warning and no dialog.
        auto other = w.f.connect();
        other->execute(QStringLiteral("UPDATE Kolvar SET vec='Iné' WHERE id_posty='%1'").arg(today));
        other->SQLTransaction().Commit();
        w.showAll();
        QVERIFY(w.locate(today));
        w.f.dialogs.clear();
        w.f.dialogs.queueMessage(MsgResult::Ok);
        // Double-clicking the grid goes through the same checks as the edit command.
        w.form->DBgDennikDblClick();
        // The two lines of the warning are separated by a carriage return inside one message text.
        QCOMPARE(w.f.dialogs.titledTexts(), QStringList{QStringLiteral("Výstraha!: Kontrolný kód záznamu nesúhlasí!\r"
                                                          "Záznam mohol byť neoprávnene zmenený alebo poškodený!")});
        QCOMPARE(w.f.dialogs.calls().first().icon, MsgIcon::Error);
        // No dialog opened and the journal is still browsing, so a record failing its control code
        // cannot be edited.
        QVERIFY(w.f.dialogs.calls(widgets::ScriptedDialogService::CallKind::Modal).isEmpty());
        QCOMPARE(w.journal().State(), db::DatasetState::Browse);
    }

    void deleteChecks_data()
    {
        // Each row gives the policy, the record's age in days, its creator, the answer to the
        // confirmation, the expected refusal text (empty if none) and the expected outcome.
        QTest::addColumn<int>("policy");
        QTest::addColumn<int>("daysAgo");
        QTest::addColumn<QString>("creator");
        QTest::addColumn<MsgResult>("answer");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QString>("after");  // "gone", "kept" or "marked" (stav_posty -1)
        QTest::newRow("answered No") << 1 << 0 << "novak" << MsgResult::No << "" << "kept";
        QTest::newRow("yesterday") << 1 << 1 << "novak" << MsgResult::Yes << "Staré záznamy nie je možné zmazať !" << "kept";
        // Policy 2 lets a record of yesterday be deleted, while policy 1 refuses it.
        QTest::newRow("yesterday, free policy") << 2 << 1 << "novak" << MsgResult::Yes << "" << "gone";
        QTest::newRow("somebody else's") << 1 << 0 << "kovacova" << MsgResult::Yes << "Záznam môže zmazať len ten kto ho vytvoril !"
                                         << "kept";
        // A creator that differs from the user only by letter case is refused, so the creator
        // comparison is case-sensitive.
        QTest::newRow("name differs in case") << 1 << 0 << "Novak" << MsgResult::Yes
                                              << "Záznam môže zmazať len ten kto ho vytvoril !" << "kept";
        QTest::newRow("own of today") << 1 << 0 << "novak" << MsgResult::Yes << "" << "gone";
        // Under the strict policy the row is kept and marked with stav_posty -1 instead of being
        // deleted.
        QTest::newRow("strict policy marks it") << 0 << 0 << "novak" << MsgResult::Yes << "" << "marked";
    }
    void deleteChecks()
    {
        QFETCH(int, policy);
        QFETCH(int, daysAgo);
        QFETCH(QString, creator);
        QFETCH(MsgResult, answer);
        QFETCH(QString, refusal);
        QFETCH(QString, after);
        MainWindowFixture w(setup(QStringLiteral("novak"), {}, QStringLiteral("[Zaznamy]\nZmena=%1\nKontrolnyKod=1\n").arg(policy)));
        const QString id = w.addRecord({QStringLiteral("D"), daysAgo, creator});
        w.showAll();
        QVERIFY(w.locate(id));
        // A record that may not be deleted is refused before anything is asked.
        w.f.dialogs.queueMessage(refusal.isEmpty() ? answer : MsgResult::Ok);
        w.find<QAction>(QStringLiteral("tbZmaz"))->trigger();
        KOLVAR_VERIFY_SCRIPT(w.f.dialogs);
        const QList<Call> calls = w.f.dialogs.calls();
        // Exactly one call is expected either way, so a refused record never reaches the
        // confirmation.
        QCOMPARE(calls.size(), 1);
        if (refusal.isEmpty()) {
            QCOMPARE(calls.first().title, QStringLiteral("Potvrď zmazanie"));
            QCOMPARE(calls.first().text, QStringLiteral("Naozaj zmazať záznam %1 ?").arg(id));
            QCOMPARE(calls.first().icon, MsgIcon::Question);
            QCOMPARE(calls.first().buttons, widgets::MsgButtons::YesNo);
            // Enter does not delete.
            QCOMPARE(calls.first().defaultButton, MsgResult::No);
        } else {
            QCOMPARE(calls.first().title, QStringLiteral("Upozornenie"));
            QCOMPARE(calls.first().text, refusal);
            QCOMPARE(calls.first().icon, MsgIcon::Error);
        }
        const int rows = w.count(QStringLiteral("select count(*) from Kolvar"));
        // Only a "gone" outcome removes the row. A kept row must still have state 0 and a marked
        // one -1.
        QCOMPARE(rows, after == QLatin1String("gone") ? 0 : 1);
        if (rows)
            QCOMPARE(w.value(id, "stav_posty"), after == QLatin1String("marked") ? QStringLiteral("-1") : QStringLiteral("0"));
    }

    void publishToggle_data()
    {
        // The toggle flips the bit of value 2 in stav_posty and leaves the others alone. 0 becomes
        // 2, and 5 (binary 101) becomes 7 (binary 111).
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("toggled");
        QTest::addColumn<bool>("checkedBefore");
        QTest::newRow("plain") << 0 << 2 << false;
        QTest::newRow("other bits stay") << 5 << 7 << false;
        // -1 has every bit set in two's complement, so the menu shows it as checked, and clearing
        // the bit of value 2 gives -3.
        QTest::newRow("deleted counts as published") << -1 << -3 << true;
    }
    void publishToggle()
    {
        QFETCH(int, state);
        QFETCH(int, toggled);
        QFETCH(bool, checkedBefore);
        MainWindowFixture w(setup());
        // The record belongs to another user, and the case runs in the read-only office to show
        // that publishing needs neither the write right nor ownership.
        const QString id = w.addRecord({QStringLiteral("D"), 0, QStringLiteral("kovacova")});
        w.chooseOffice(1);  // only reading: publishing needs no right
        w.showAll();
        QVERIFY(w.locate(id));
        w.journal().Edit();
        w.field("stav_posty").setAsInteger(state);
        w.journal().Post();
        // The checked state is read after the popup handler runs, since that is what refreshes it
        // from the current record.
        w.form->popupKolvarPopup();
        QCOMPARE(w.find<QAction>(QStringLiteral("popDennikWeb"))->isChecked(), checkedBefore);
        w.find<QAction>(QStringLiteral("popDennikWeb"))->trigger();
        QCOMPARE(w.value(id, "stav_posty").toInt(), toggled);
        w.form->popupKolvarPopup();
        QCOMPARE(w.find<QAction>(QStringLiteral("popDennikWeb"))->isChecked(), !checkedBefore);
        // A second toggle through the slot must bring stav_posty back to its starting value.
        w.form->popDennikWebClick();
        QCOMPARE(w.value(id, "stav_posty").toInt(), state);
        // Both toggles keep the control code valid and ask nothing.
        QVERIFY(w.dm->KontrolnyKodOK());
        QVERIFY(w.f.dialogs.calls().isEmpty());
    }

    // On an empty journal, edit, publish, delete and copy each return without a question and
    // without writing a row.
    void emptyListCommandsDoNothing()
    {
        MainWindowFixture w(setup());
        w.form->DBgDennikDblClick();
        w.form->popDennikWebClick();
        w.form->PostaZmaz1Click();
        w.form->mnuKopia1Click();
        QVERIFY(w.f.dialogs.calls().isEmpty());
        QCOMPARE(w.count(QStringLiteral("select count(*) from Kolvar")), 0);
    }

    // engineRows() fills the data table with one row per engine, so this case runs on each engine
    // in turn.
    void takenNumberIsReplacedByTheNextFree_data() { engineRows(); }
    void takenNumberIsReplacedByTheNextFree()
    {
        QFETCH(QString, engine);
        MainWindowFixture w(setup(QStringLiteral("novak"), {}, QStringLiteral("[Zaznamy]\nZmena=1\nKontrolnyKod=1\n"), QString(), engine));
        auto other = w.f.connect();
        // Another workstation stores a record with the same number between numbering and storing.
        auto newRecord = w.journal().OnNewRecord;
        w.journal().OnNewRecord = [&](db::Query &q) {
            newRecord(q);
            other->execute(QStringLiteral("INSERT INTO Kolvar (c_podatelne, c_posty, id_posty, d_posty, odosielatel) "
                                          "VALUES (1, 240001, 'A-240001-', %1, 'iná stanica')")
                               .arg(w.dm->SQLDate(QDate(2024, 3, 5))));
            other->SQLTransaction().CommitRetaining();
        };
        w.queueConfirm();
        w.form->DPostaNovaClick();
        KOLVAR_VERIFY_SCRIPT(w.f.dialogs);
        // The program's record moves on to the next free number, and the other workstation's
        // record keeps 240001 with its own sender.
        QCOMPARE(w.value(QStringLiteral("A-240002-"), "odosielatel"), QStringLiteral("Mestská polícia"));
        QCOMPARE(w.value(QStringLiteral("A-240001-"), "odosielatel"), QStringLiteral("iná stanica"));
        QCOMPARE(w.count(QStringLiteral("select count(*) from KolvarZmeny where id_posty='A-240002-' and akcia=0")), 1);
    }

private:
    // Holds the scanner configuration used by every case. QTemporaryDir removes it when the test
    // object is destroyed.
    QTemporaryDir m_saneConfig;
};

KOLVAR_TEST_MAIN(TestKolvar1)
#include "tst_kolvar1.moc"
