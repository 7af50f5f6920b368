/*
 * Tests the dialog layer from four sides: a scripted service that answers message, input, item,
 * file and modal-dialog calls from separate per-kind queues and records every call; the free
 * helpers (inform, warn, confirm, askYesNoCancel, showError, show, showingErrors) that reach
 * whichever service DialogService::instance() returns; the Qt-backed service, driven through its
 * real modal windows; and the application object's handling of exceptions that escape event
 * handlers, plus its refusal to start without a display. Tests that go through the helpers install
 * a ScriptedDialogService with a DialogServiceScope, so the previous service returns when the
 * scope ends. Qt-service tests schedule onNextModal before the blocking call, because that call
 * only returns once the window closes.
 */
#include "TestMain.h"
#include "WidgetHelpers.h"
#include "app/KolvarApplication.h"
#include "util/Errors.h"
#include "widgets/DialogService.h"
#include "widgets/ScriptedDialogService.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>
#include <functional>
#include <stdexcept>

using namespace widgets;
using Kind = ScriptedDialogService::CallKind;

// Registering the enums lets them sit in QVariant, so they can be QTest data columns read back
// with QFETCH.
Q_DECLARE_METATYPE(widgets::MsgIcon)
Q_DECLARE_METATYPE(widgets::MsgButtons)
Q_DECLARE_METATYPE(widgets::MsgResult)
Q_DECLARE_METATYPE(widgets::Choice)

namespace {

// Calls act on the next modal window once its exec() loop runs. act must close the window.
void onNextModal(std::function<void(QWidget *)> act)
{
    // The timer has no parent and lives on the heap because onNextModal returns long before the
    // modal window exists; the timer frees itself once it has found one.
    auto *timer = new QTimer;
    // The window is opened by a call that blocks in exec(); timers still fire inside that nested
    // event loop, so polling every 10 ms finds the window soon after it appears.
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        // Ticks before the dialog is shown see no active modal widget and do nothing, so
        // scheduling early is harmless.
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        // Stopping before act runs means the action fires once only; a second modal opened later,
        // such as an error box, is left to the test. deleteLater is used because this lambda is
        // running inside the timer's own timeout signal.
        timer->stop();
        timer->deleteLater();
        act(modal);
    });
    timer->start();
}

// Sorting makes the comparison independent of the order in which the box returns its buttons,
// which can follow the platform's button layout.
QStringList sortedButtonTexts(const QMessageBox *box)
{
    QStringList texts;
    for (const QAbstractButton *button : box->buttons())
        texts << button->text();
    texts.sort();
    return texts;
}

// Event types at or above QEvent::User belong to the application, so this type cannot clash with
// an event Qt sends on its own.
const QEvent::Type ThrowEventType = QEvent::Type(QEvent::User + 17);

// Handles its custom event by running action, the way a window's handler runs a rule.
class EventTarget : public QObject {
public:
    // Receives the running count, so a test can throw on one delivery only; for example, throwing
    // when the count is 1 lets the second event pass.
    std::function<void(int)> action;
    // Counts every event of the custom type, including one whose action threw.
    int handled = 0;

    bool event(QEvent *e) override
    {
        // Any other event goes to the base class, so the object still handles Qt's own events
        // normally.
        if (e->type() != ThrowEventType)
            return QObject::event(e);
        // Incremented before the action runs, so a delivery that throws is still counted; the
        // escaped-error test relies on this to see 2.
        ++handled;
        if (action)
            action(handled);
        // Returning true tells the event loop the custom event was consumed.
        return true;
    }
};

// The four kinds of thrown value an event handler can let escape: two of the program's exception
// classes, a standard exception, and a plain int that is not an exception class at all.
enum class Thrown { DatabaseError, ConvertError, StdException, NonException };

// Each case throws, so the function never returns and the caller's lambda needs no return path.
[[noreturn]] void throwKind(Thrown kind)
{
    switch (kind) {
    // The number passed with the text is not expected in the shown message; the matching data row
    // expects only the text.
    case Thrown::DatabaseError: throw EDatabaseError(QStringLiteral("Záznam upravuje iný používateľ."), 5);
    case Thrown::ConvertError: throw EConvertError(QStringLiteral("'31.2.2024' nie je platný dátum"));
    case Thrown::StdException: throw std::runtime_error("Súbor sa nedá otvoriť");
    // Throwing an int exercises the path for values that are not exceptions; the data row expects
    // a generic text there, not anything built from 42.
    case Thrown::NonException: throw 42;
    }
    // Reached only for a value outside the four enumerators; the throw keeps the [[noreturn]]
    // promise true even then.
    throw 0;
}

}  // namespace

// Q_DECLARE_METATYPE must be used at global scope, which is why it follows the closing of the
// anonymous namespace.
Q_DECLARE_METATYPE(Thrown)

class TestDialogService : public QObject {
    Q_OBJECT

private slots:
    // QtTest calls init before every test function and every data row; passing nullptr falls back
    // to the default Qt service, as scopesRestoreThePreviousService checks.
    void init() { DialogService::setInstance(nullptr); }

    // --- scripted service
    void scriptedAnswersComeInOrderPerKind();
    // Each function with a _data partner runs once per row its _data function adds, reading that
    // row's columns with QFETCH.
    void unscriptedMessageGetsEscapeAnswer_data();
    void unscriptedMessageGetsEscapeAnswer();
    void answerTheButtonsCannotGiveIsNotScripted_data();
    void answerTheButtonsCannotGiveIsNotScripted();
    void unscriptedInputFilesAndModalBackOut();
    void inputQueryAndInputBox_data();
    void inputQueryAndInputBox();
    void itemQueryAnswersFromItsQueue_data();
    void itemQueryAnswersFromItsQueue();
    void fileDialogsReturnQueuedAnswersAndRecordArguments();
    void runModalReturnsWhatTheDialogDid_data();
    void runModalReturnsWhatTheDialogDid();
    void runModalClosesDialogLeftOpen_data();
    void runModalClosesDialogLeftOpen();
    void scriptProblemsNamesUnusedAndUnexpected();
    void scopesRestoreThePreviousService();

    // --- what the program says
    void messagesTakeTheirBoxes_data();
    void messagesTakeTheirBoxes();
    void yesNoCancelTellsItsThreeAnswers_data();
    void yesNoCancelTellsItsThreeAnswers();
    void showingErrorsCarriesOn();

    // --- production service
    void qtMessageBoxButtonsAndResults_data();
    void qtMessageBoxButtonsAndResults();
    void qtInputQuery_data();
    void qtInputQuery();
    void qtItemQuery_data();
    void qtItemQuery();

    // --- application object
    void escapedErrorIsShownAndNextEventRuns_data();
    void escapedErrorIsShownAndNextEventRuns();
    void throwingClickHandlerLeavesButtonUsable();
    void throwingTimerDoesNotStopLaterTimers();
    void windowDrivenByNameShowsItsErrorWhileTheStateIsKept();
    void missingDisplayMessage_data();
    void missingDisplayMessage();
    void programWithoutDisplayPrintsOneLineAndExits2();
};

// Each row names a helper through kind, a caption (empty means the test supplies the program
// name), the answer to queue, and what the recorded call must show: title, icon, buttons, and the
// bool the helper returns. Only the confirm rows return a bool; the others leave answered false,
// so their result column is false.
void TestDialogService::messagesTakeTheirBoxes_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("title");  // empty: the default
    QTest::addColumn<MsgResult>("answer");
    QTest::addColumn<QString>("shownTitle");
    QTest::addColumn<MsgIcon>("icon");
    QTest::addColumn<MsgButtons>("buttons");
    QTest::addColumn<bool>("result");
    // An empty title column stands for the program name, which the test passes in as the caption.
    QTest::newRow("inform") << "inform" << "" << MsgResult::Ok << "Kolvar" << MsgIcon::Information << MsgButtons::Ok << false;
    QTest::newRow("inform with a caption") << "inform" << "Upozornenie" << MsgResult::Ok << "Upozornenie" << MsgIcon::Information
                                           << MsgButtons::Ok << false;
    QTest::newRow("plain") << "plain" << "" << MsgResult::Ok << "Kolvar" << MsgIcon::None << MsgButtons::Ok << false;
    // warn gets no caption argument, so this row checks the default title warn uses on its own.
    QTest::newRow("warn") << "warn" << "" << MsgResult::Ok << "Kolvar" << MsgIcon::Warning << MsgButtons::Ok << false;
    QTest::newRow("error") << "error" << "Chyba pri zápise spisu" << MsgResult::Ok << "Chyba pri zápise spisu" << MsgIcon::Error
                           << MsgButtons::Ok << false;
    // The exception row also passes no caption; the text comes from the EKolvarError built in the
    // test.
    QTest::newRow("error of an exception") << "exception" << "" << MsgResult::Ok << "Kolvar" << MsgIcon::Error << MsgButtons::Ok
                                           << false;
    // confirm reports true only for Yes, so the queued No gives false even though the box was
    // answered.
    QTest::newRow("question answered No") << "confirm" << "Potvrď zmazanie" << MsgResult::No << "Potvrď zmazanie"
                                          << MsgIcon::Question << MsgButtons::YesNo << false;
    QTest::newRow("question answered Yes") << "confirm" << "" << MsgResult::Yes << "Kolvar" << MsgIcon::Question
                                           << MsgButtons::YesNo << true;
    QTest::newRow("warning question") << "warning question" << "" << MsgResult::Yes << "Kolvar" << MsgIcon::Warning
                                      << MsgButtons::YesNo << true;
    // Queuing Yes proves a No default changes only what Enter picks, not what an explicit answer
    // returns.
    QTest::newRow("question whose default is No") << "confirm, No by default" << "Potvrď zmazanie" << MsgResult::Yes
                                                  << "Potvrď zmazanie" << MsgIcon::Question << MsgButtons::YesNo << true;
    // A Notice carries its own icon; this one sets Error on an Ok box.
    QTest::newRow("notice") << "notice" << "Nový záznam" << MsgResult::Ok << "Nový záznam" << MsgIcon::Error << MsgButtons::Ok
                            << false;
}

void TestDialogService::messagesTakeTheirBoxes()
{
    QFETCH(QString, kind);
    QFETCH(QString, title);
    QFETCH(MsgResult, answer);
    QFETCH(QString, shownTitle);
    QFETCH(MsgIcon, icon);
    QFETCH(MsgButtons, buttons);
    QFETCH(bool, result);
    // The scope routes the free helpers to this scripted service until the test function returns.
    ScriptedDialogService dialogs;
    DialogServiceScope scope(&dialogs);
    // Every row opens exactly one box, so one queued answer is enough; an unused or missing answer
    // shows up in KOLVAR_VERIFY_SCRIPT.
    dialogs.queueMessage(answer);
    // The CRLF pair checks that the helpers hand the text on unchanged: texts() must equal this
    // exact string.
    const QString text = QStringLiteral("Prvý riadok\r\ndruhý riadok");
    // Rows with an empty title still pass a caption to helpers that take one, while warn and the
    // exception row pass none; so both routes must end with the program name.
    const QString caption = title.isEmpty() ? util::ProgramName : title;
    bool answered = false;
    if (kind == QLatin1String("inform"))
        inform(text, caption);
    else if (kind == QLatin1String("plain"))
        inform(text, caption, MsgIcon::None);
    else if (kind == QLatin1String("warn"))
        warn(text);
    else if (kind == QLatin1String("error"))
        showError(text, caption);
    else if (kind == QLatin1String("exception"))
        showError(std::make_exception_ptr(EKolvarError(text)));
    else if (kind == QLatin1String("confirm"))
        answered = confirm(text, caption);
    else if (kind == QLatin1String("warning question"))
        answered = confirm(text, caption, MsgIcon::Warning);
    else if (kind == QLatin1String("confirm, No by default"))
        answered = confirm(text, caption, MsgIcon::Question, MsgResult::No);
    else
        show(Notice{text, caption, MsgIcon::Error});
    KOLVAR_VERIFY_SCRIPT(dialogs);
    QCOMPARE(answered, result);
    QCOMPARE(dialogs.texts(), QStringList{text});
    // Only one box is expected, so the last recorded call is the one this row opened.
    const ScriptedDialogService::Call call = dialogs.calls().last();
    QCOMPARE(call.title, shownTitle);
    QCOMPARE(call.icon, icon);
    QCOMPARE(call.buttons, buttons);
    // The answer Enter gives: the first button's, unless the question says otherwise.
    QCOMPARE(call.defaultButton, kind.endsWith(QLatin1String("No by default")) ? MsgResult::No : firstButton(buttons));

    // An empty notice says nothing.
    dialogs.clear();
    // clear() above emptied the record, so calls() can hold only what this show produced; a
    // default Notice has no text and must open nothing, which is why no answer was queued for it.
    show(Notice{});
    QVERIFY(dialogs.calls().isEmpty());
}

// An empty title selects the one-argument overload, which must supply both the default title and
// the Question icon; the "No" row checks those defaults.
void TestDialogService::yesNoCancelTellsItsThreeAnswers_data()
{
    QTest::addColumn<QString>("title");  // empty: the default
    QTest::addColumn<MsgIcon>("icon");
    QTest::addColumn<MsgResult>("answer");
    QTest::addColumn<Choice>("choice");
    QTest::addColumn<QString>("shownTitle");
    // Each MsgResult answer maps to the Choice with the same name: Yes, No or Cancel.
    QTest::newRow("Yes") << "Nastavenia" << MsgIcon::Warning << MsgResult::Yes << Choice::Yes << "Nastavenia";
    QTest::newRow("No") << "" << MsgIcon::Question << MsgResult::No << Choice::No << "Kolvar";
    QTest::newRow("Cancel") << "Záznam" << MsgIcon::Question << MsgResult::Cancel << Choice::Cancel << "Záznam";
}

void TestDialogService::yesNoCancelTellsItsThreeAnswers()
{
    QFETCH(QString, title);
    QFETCH(MsgIcon, icon);
    QFETCH(MsgResult, answer);
    QFETCH(Choice, choice);
    QFETCH(QString, shownTitle);
    ScriptedDialogService dialogs;
    DialogServiceScope scope(&dialogs);
    dialogs.queueMessage(answer);
    const QString text = QStringLiteral("Uložiť zmeny?");
    // With an empty title the icon column is not passed, so the "No" row's Question icon is what
    // the overload fills in.
    const Choice chosen = title.isEmpty() ? askYesNoCancel(text) : askYesNoCancel(text, title, icon);
    KOLVAR_VERIFY_SCRIPT(dialogs);
    QCOMPARE(chosen, choice);
    const ScriptedDialogService::Call call = dialogs.calls().last();
    QCOMPARE(call.text, text);
    QCOMPARE(call.title, shownTitle);
    QCOMPARE(call.icon, icon);
    QCOMPARE(call.buttons, MsgButtons::YesNoCancel);
    // Enter keeps answering Yes, as the box always did.
    QCOMPARE(call.defaultButton, MsgResult::Yes);
}

// showingErrors runs its callable and returns false when it threw, after showing the error; it
// returns true when the callable finishes.
void TestDialogService::showingErrorsCarriesOn()
{
    ScriptedDialogService dialogs;
    DialogServiceScope scope(&dialogs);
    dialogs.queueMessage(MsgResult::Ok);
    int after = 0;
    // The throwing callable never reaches any increment, so after must stay 0; the one queued Ok
    // answers the error box.
    QVERIFY(!showingErrors([&] {
        throw EDatabaseError(QStringLiteral("Spis s rovnakým číslom už existuje!"));
    }));
    QCOMPARE(after, 0);
    // titledTexts is expected to join each call's title and text with ": ", here the program name
    // and the exception text.
    QCOMPARE(dialogs.titledTexts(), QStringList{QStringLiteral("Kolvar: Spis s rovnakým číslom už existuje!")});
    // A callable that does not throw opens no box, so no second answer is needed and the script is
    // still fully used.
    QVERIFY(showingErrors([&] { ++after; }));
    QCOMPARE(after, 1);
    KOLVAR_VERIFY_SCRIPT(dialogs);
}

void TestDialogService::scriptedAnswersComeInOrderPerKind()
{
    ScriptedDialogService dialogs;
    DialogServiceScope scope(&dialogs);
    // Answers are queued with an input answer between two message answers; each kind has its own
    // queue, so the order across kinds does not matter.
    dialogs.queueMessage(MsgResult::Yes);
    dialogs.queueMessage(MsgResult::Cancel);
    dialogs.queueInput(QStringLiteral("2024/15"));
    dialogs.queueMessage(MsgResult::No);

    // The scope makes instance() return the scripted service, so these calls go through the same
    // path as the program's own code.
    DialogService &service = DialogService::instance();
    // Input is answered from its own queue although a message answer was queued after it.
    QCOMPARE(service.messageBox(QStringLiteral("Vymazať"), QStringLiteral("Vymazať záznam?"), MsgIcon::Question,
                                MsgButtons::YesNo),
             MsgResult::Yes);
    // The inputBox takes the only input answer even though two message answers were queued before
    // it and one after.
    QCOMPARE(service.inputBox(QStringLiteral("Hľadať"), QStringLiteral("Číslo spisu:"), QString()),
             QStringLiteral("2024/15"));
    QCOMPARE(service.messageBox(QStringLiteral("Uložiť"), QStringLiteral("Uložiť zmeny?"), MsgIcon::Warning,
                                MsgButtons::YesNoCancel),
             MsgResult::Cancel);
    QCOMPARE(service.messageBox(QStringLiteral("Koniec"), QStringLiteral("Skončiť?"), MsgIcon::None, MsgButtons::YesNo),
             MsgResult::No);

    // calls() records every call in the order made, whatever its kind; calls(Kind) keeps only one
    // kind, here the three message boxes.
    const QList<ScriptedDialogService::Call> calls = dialogs.calls();
    QCOMPARE(calls.size(), 4);
    QCOMPARE(calls[0].kind, Kind::Message);
    QCOMPARE(calls[0].title, QStringLiteral("Vymazať"));
    QCOMPARE(calls[0].text, QStringLiteral("Vymazať záznam?"));
    QCOMPARE(calls[0].icon, MsgIcon::Question);
    QCOMPARE(calls[0].buttons, MsgButtons::YesNo);
    QCOMPARE(calls[1].kind, Kind::Input);
    QCOMPARE(calls[1].text, QStringLiteral("Číslo spisu:"));
    QCOMPARE(calls[2].title, QStringLiteral("Uložiť"));
    QCOMPARE(calls[2].icon, MsgIcon::Warning);
    QCOMPARE(calls[2].buttons, MsgButtons::YesNoCancel);
    QCOMPARE(calls[3].text, QStringLiteral("Skončiť?"));
    QCOMPARE(dialogs.calls(Kind::Message).size(), 3);
    // With all four answers used and none left, both the unscripted and pending counts are zero.
    QCOMPARE(dialogs.unscriptedCount(), 0);
    QCOMPARE(dialogs.pendingCount(), 0);
}

// With nothing queued, a message box gets the answer Escape would give: Ok for an Ok-only box, No
// for Yes/No, and Cancel whenever Cancel is offered.
void TestDialogService::unscriptedMessageGetsEscapeAnswer_data()
{
    QTest::addColumn<MsgButtons>("buttons");
    QTest::addColumn<MsgResult>("expected");
    QTest::newRow("Ok") << MsgButtons::Ok << MsgResult::Ok;
    QTest::newRow("YesNo") << MsgButtons::YesNo << MsgResult::No;
    QTest::newRow("OkCancel") << MsgButtons::OkCancel << MsgResult::Cancel;
    QTest::newRow("YesNoCancel") << MsgButtons::YesNoCancel << MsgResult::Cancel;
}

void TestDialogService::unscriptedMessageGetsEscapeAnswer()
{
    QFETCH(MsgButtons, buttons);
    QFETCH(MsgResult, expected);
    // No scope is needed here because the service is called directly, not through instance().
    ScriptedDialogService dialogs;
    QCOMPARE(dialogs.messageBox(QStringLiteral("Kolvar"), QStringLiteral("Pokračovať?"), MsgIcon::Question, buttons),
             expected);
    QCOMPARE(dialogs.unscriptedCount(), 1);
    // The call is still recorded, but flagged as unscripted.
    QVERIFY(!dialogs.calls().constFirst().scripted);
    // scriptProblems includes the text of the unexpected box, so a failing test can name the box
    // that was not scripted.
    QVERIFY(dialogs.scriptProblems().contains(QStringLiteral("Pokračovať?")));
}

// A queued answer the box's buttons cannot produce is used up but counts as unscripted, and the
// box falls back to its Escape answer; for example, Ok queued for a Yes/No box yields No.
void TestDialogService::answerTheButtonsCannotGiveIsNotScripted_data()
{
    QTest::addColumn<MsgButtons>("buttons");
    QTest::addColumn<MsgResult>("queued");
    QTest::addColumn<MsgResult>("expected");
    QTest::newRow("Yes to OK") << MsgButtons::Ok << MsgResult::Yes << MsgResult::Ok;
    QTest::newRow("Ok to YesNo") << MsgButtons::YesNo << MsgResult::Ok << MsgResult::No;
    QTest::newRow("Cancel to YesNo") << MsgButtons::YesNo << MsgResult::Cancel << MsgResult::No;
    QTest::newRow("No to OkCancel") << MsgButtons::OkCancel << MsgResult::No << MsgResult::Cancel;
}

void TestDialogService::answerTheButtonsCannotGiveIsNotScripted()
{
    QFETCH(MsgButtons, buttons);
    QFETCH(MsgResult, queued);
    QFETCH(MsgResult, expected);
    ScriptedDialogService dialogs;
    dialogs.queueMessage(queued);
    QCOMPARE(dialogs.messageBox(QStringLiteral("Kolvar"), QStringLiteral("Text"), MsgIcon::None, buttons), expected);
    QCOMPARE(dialogs.unscriptedCount(), 1);
    QCOMPARE(dialogs.pendingCount(), 0);  // the wrong answer is used up, not left for the next box
}

// Every kind of call made with nothing queued backs out: inputQuery returns false and leaves value
// alone, file dialogs return nothing, and runModal returns Rejected; each adds one unscripted
// call.
void TestDialogService::unscriptedInputFilesAndModalBackOut()
{
    ScriptedDialogService dialogs;
    QString value = QStringLiteral("pôvodné");
    QVERIFY(!dialogs.inputQuery(QStringLiteral("Zadaj"), QStringLiteral("Meno:"), value));
    QCOMPARE(value, QStringLiteral("pôvodné"));
    QVERIFY(dialogs.openFiles(QStringLiteral("Prílohy"), QStringLiteral("/tmp"), QString(), true).isEmpty());
    QVERIFY(dialogs.saveFile(QStringLiteral("Export"), QStringLiteral("kolvar.csv"), QString()).isEmpty());
    QDialog dialog;
    // runModal returns an int, so the enum is converted for the comparison.
    QCOMPARE(dialogs.runModal(&dialog), int(QDialog::Rejected));
    QCOMPARE(dialogs.unscriptedCount(), 4);

    // A multi-file answer cannot come from a single-file dialog.
    dialogs.clear();
    dialogs.queueOpenFiles({QStringLiteral("/a.pdf"), QStringLiteral("/b.pdf")});
    QVERIFY(dialogs.openFiles(QStringLiteral("Príloha"), QString(), QString(), false).isEmpty());
    // clear() reset the counts, so this 1 is the single-file dialog refusing the two-path answer.
    QCOMPARE(dialogs.unscriptedCount(), 1);
}

// The same answer is queued twice because inputQuery and inputBox both take from the input queue.
void TestDialogService::inputQueryAndInputBox_data()
{
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("valueAfter");
    QTest::addColumn<QString>("inputBoxResult");
    // Initial value and inputBox default are both "12".
    QTest::newRow("answer") << false << QStringLiteral("345") << true << QStringLiteral("345") << QStringLiteral("345");
    // An empty answer is still an acceptance: inputQuery returns true and clears the value, unlike
    // a cancel.
    QTest::newRow("empty answer is an answer") << false << QString() << true << QString() << QString();
    // On cancel, inputQuery returns false with value still "12", and inputBox returns the default
    // it was given, also "12".
    QTest::newRow("cancel") << true << QString() << false << QStringLiteral("12") << QStringLiteral("12");
}

void TestDialogService::inputQueryAndInputBox()
{
    QFETCH(bool, cancel);
    QFETCH(QString, answer);
    QFETCH(bool, accepted);
    QFETCH(QString, valueAfter);
    QFETCH(QString, inputBoxResult);

    ScriptedDialogService dialogs;
    for (int i = 0; i < 2; ++i) {
        if (cancel)
            dialogs.queueInputCancel();
        else
            dialogs.queueInput(answer);
    }
    QString value = QStringLiteral("12");
    QCOMPARE(dialogs.inputQuery(QStringLiteral("Počet"), QStringLiteral("Počet listov:"), value), accepted);
    QCOMPARE(value, valueAfter);
    QCOMPARE(dialogs.inputBox(QStringLiteral("Počet"), QStringLiteral("Počet listov:"), QStringLiteral("12")),
             inputBoxResult);

    // calls()[1] is the inputBox; its value field records the default the box offered, not the
    // answer.
    QCOMPARE(dialogs.calls().size(), 2);
    QCOMPARE(dialogs.calls()[1].kind, Kind::Input);
    QCOMPARE(dialogs.calls()[1].text, QStringLiteral("Počet listov:"));
    QCOMPARE(dialogs.calls()[1].value, QStringLiteral("12"));  // the value the box offered
    QCOMPARE(dialogs.unscriptedCount(), 0);
}

// A queued index of -1 scripts a cancel. An index past the three items is used up but counts as
// unscripted and acts as a cancel, so the index stays 2 and the call returns false.
void TestDialogService::itemQueryAnswersFromItsQueue_data()
{
    QTest::addColumn<int>("queued");  // -1: cancel
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("indexAfter");
    QTest::addColumn<bool>("scripted");
    QTest::newRow("second item") << 1 << true << 1 << true;
    QTest::newRow("cancel") << -1 << false << 2 << true;
    QTest::newRow("no such item") << 3 << false << 2 << false;
}

void TestDialogService::itemQueryAnswersFromItsQueue()
{
    QFETCH(int, queued);
    QFETCH(bool, accepted);
    QFETCH(int, indexAfter);
    QFETCH(bool, scripted);
    ScriptedDialogService dialogs;
    if (queued < 0)
        dialogs.queueItemCancel();
    else
        dialogs.queueItem(queued);
    const QStringList items{QStringLiteral("Canon"), QStringLiteral("Epson"), QStringLiteral("HP")};
    // Starting at 2 means the dialog offers the third item first; the recorded value must be that
    // item's text.
    int index = 2;
    QCOMPARE(dialogs.itemQuery(QStringLiteral("Skener"), QStringLiteral("Vyberte skener:"), items, index), accepted);
    QCOMPARE(index, indexAfter);

    QCOMPARE(dialogs.calls().size(), 1);
    const ScriptedDialogService::Call call = dialogs.calls()[0];
    QCOMPARE(call.kind, Kind::Item);
    QCOMPARE(call.title, QStringLiteral("Skener"));
    QCOMPARE(call.text, QStringLiteral("Vyberte skener:"));
    QCOMPARE(call.items, items);
    QCOMPARE(call.value, QStringLiteral("HP"));  // the item offered first
    QCOMPARE(call.scripted, scripted);
    // Even the out-of-range answer is used up, so nothing stays queued.
    QCOMPARE(dialogs.pendingCount(), 0);
}

// Open and save answers have separate queues. A queued empty string scripts a cancelled save: it
// returns empty but still counts as scripted.
void TestDialogService::fileDialogsReturnQueuedAnswersAndRecordArguments()
{
    ScriptedDialogService dialogs;
    const QStringList picked{QStringLiteral("/data/a.pdf"), QStringLiteral("/data/b.eml")};
    const QString filter = QStringLiteral("Dokumenty (*.pdf *.eml);;Všetky súbory (*)");
    dialogs.queueOpenFiles(picked);
    dialogs.queueSaveFile(QStringLiteral("/home/u/kolvar.csv"));
    dialogs.queueSaveFile(QString());

    QCOMPARE(dialogs.openFiles(QStringLiteral("Pridať prílohy"), QStringLiteral("/data"), filter, true), picked);
    QCOMPARE(dialogs.saveFile(QStringLiteral("Export"), QStringLiteral("kolvar.csv"), QStringLiteral("CSV (*.csv)")),
             QStringLiteral("/home/u/kolvar.csv"));
    QCOMPARE(dialogs.saveFile(QStringLiteral("Export"), QStringLiteral("/tmp/x.json"), QString()), QString());

    const auto calls = dialogs.calls();
    QCOMPARE(calls.size(), 3);
    QCOMPARE(calls[0].kind, Kind::OpenFiles);
    QCOMPARE(calls[0].title, QStringLiteral("Pridať prílohy"));
    // For openFiles the value field records the starting directory; for saveFile it records the
    // suggested name.
    QCOMPARE(calls[0].value, QStringLiteral("/data"));
    QCOMPARE(calls[0].filter, filter);
    QVERIFY(calls[0].multiSelect);
    QCOMPARE(calls[1].kind, Kind::SaveFile);
    QCOMPARE(calls[1].value, QStringLiteral("kolvar.csv"));
    QCOMPARE(calls[1].filter, QStringLiteral("CSV (*.csv)"));
    QCOMPARE(calls[2].value, QStringLiteral("/tmp/x.json"));
    QCOMPARE(dialogs.unscriptedCount(), 0);
}

// Each row types a name and clicks one button. In the middle row the dialog refuses OK because the
// name is empty, so it stays open; the service must then close it as Rejected and count the call
// as unscripted, whatever the filler returned.
void TestDialogService::runModalReturnsWhatTheDialogDid_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("result");
    QTest::addColumn<bool>("scripted");
    // The enum values are stored as ints because the data columns are int; the OK and Cancel
    // button values are cast back to StandardButton where used.
    const int ok = QDialogButtonBox::Ok, cancel = QDialogButtonBox::Cancel;
    const int accepted = QDialog::Accepted, rejected = QDialog::Rejected;
    QTest::newRow("OK with the name filled in") << QStringLiteral("Zmluvy 2024") << ok << accepted << true;
    // The filler believes it accepted; the dialog knows better.
    QTest::newRow("OK refused, the name is empty") << QString() << ok << rejected << false;
    QTest::newRow("Cancel") << QStringLiteral("Zmluvy 2024") << cancel << rejected << true;
}

void TestDialogService::runModalReturnsWhatTheDialogDid()
{
    QFETCH(QString, name);
    QFETCH(int, button);
    QFETCH(int, result);
    QFETCH(bool, scripted);

    QDialog dialog;
    // The object name and window title end up in the recorded call, as its text and title.
    dialog.setObjectName(QStringLiteral("SpisDialog"));
    dialog.setWindowTitle(QStringLiteral("Nový spis"));
    auto *layout = new QVBoxLayout(&dialog);
    auto *edit = new QLineEdit(&dialog);
    edit->setObjectName(QStringLiteral("edNazov"));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    layout->addWidget(edit);
    layout->addWidget(buttons);
    // The dialog refuses OK while the name is empty, as real dialogs validate.
    connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
        if (!edit->text().isEmpty())
            dialog.accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // The spies count how the dialog closed, telling a close by its own button from one done by
    // the service.
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    QSignalSpy finished(&dialog, &QDialog::finished);

    ScriptedDialogService dialogs;
    DialogServiceScope scope(&dialogs);
    bool shownWhileFilling = false;
    // The filler receives the dialog while it is shown and acts like a user. It always returns
    // Accepted, yet the test expects runModal to report the dialog's own result: Rejected after
    // Cancel, and Rejected when the dialog stayed open.
    dialogs.queueModal([&shownWhileFilling, name, button](QDialog *d) {
        shownWhileFilling = d->isVisible();
        auto *nameEdit = d->findChild<QLineEdit *>(QStringLiteral("edNazov"));
        auto *box = d->findChild<QDialogButtonBox *>();
        // If the widgets are not found, the filler returns Rejected without touching the dialog.
        if (!nameEdit || !box)
            return int(QDialog::Rejected);
        // With an empty name, keyClicks types nothing, so the field stays empty and OK is refused.
        QTest::keyClicks(nameEdit, name);
        QTest::mouseClick(box->button(QDialogButtonBox::StandardButton(button)), Qt::LeftButton);
        return int(QDialog::Accepted);
    });

    // runModal is called through instance(), so the scope's scripted service runs the filler.
    QCOMPARE(DialogService::instance().runModal(&dialog), result);
    QVERIFY(shownWhileFilling);
    QCOMPARE(edit->text(), name);
    QCOMPARE(accepted.count(), result == QDialog::Accepted ? 1 : 0);
    QCOMPARE(finished.count(), 1);  // closed once: by its own button, or by the service when it stayed open
    QCOMPARE(dialog.result(), result);
    // In every row the dialog must end up hidden, whether its own button closed it or the service
    // did.
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialogs.calls().size(), 1);
    QCOMPARE(dialogs.calls()[0].kind, Kind::Modal);
    QCOMPARE(dialogs.calls()[0].title, QStringLiteral("Nový spis"));
    QCOMPARE(dialogs.calls()[0].text, QStringLiteral("SpisDialog"));
    QCOMPARE(dialogs.unscriptedCount(), scripted ? 0 : 1);
    if (!scripted)
        QVERIFY2(dialogs.scriptProblems().contains(QStringLiteral("stayed open")), qPrintable(dialogs.scriptProblems()));
}

// A dialog with no buttons is left open by queueModalResult; the service must close it with the
// scripted result, so exactly one of accepted or rejected fires, and finished fires once. With
// nothing queued the result is Rejected.
void TestDialogService::runModalClosesDialogLeftOpen_data()
{
    QTest::addColumn<bool>("scripted");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("acceptedSignals");
    QTest::addColumn<int>("rejectedSignals");
    QTest::newRow("filler accepts") << true << int(QDialog::Accepted) << 1 << 0;
    QTest::newRow("filler rejects") << true << int(QDialog::Rejected) << 0 << 1;
    QTest::newRow("not scripted") << false << int(QDialog::Rejected) << 0 << 1;
}

void TestDialogService::runModalClosesDialogLeftOpen()
{
    QFETCH(bool, scripted);
    QFETCH(int, result);
    QFETCH(int, acceptedSignals);
    QFETCH(int, rejectedSignals);

    QDialog dialog;
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    QSignalSpy rejected(&dialog, &QDialog::rejected);
    QSignalSpy finished(&dialog, &QDialog::finished);
    ScriptedDialogService dialogs;
    if (scripted)
        dialogs.queueModalResult(result);

    QCOMPARE(dialogs.runModal(&dialog), result);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), result);
    QCOMPARE(accepted.count(), acceptedSignals);
    QCOMPARE(rejected.count(), rejectedSignals);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(dialogs.unscriptedCount(), scripted ? 0 : 1);
}

// Two message answers and one save answer are queued, but only one message box and one unexpected
// input box are opened.
void TestDialogService::scriptProblemsNamesUnusedAndUnexpected()
{
    ScriptedDialogService dialogs;
    dialogs.queueMessage(MsgResult::Yes);
    dialogs.queueMessage(MsgResult::No);
    dialogs.queueSaveFile(QStringLiteral("/tmp/a.csv"));
    dialogs.messageBox(QStringLiteral("Kolvar"), QStringLiteral("Prvá otázka?"), MsgIcon::Question, MsgButtons::YesNo);
    dialogs.inputBox(QStringLiteral("Kolvar"), QStringLiteral("Nečakaná otázka"), QString());

    // One message answer and the save answer were never used, giving 2 pending.
    QCOMPARE(dialogs.pendingCount(), 2);
    const QString problems = dialogs.scriptProblems();
    // The report names the unexpected input box by its text but not the box that was answered as
    // scripted, and counts the leftover answers per kind.
    QVERIFY2(problems.contains(QStringLiteral("Nečakaná otázka")), qPrintable(problems));
    QVERIFY2(!problems.contains(QStringLiteral("Prvá otázka?")), qPrintable(problems));
    QVERIFY2(problems.contains(QStringLiteral("1 queued message")), qPrintable(problems));
    QVERIFY2(problems.contains(QStringLiteral("1 queued saveFile")), qPrintable(problems));

    // clear() drops the record, the queues and the problems, so the same service can be scripted
    // again.
    dialogs.clear();
    QVERIFY(dialogs.scriptProblems().isEmpty());
    QVERIFY(dialogs.calls().isEmpty());
}

void TestDialogService::scopesRestoreThePreviousService()
{
    // With no service set, instance() falls back to the Qt-backed service.
    QVERIFY(dynamic_cast<QtDialogService *>(&DialogService::instance()));
    ScriptedDialogService outer;
    ScriptedDialogService inner;
    {
        // Scopes nest: each one restores the service that was current when it was created, so the
        // inner scope's end brings back outer, and the outer scope's end brings back the default.
        DialogServiceScope outerScope(&outer);
        {
            DialogServiceScope innerScope(&inner);
            QCOMPARE(&DialogService::instance(), &inner);
        }
        QCOMPARE(&DialogService::instance(), &outer);
    }
    QVERIFY(dynamic_cast<QtDialogService *>(&DialogService::instance()));

    // Setting nullptr after a service also returns to the default, without a scope.
    DialogService::setInstance(&outer);
    DialogService::setInstance(nullptr);
    QVERIFY(dynamic_cast<QtDialogService *>(&DialogService::instance()));
}

// Rows give the buttons, the icon, what to press (a label, Esc or Enter), the labels expected on
// the box, the default button's label, the matching QMessageBox icon, and the expected result. The
// labels are the Slovak ones the service puts on its buttons; for example, Cancel is expected to
// read "Zrušiť".
void TestDialogService::qtMessageBoxButtonsAndResults_data()
{
    QTest::addColumn<MsgButtons>("buttons");
    QTest::addColumn<MsgIcon>("icon");
    QTest::addColumn<QString>("press");  // a button's label, or "Esc"
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<QString>("defaultLabel");
    QTest::addColumn<int>("qtIcon");
    QTest::addColumn<MsgResult>("expected");

    const QStringList ok{QStringLiteral("OK")};
    const QStringList okCancel{QStringLiteral("OK"), QStringLiteral("Zrušiť")};
    const QStringList yesNo{QStringLiteral("Nie"), QStringLiteral("Áno")};
    const QStringList yesNoCancel{QStringLiteral("Nie"), QStringLiteral("Zrušiť"), QStringLiteral("Áno")};
    // MsgIcon::Error maps to QMessageBox::Critical, and MsgIcon::None to NoIcon in the OkCancel
    // Esc row.
    QTest::newRow("error OK") << MsgButtons::Ok << MsgIcon::Error << "OK" << ok << "OK" << int(QMessageBox::Critical)
                              << MsgResult::Ok;
    // Esc on an Ok-only box still gives Ok, since Ok is its only answer.
    QTest::newRow("OK by Esc") << MsgButtons::Ok << MsgIcon::Information << "Esc" << ok << "OK"
                               << int(QMessageBox::Information) << MsgResult::Ok;
    QTest::newRow("OkCancel cancel") << MsgButtons::OkCancel << MsgIcon::Warning << "Zrušiť" << okCancel << "OK"
                                     << int(QMessageBox::Warning) << MsgResult::Cancel;
    QTest::newRow("OkCancel Esc") << MsgButtons::OkCancel << MsgIcon::None << "Esc" << okCancel << "OK"
                                  << int(QMessageBox::NoIcon) << MsgResult::Cancel;
    QTest::newRow("YesNo yes") << MsgButtons::YesNo << MsgIcon::Question << "Áno" << yesNo << "Áno"
                               << int(QMessageBox::Question) << MsgResult::Yes;
    QTest::newRow("YesNo no") << MsgButtons::YesNo << MsgIcon::Question << "Nie" << yesNo << "Áno"
                              << int(QMessageBox::Question) << MsgResult::No;
    // Esc on a Yes/No box gives No; with Cancel present, Esc gives Cancel instead.
    QTest::newRow("YesNo Esc") << MsgButtons::YesNo << MsgIcon::Question << "Esc" << yesNo << "Áno"
                               << int(QMessageBox::Question) << MsgResult::No;
    QTest::newRow("YesNoCancel no") << MsgButtons::YesNoCancel << MsgIcon::Question << "Nie" << yesNoCancel << "Áno"
                                    << int(QMessageBox::Question) << MsgResult::No;
    QTest::newRow("YesNoCancel Esc") << MsgButtons::YesNoCancel << MsgIcon::Question << "Esc" << yesNoCancel << "Áno"
                                     << int(QMessageBox::Question) << MsgResult::Cancel;
    // By default the first button, Yes, is the default, so Enter answers Yes.
    QTest::newRow("YesNo Enter") << MsgButtons::YesNo << MsgIcon::Question << "Enter" << yesNo << "Áno"
                                 << int(QMessageBox::Question) << MsgResult::Yes;
    // A question whose Yes cannot be undone: Enter answers No.
    QTest::newRow("YesNo, No by default, Enter") << MsgButtons::YesNo << MsgIcon::Question << "Enter" << yesNo << "Nie"
                                                 << int(QMessageBox::Question) << MsgResult::No;
    QTest::newRow("YesNo, No by default, yes") << MsgButtons::YesNo << MsgIcon::Question << "Áno" << yesNo << "Nie"
                                               << int(QMessageBox::Question) << MsgResult::Yes;
}

void TestDialogService::qtMessageBoxButtonsAndResults()
{
    QFETCH(MsgButtons, buttons);
    QFETCH(MsgIcon, icon);
    QFETCH(QString, press);
    QFETCH(QStringList, labels);
    QFETCH(QString, defaultLabel);
    QFETCH(int, qtIcon);
    QFETCH(MsgResult, expected);

    // Markup and line breaks must reach the user as typed.
    const QString text = QStringLiteral("Odosielateľ <b>A & B</b>\nriadok 2");
    // The window is read from inside the timer callback, so what it showed is captured in these
    // locals and compared after the blocking call returns.
    QString seenTitle, seenText, seenDefault;
    QStringList seenLabels;
    int seenIcon = -1;
    Qt::TextFormat seenFormat = Qt::AutoText;
    // Scheduled before the blocking call, since messageBox and ask do not return until the box is
    // closed.
    onNextModal([&](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        // Any other modal is rejected so exec returns; the comparisons below then fail instead of
        // waiting forever.
        if (!box) {
            static_cast<QDialog *>(modal)->reject();
            return;
        }
        seenTitle = box->windowTitle();
        seenText = box->text();
        seenFormat = box->textFormat();
        // QMessageBox::icon() returns the Icon enum; it is stored as int to compare with the data
        // column.
        seenIcon = box->icon();
        seenLabels = sortedButtonTexts(box);
        // The default button can be null, which is recorded as an empty label.
        seenDefault = box->defaultButton() ? box->defaultButton()->text() : QString();
        if (press == QLatin1String("Esc") || press == QLatin1String("Enter")) {
            // The key goes to the box itself, so Qt's own Escape and Return handling picks the
            // result.
            QTest::keyClick(box, press == QLatin1String("Esc") ? Qt::Key_Escape : Qt::Key_Return);
            return;
        }
        // The button is found by its label, since the labels are what the row states.
        for (QAbstractButton *button : box->buttons()) {
            if (button->text() == press) {
                button->click();
                return;
            }
        }
        // No button has the row's label, so the box is rejected to let exec return; the
        // comparisons then report the mismatch.
        box->reject();
    });

    QtDialogService service;
    // The rows whose default label is not the first button's ask for it.
    const bool otherDefault = defaultLabel == QLatin1String("Nie");
    const MsgResult result = otherDefault ? service.ask(QStringLiteral("Záznam"), text, icon, buttons, MsgResult::No)
                                          : service.messageBox(QStringLiteral("Záznam"), text, icon, buttons);
    QCOMPARE(seenTitle, QStringLiteral("Záznam"));
    QCOMPARE(seenText, text);
    // The text must be shown as plain text, so the tags and the ampersand appear literally instead
    // of being rendered.
    QCOMPARE(seenFormat, Qt::PlainText);
    QCOMPARE(seenIcon, qtIcon);
    QStringList sortedLabels = labels;
    sortedLabels.sort();
    QCOMPARE(seenLabels, sortedLabels);
    QCOMPARE(seenDefault, defaultLabel);
    QCOMPARE(result, expected);
}

// The filler always types a new value; only accepting must write it back, and cancel must leave
// the old value.
void TestDialogService::qtInputQuery_data()
{
    QTest::addColumn<bool>("accept");
    QTest::addColumn<bool>("expected");
    QTest::addColumn<QString>("valueAfter");
    QTest::newRow("OK") << true << true << QStringLiteral("nová hodnota");
    QTest::newRow("cancel") << false << false << QStringLiteral("stará");
}

void TestDialogService::qtInputQuery()
{
    QFETCH(bool, accept);
    QFETCH(bool, expected);
    QFETCH(QString, valueAfter);

    QString seenTitle, seenLabel, seenValue, seenOk, seenCancel;
    onNextModal([&](QWidget *modal) {
        auto *dialog = qobject_cast<QInputDialog *>(modal);
        if (!dialog) {
            static_cast<QDialog *>(modal)->reject();
            return;
        }
        seenTitle = dialog->windowTitle();
        seenLabel = dialog->labelText();
        seenValue = dialog->textValue();
        seenOk = dialog->okButtonText();
        seenCancel = dialog->cancelButtonText();
        // The new text is set before both accept and reject, so the cancel row proves that a
        // rejected dialog does not write its text back.
        dialog->setTextValue(QStringLiteral("nová hodnota"));
        if (accept)
            dialog->accept();
        else
            dialog->reject();
    });

    QtDialogService service;
    QString value = QStringLiteral("stará");
    QCOMPARE(service.inputQuery(QStringLiteral("Zmena"), QStringLiteral("Nová hodnota:"), value), expected);
    QCOMPARE(value, valueAfter);
    QCOMPARE(seenTitle, QStringLiteral("Zmena"));
    QCOMPARE(seenLabel, QStringLiteral("Nová hodnota:"));
    QCOMPARE(seenValue, QStringLiteral("stará"));
    // The dialog's button labels are expected as "OK" and "Zrušiť".
    QCOMPARE(seenOk, QStringLiteral("OK"));
    QCOMPARE(seenCancel, QStringLiteral("Zrušiť"));
}

void TestDialogService::qtItemQuery_data()
{
    QTest::addColumn<bool>("accept");
    QTest::addColumn<bool>("expected");
    QTest::addColumn<int>("indexAfter");
    QTest::newRow("OK") << true << true << 0;
    QTest::newRow("cancel") << false << false << 1;
}

// The dialog must offer the items in a non-editable combo box with the item at the starting index
// shown. The filler picks the first item, so accepting sets the index to 0 while cancelling leaves
// it at 1.
void TestDialogService::qtItemQuery()
{
    QFETCH(bool, accept);
    QFETCH(bool, expected);
    QFETCH(int, indexAfter);
    const QStringList items{QStringLiteral("test:0"), QStringLiteral("test:1")};

    QString seenTitle, seenValue;
    QStringList seenItems;
    // Starts true so that, if the window was not an input dialog, the check on editable fails.
    bool editable = true;
    onNextModal([&](QWidget *modal) {
        auto *dialog = qobject_cast<QInputDialog *>(modal);
        if (!dialog) {
            static_cast<QDialog *>(modal)->reject();
            return;
        }
        seenTitle = dialog->windowTitle();
        seenItems = dialog->comboBoxItems();
        seenValue = dialog->textValue();
        editable = dialog->isComboBoxEditable();
        // Setting the text value to an item's text is how the filler chooses that item in the
        // combo box.
        dialog->setTextValue(items[0]);
        if (accept)
            dialog->accept();
        else
            dialog->reject();
    });

    QtDialogService service;
    int index = 1;
    QCOMPARE(service.itemQuery(QStringLiteral("Skener"), QStringLiteral("Vyberte skener:"), items, index), expected);
    QCOMPARE(index, indexAfter);
    QCOMPARE(seenTitle, QStringLiteral("Skener"));
    QCOMPARE(seenItems, items);
    QCOMPARE(seenValue, items[1]);
    QVERIFY(!editable);
}

// Each thrown kind must end in an error box: exception classes show their own text, a
// std::exception's UTF-8 what() must arrive decoded, and a thrown int gets the generic text in the
// last row.
void TestDialogService::escapedErrorIsShownAndNextEventRuns_data()
{
    QTest::addColumn<Thrown>("thrown");
    QTest::addColumn<QString>("expectedText");
    QTest::newRow("database error") << Thrown::DatabaseError << QStringLiteral("Záznam upravuje iný používateľ.");
    QTest::newRow("convert error") << Thrown::ConvertError << QStringLiteral("'31.2.2024' nie je platný dátum");
    QTest::newRow("std::exception, UTF-8 text") << Thrown::StdException << QStringLiteral("Súbor sa nedá otvoriť");
    QTest::newRow("not an exception class") << Thrown::NonException << QStringLiteral("Neznáma chyba");
}

void TestDialogService::escapedErrorIsShownAndNextEventRuns()
{
    QFETCH(Thrown, thrown);
    QFETCH(QString, expectedText);

    ScriptedDialogService dialogs;
    DialogServiceScope scope(&dialogs);
    dialogs.queueMessage(MsgResult::Ok);
    EventTarget target;
    // Only the first delivery throws; the second must still arrive, proving the failed event did
    // not stop event delivery.
    target.action = [thrown](int count) {
        if (count == 1)
            throwKind(thrown);
    };
    QCoreApplication::postEvent(&target, new QEvent(ThrowEventType));
    QCoreApplication::postEvent(&target, new QEvent(ThrowEventType));
    // sendPostedEvents delivers both queued events now, inside this call, so no event loop needs
    // to run.
    QCoreApplication::sendPostedEvents(&target, ThrowEventType);

    // Both deliveries counted means the exception was caught during the first one and the second
    // still ran.
    QCOMPARE(target.handled, 2);
    QCOMPARE(dialogs.calls().size(), 1);
    const ScriptedDialogService::Call &box = dialogs.calls().constFirst();
    QCOMPARE(box.kind, Kind::Message);
    // The error box must carry the program name as its title, an Error icon and an Ok button.
    QCOMPARE(box.title, QStringLiteral("Kolvar"));
    QCOMPARE(box.text, expectedText);
    QCOMPARE(box.icon, MsgIcon::Error);
    QCOMPARE(box.buttons, MsgButtons::Ok);
    KOLVAR_VERIFY_SCRIPT(dialogs);
}

// The handler throws on the first click only. The second click must still reach it, and the button
// must not stay pressed after the exception cut the first click short.
void TestDialogService::throwingClickHandlerLeavesButtonUsable()
{
    ScriptedDialogService dialogs;
    DialogServiceScope scope(&dialogs);
    dialogs.queueMessage(MsgResult::Ok);

    QWidget window;
    auto *button = new QPushButton(QStringLiteral("Uložiť"), &window);
    int clicks = 0;
    connect(button, &QPushButton::clicked, &window, [&clicks] {
        if (++clicks == 1)
            throw EDatabaseError(QStringLiteral("Duplicitné číslo záznamu."), 2067);
    });
    window.show();
    // Waiting for the window to be exposed makes the synthesized mouse clicks land on a visible
    // button.
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QTest::mouseClick(button, Qt::LeftButton);
    QTest::mouseClick(button, Qt::LeftButton);

    QCOMPARE(clicks, 2);
    // isDown false shows the mouse release was still processed after the exception.
    QVERIFY(!button->isDown());
    QCOMPARE(dialogs.calls().size(), 1);
    QCOMPARE(dialogs.calls()[0].text, QStringLiteral("Duplicitné číslo záznamu."));
    QCOMPARE(dialogs.calls()[0].icon, MsgIcon::Error);
}

// The shared test helpers drive a window as a clerk would; a handler's error reaches the box,
// and the state can be looked at while the box is up.
void TestDialogService::windowDrivenByNameShowsItsErrorWhileTheStateIsKept()
{
    ScriptedDialogService dialogs;
    DialogServiceScope scope(&dialogs);
    dialogs.queueMessage(MsgResult::Ok);

    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *name = new QLineEdit(&window);
    name->setObjectName(QStringLiteral("edMeno"));
    auto *ok = new QPushButton(QStringLiteral("OK"), &window);
    ok->setObjectName(QStringLiteral("btnOK"));
    // A hidden button lets the test check that the helpers refuse widgets a user could not reach.
    auto *hidden = new QPushButton(QStringLiteral("Skrytý"), &window);
    hidden->setObjectName(QStringLiteral("btnSkryty"));
    layout->addWidget(name);
    layout->addWidget(ok);
    layout->addWidget(hidden);
    hidden->hide();
    // The handler builds its error from the line edit, so the message text shows what was typed
    // before the click.
    connect(ok, &QPushButton::clicked, &window, [name] {
        throw EKolvarError(QStringLiteral("Meno \"%1\" už existuje.").arg(name->text()));
    });
    QString textWhileShown;
    // whileShown runs while the error box is being shown, so it reads the line edit before
    // anything after the click could change it.
    dialogs.whileShown = [&](const ScriptedDialogService::Call &call) {
        QCOMPARE(call.kind, Kind::Message);
        textWhileShown = name->text();
    };
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // The helpers find widgets by object name and return false when the named widget is missing or
    // hidden, as the last two calls check.
    QVERIFY(testing::typeInto(&window, QStringLiteral("edMeno"), QStringLiteral("Novák")));
    QVERIFY(testing::clickButton(&window, QStringLiteral("btnOK")));
    QVERIFY(!testing::clickButton(&window, QStringLiteral("btnSkryty")));
    QVERIFY(!testing::typeInto(&window, QStringLiteral("edNic"), QStringLiteral("x")));

    QCOMPARE(textWhileShown, QStringLiteral("Novák"));
    QCOMPARE(dialogs.calls().size(), 1);
    QCOMPARE(dialogs.calls()[0].text, QStringLiteral("Meno \"Novák\" už existuje."));
    QCOMPARE(dialogs.calls()[0].title, QStringLiteral("Kolvar"));
    KOLVAR_VERIFY_SCRIPT(dialogs);
}

// A timer whose callback throws must not stop a later timer from firing; its error must still be
// shown once.
void TestDialogService::throwingTimerDoesNotStopLaterTimers()
{
    ScriptedDialogService dialogs;
    DialogServiceScope scope(&dialogs);
    dialogs.queueMessage(MsgResult::Ok);
    bool laterRan = false;
    // The 0 ms timer fires first and throws; the 5 ms timer only sets a flag.
    QTimer::singleShot(0, [] { throw EDatabaseError(QStringLiteral("Databáza je zamknutá."), 5); });
    QTimer::singleShot(5, [&laterRan] { laterRan = true; });

    // QTRY_VERIFY keeps running the event loop until the flag is set or its default timeout
    // passes.
    QTRY_VERIFY(laterRan);
    QCOMPARE(dialogs.calls().size(), 1);
    QCOMPARE(dialogs.calls()[0].title, QStringLiteral("Kolvar"));
    QCOMPARE(dialogs.calls()[0].text, QStringLiteral("Databáza je zamknutá."));
}

// The "<unset>" marker means the variable is removed, as opposed to set to an empty string. Per
// the rows, the -platform or --platform argument overrides QT_QPA_PLATFORM, and a ';'-separated
// platform list is refused only if every platform in it needs a display.
void TestDialogService::missingDisplayMessage_data()
{
    const QString unset = QStringLiteral("<unset>");
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("wayland");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("refused");

    QTest::newRow("default platform, no display") << unset << unset << unset << QStringList() << true;
    QTest::newRow("empty platform, empty display") << QString() << QString() << QString() << QStringList() << true;
    QTest::newRow("xcb, no display") << "xcb" << unset << unset << QStringList() << true;
    // An X display or a Wayland display is enough for the default platform to start.
    QTest::newRow("X display") << unset << ":99" << unset << QStringList() << false;
    QTest::newRow("Wayland display") << unset << unset << "wayland-0" << QStringList() << false;
    // The offscreen platform needs no display, so it is never refused.
    QTest::newRow("offscreen") << "offscreen" << unset << unset << QStringList() << false;
    QTest::newRow("-platform offscreen beats xcb") << "xcb" << unset << unset
                                                   << QStringList{"-platform", "offscreen"} << false;
    QTest::newRow("--platform xcb beats offscreen") << "offscreen" << unset << unset
                                                    << QStringList{"--platform", "xcb"} << true;
    QTest::newRow("fallback to offscreen") << "xcb;offscreen" << unset << unset << QStringList() << false;
    QTest::newRow("fallbacks all need a display") << "wayland;xcb" << unset << unset << QStringList() << true;
}

// The three variables are set as each row asks and restored afterwards, so the other tests and
// rows still see the original environment.
void TestDialogService::missingDisplayMessage()
{
    QFETCH(QString, platform);
    QFETCH(QString, display);
    QFETCH(QString, wayland);
    QFETCH(QStringList, args);
    QFETCH(bool, refused);

    struct Saved {
        const char *name;
        bool set;
        QByteArray value;
    };
    // The three arrays are indexed together: names[i] is set to wanted[i], or removed when that
    // holds the unset marker.
    const char *names[] = {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"};
    const QString wanted[] = {platform, display, wayland};
    QList<Saved> saved;
    for (int i = 0; i < 3; ++i) {
        // Whether each variable existed is kept apart from its value, so a variable that was set
        // to empty is restored as empty, not removed.
        saved.append({names[i], qEnvironmentVariableIsSet(names[i]), qgetenv(names[i])});
        if (wanted[i] == QLatin1String("<unset>"))
            qunsetenv(names[i]);
        else
            qputenv(names[i], wanted[i].toLocal8Bit());
    }
    // The guard restores the environment on every exit, including the early return a failed
    // QCOMPARE makes.
    auto restore = qScopeGuard([&saved] {
        for (const Saved &s : saved) {
            if (s.set)
                qputenv(s.name, s.value);
            else
                qunsetenv(s.name);
        }
    });

    // The first argument is a program path; the refusal message must end with a wrapper command
    // that names this same path.
    QList<QByteArray> argBytes{QByteArrayLiteral("/opt/kolvar/bin/kolvar")};
    for (const QString &arg : args)
        argBytes.append(arg.toLocal8Bit());
    // argv only points into argBytes, which owns the bytes, so argBytes must stay alive for the
    // whole call.
    QList<char *> argv;
    for (QByteArray &arg : argBytes)
        argv.append(arg.data());

    // An empty result means the program may start; any text is the refusal to print.
    const QString message = KolvarApplication::missingDisplayMessage(int(argv.size()), argv.data());
    QCOMPARE(!message.isEmpty(), refused);
    if (refused) {
        QVERIFY2(message.startsWith(QStringLiteral("kolvar: no display found")), qPrintable(message));
        QVERIFY2(message.endsWith(QStringLiteral("xvfb-run -a /opt/kolvar/bin/kolvar")), qPrintable(message));
        // The refusal must be one line, because the program prints it as a single line.
        QVERIFY(!message.contains(QLatin1Char('\n')));
    }
}

// Runs the built program as a child process with the three display variables removed, and expects
// one line on stderr and exit code 2. The test is skipped when the program is not found at the
// path next to this test.
void TestDialogService::programWithoutDisplayPrintsOneLineAndExits2()
{
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/../src/kolvar");
    if (!QFileInfo::exists(program))
        QSKIP("the kolvar program is not built next to this test");

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(program, QStringList());
    // Waits at most 10 seconds; a program that never exits fails here.
    QVERIFY(process.waitForFinished(10000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 2);
    const QString err = QString::fromLocal8Bit(process.readAllStandardError());
    // Exactly one newline means the program wrote one line and nothing more, for example no extra
    // Qt warning.
    QCOMPARE(err.count(QLatin1Char('\n')), 1);
    QVERIFY2(err.startsWith(QStringLiteral("kolvar: no display found")), qPrintable(err));
    QVERIFY2(err.contains(QStringLiteral("xvfb-run -a ")), qPrintable(err));
}

KOLVAR_TEST_MAIN(TestDialogService)

#include "tst_dialogservice.moc"
