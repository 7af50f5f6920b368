#pragma once

#include "widgets/DialogService.h"

#include <QList>
#include <QQueue>
#include <QTest>
#include <functional>
#include <optional>

// Fails the test, naming every problem, unless every call of the scripted service was scripted
// and every queued answer was used.
#define KOLVAR_VERIFY_SCRIPT(dialogs) QVERIFY2((dialogs).scriptProblems().isEmpty(), qPrintable((dialogs).scriptProblems()))

namespace widgets {

// The dialog service for tests: answers come from queues (one per kind of dialog, in the
// order queued) and every call is recorded. A call with nothing queued gets the answer of a
// user who backs out, and is marked as not scripted so a test can see it was unexpected.
//
//   ScriptedDialogService dialogs;
//   DialogServiceScope scope(&dialogs);
//   dialogs.queueMessage(MsgResult::Yes);
//   ... run the code ...
//   KOLVAR_VERIFY_SCRIPT(dialogs);
//   QCOMPARE(dialogs.texts(), QStringList{QStringLiteral("...")});
class ScriptedDialogService : public DialogService {
public:
    enum class CallKind { Message, Input, Item, OpenFiles, SaveFile, Modal };

    struct Call {
        CallKind kind = CallKind::Message;
        QString title;         // modal: the dialog's window title
        QString text;          // message text, input prompt; modal: the dialog's objectName
        MsgIcon icon = MsgIcon::None;
        MsgButtons buttons = MsgButtons::Ok;
        QString value;         // input: the value offered; openFiles: dir; saveFile: proposed
        QString filter;        // openFiles, saveFile
        QStringList items;     // item: the items offered
        bool multiSelect = false;
        bool scripted = true;  // false: nothing usable was queued, the default answer was given
        QString note;          // why a call was not scripted

        QString describe() const;
    };

    // Fills the dialog's widgets (found by objectName) and closes it with its own buttons, as a
    // user would; returns the result it meant to get (QDialog::Accepted or Rejected).
    using ModalFiller = std::function<int(QDialog *)>;

    void queueMessage(MsgResult result);
    void queueInput(const QString &answer);
    void queueInputCancel();
    void queueItem(int index);                      // an index outside the items answers as cancel
    void queueItemCancel();
    void queueOpenFiles(const QStringList &files);  // an empty list answers as cancel
    void queueSaveFile(const QString &fileName);    // an empty name answers as cancel
    void queueModal(ModalFiller filler);
    void queueModalResult(int result);              // closes the dialog untouched

    MsgResult messageBox(const QString &title, const QString &text, MsgIcon icon, MsgButtons buttons) override;
    bool inputQuery(const QString &title, const QString &prompt, QString &value) override;
    bool itemQuery(const QString &title, const QString &prompt, const QStringList &items, int &index) override;
    QStringList openFiles(const QString &title, const QString &dir, const QString &filter, bool multiSelect) override;
    QString saveFile(const QString &title, const QString &proposed, const QString &filter) override;
    // Shows the dialog as exec() would, runs the queued filler and returns the dialog's own
    // result. A dialog the filler left open refused to close (an OK its checks turned down): it
    // is rejected and the call is marked as not scripted. Only queueModalResult closes a dialog
    // itself, with the queued result, so accepted()/finished() fire as usual.
    int runModal(QDialog *dialog) override;

    // Runs while a dialog is up, before it is answered: a message box, input box or file
    // dialog as soon as it is asked for, a modal dialog once shown and before its filler. The
    // call is already recorded. For looking at the program's state while the user would see
    // the box (what is written, what is locked, which window is active).
    std::function<void(const Call &)> whileShown;

    // Every call in the order it was made.
    const QList<Call> &calls() const { return m_calls; }
    QList<Call> calls(CallKind kind) const;
    // The texts shown by the calls of a kind (messages: their texts, inputs: their prompts), in order.
    QStringList texts(CallKind kind = CallKind::Message) const;
    // The same as "title: text".
    QStringList titledTexts(CallKind kind = CallKind::Message) const;
    int unscriptedCount() const;
    // Answers queued but never asked for.
    int pendingCount() const;
    // Empty when every call was scripted and every queued answer was used; otherwise one line
    // per problem, for QVERIFY2.
    QString scriptProblems() const;
    // Forgets the calls and drops the queued answers.
    void clear();

private:
    QQueue<MsgResult> m_messages;
    QQueue<std::optional<QString>> m_inputs;
    QQueue<std::optional<int>> m_items;
    QQueue<QStringList> m_openFiles;
    QQueue<QString> m_saveFiles;
    struct ModalAnswer {
        ModalFiller filler;
        std::optional<int> closeWith;  // queueModalResult: close the dialog untouched with this
    };
    QQueue<ModalAnswer> m_modals;
    QList<Call> m_calls;
};

}  // namespace widgets
