/*
 * Stands in for the program's dialog boxes in tests: each request takes the next answer from the
 * queue for its kind, checks it against what the box could really give, and records the request as
 * a Call. A call that finds no queue entry, or one the box could not give, gets the answer a user
 * backing out would give and is marked as not scripted with a note. whileShown, when set, sees
 * recorded calls before they are answered, and the query methods at the end turn the record into
 * texts and into the problem report the verify macro prints.
 */
#include "widgets/ScriptedDialogService.h"

#include <QDialog>
#include <QPointer>

namespace widgets {

namespace {

// Names used in describe and in notes; a value outside the enum gives an empty string.
QString kindName(ScriptedDialogService::CallKind kind)
{
    switch (kind) {
    case ScriptedDialogService::CallKind::Message: return QStringLiteral("message");
    case ScriptedDialogService::CallKind::Input: return QStringLiteral("input");
    case ScriptedDialogService::CallKind::Item: return QStringLiteral("item");
    case ScriptedDialogService::CallKind::OpenFiles: return QStringLiteral("openFiles");
    case ScriptedDialogService::CallKind::SaveFile: return QStringLiteral("saveFile");
    case ScriptedDialogService::CallKind::Modal: return QStringLiteral("modal");
    }
    return QString();
}

QString resultName(MsgResult result)
{
    switch (result) {
    case MsgResult::Ok: return QStringLiteral("Ok");
    case MsgResult::Yes: return QStringLiteral("Yes");
    case MsgResult::No: return QStringLiteral("No");
    case MsgResult::Cancel: return QStringLiteral("Cancel");
    }
    return QString();
}

// Whether a box with these buttons could return that result; YesNoCancel gives anything but Ok.
bool offers(MsgButtons buttons, MsgResult result)
{
    switch (buttons) {
    case MsgButtons::Ok: return result == MsgResult::Ok;
    case MsgButtons::YesNo: return result == MsgResult::Yes || result == MsgResult::No;
    case MsgButtons::OkCancel: return result == MsgResult::Ok || result == MsgResult::Cancel;
    case MsgButtons::YesNoCancel: return result != MsgResult::Ok;
    }
    return false;
}

// What a user who closes the box with Escape gets.
MsgResult escapeResult(MsgButtons buttons)
{
    // Ok only has Ok, YesNo has no Cancel so No is its backing-out answer, and the rest answer
    // Cancel.
    switch (buttons) {
    case MsgButtons::Ok: return MsgResult::Ok;
    case MsgButtons::YesNo: return MsgResult::No;
    case MsgButtons::OkCancel:
    case MsgButtons::YesNoCancel: return MsgResult::Cancel;
    }
    return MsgResult::Cancel;
}

}  // namespace

QString ScriptedDialogService::Call::describe() const
{
    // E.g. message "Uložiť" with text "Zmeniť?" and no answer queued gives: message "Uložiť":
    // "Zmeniť?" -- not scripted.
    QString line = kindName(kind) + QStringLiteral(" \"") + title + QStringLiteral("\"");
    if (!text.isEmpty())
        line += QStringLiteral(": \"") + text + QLatin1Char('"');
    if (!value.isEmpty())
        line += QStringLiteral(" [") + value + QLatin1Char(']');
    if (!scripted)
        line += QStringLiteral(" -- not scripted") + (note.isEmpty() ? QString() : QStringLiteral(": ") + note);
    return line;
}

void ScriptedDialogService::queueMessage(MsgResult result) { m_messages.enqueue(result); }
void ScriptedDialogService::queueInput(const QString &answer) { m_inputs.enqueue(answer); }
// nullopt in the queue stands for the user cancelling the box; queueItemCancel uses it the same
// way.
void ScriptedDialogService::queueInputCancel() { m_inputs.enqueue(std::nullopt); }
void ScriptedDialogService::queueItem(int index) { m_items.enqueue(index); }
void ScriptedDialogService::queueItemCancel() { m_items.enqueue(std::nullopt); }
void ScriptedDialogService::queueOpenFiles(const QStringList &files) { m_openFiles.enqueue(files); }
void ScriptedDialogService::queueSaveFile(const QString &fileName) { m_saveFiles.enqueue(fileName); }
// A filler entry leaves closing to the dialog's own buttons; a result entry has no filler and is
// closed by runModal.
void ScriptedDialogService::queueModal(ModalFiller filler) { m_modals.enqueue({std::move(filler), std::nullopt}); }
void ScriptedDialogService::queueModalResult(int result) { m_modals.enqueue({ModalFiller(), result}); }

MsgResult ScriptedDialogService::messageBox(const QString &title, const QString &text, MsgIcon icon, MsgButtons buttons)
{
    Call call;
    call.kind = CallKind::Message;
    call.title = title;
    call.text = text;
    call.icon = icon;
    call.buttons = buttons;
    // Starts from the backing-out answer, which stays when the queue is empty or the queued answer
    // is refused.
    MsgResult result = escapeResult(buttons);
    if (m_messages.isEmpty()) {
        call.scripted = false;
    } else {
        const MsgResult queued = m_messages.dequeue();
        // A real box cannot answer Yes when it shows only OK; letting it through would hide
        // a question asked with the wrong buttons.
        if (offers(buttons, queued)) {
            result = queued;
        } else {
            call.scripted = false;
            // The refused answer is still consumed: a queued Yes for an Ok-only box gives Ok and
            // this note, and the next box gets the next queued answer.
            call.note = QStringLiteral("queued %1, which these buttons cannot give").arg(resultName(queued));
        }
    }
    m_calls.append(call);
    if (whileShown)
        whileShown(call);
    return result;
}

bool ScriptedDialogService::inputQuery(const QString &title, const QString &prompt, QString &value)
{
    Call call;
    call.kind = CallKind::Input;
    call.title = title;
    call.text = prompt;
    // Keeps the offered value before an answer overwrites it.
    call.value = value;
    std::optional<QString> answer;
    if (m_inputs.isEmpty())
        call.scripted = false;
    else
        answer = m_inputs.dequeue();
    m_calls.append(call);
    if (whileShown)
        whileShown(call);
    // Empty queue and queued cancel both return false and leave value as it was.
    if (!answer)
        return false;
    value = *answer;
    return true;
}

bool ScriptedDialogService::itemQuery(const QString &title, const QString &prompt, const QStringList &items, int &index)
{
    Call call;
    call.kind = CallKind::Item;
    call.title = title;
    call.text = prompt;
    // items.value gives an empty string when the incoming index is outside the list.
    call.value = items.value(index);
    call.items = items;
    std::optional<int> answer;
    if (m_items.isEmpty()) {
        call.scripted = false;
    } else {
        answer = m_items.dequeue();
        // E.g. queued 3 against three items: note "queued item 3 of 3", and the call answers as
        // cancel with index unchanged.
        if (answer && (*answer < 0 || *answer >= items.size())) {
            call.scripted = false;
            call.note = QStringLiteral("queued item %1 of %2").arg(*answer).arg(items.size());
            answer.reset();
        }
    }
    m_calls.append(call);
    if (!answer)
        return false;
    index = *answer;
    return true;
}

QStringList ScriptedDialogService::openFiles(const QString &title, const QString &dir, const QString &filter, bool multiSelect)
{
    Call call;
    call.kind = CallKind::OpenFiles;
    call.title = title;
    call.value = dir;
    call.filter = filter;
    call.multiSelect = multiSelect;
    QStringList files;
    if (m_openFiles.isEmpty()) {
        call.scripted = false;
    } else {
        files = m_openFiles.dequeue();
        // Several queued files for a single-file dialog are dropped and the call answers as cancel
        // with an empty list.
        if (!multiSelect && files.size() > 1) {
            call.scripted = false;
            call.note = QStringLiteral("queued %1 files for a single-file dialog").arg(files.size());
            files.clear();
        }
    }
    m_calls.append(call);
    if (whileShown)
        whileShown(call);
    return files;
}

QString ScriptedDialogService::saveFile(const QString &title, const QString &proposed, const QString &filter)
{
    Call call;
    call.kind = CallKind::SaveFile;
    call.title = title;
    call.value = proposed;
    call.filter = filter;
    QString fileName;
    if (m_saveFiles.isEmpty())
        call.scripted = false;
    else
        fileName = m_saveFiles.dequeue();
    m_calls.append(call);
    if (whileShown)
        whileShown(call);
    return fileName;
}

int ScriptedDialogService::runModal(QDialog *dialog)
{
    Call call;
    call.kind = CallKind::Modal;
    call.title = dialog->windowTitle();
    call.text = dialog->objectName();
    std::optional<ModalAnswer> answer;
    if (m_modals.isEmpty())
        call.scripted = false;
    else
        answer = m_modals.dequeue();
    // Recorded before the filler runs, so calls it causes come after this one.
    const qsizetype index = m_calls.size();
    m_calls.append(call);

    // A dialog with WA_DeleteOnClose may be gone once it closes; finished() still tells the result.
    QPointer<QDialog> guard(dialog);
    std::optional<int> finishedWith;
    // The lambda holds a reference to the local finishedWith, so it is disconnected before
    // returning.
    const QMetaObject::Connection finished
        = QObject::connect(dialog, &QDialog::finished, [&finishedWith](int result) { finishedWith = result; });
    dialog->show();
    if (whileShown)
        whileShown(call);
    if (answer && answer->filler)
        answer->filler(dialog);
    // Nothing more is done when the filler closed the dialog or it was destroyed; otherwise a
    // queued result closes it with that result, and any other case rejects it.
    if (guard && guard->isVisible()) {
        if (answer && answer->closeWith) {
            guard->done(*answer->closeWith);
        } else {
            if (answer) {
                // The recorded Call is a copy, so the flag goes onto the stored entry by its
                // index.
                Call &c = m_calls[index];
                c.scripted = false;
                c.note = QStringLiteral("the dialog stayed open after the filler (did it refuse to close?)");
            }
            // With nothing queued the call is already marked not scripted, so it is just rejected.
            guard->done(int(QDialog::Rejected));
        }
    }
    QObject::disconnect(finished);
    // finished() is preferred because a dialog deleted on close can no longer report its result;
    // one that vanished without finishing counts as Rejected.
    if (finishedWith)
        return *finishedWith;
    return guard ? guard->result() : int(QDialog::Rejected);
}

QList<ScriptedDialogService::Call> ScriptedDialogService::calls(CallKind kind) const
{
    QList<Call> selected;
    // Keeps call order within the kind.
    for (const Call &call : m_calls) {
        if (call.kind == kind)
            selected.append(call);
    }
    return selected;
}

QStringList ScriptedDialogService::texts(CallKind kind) const
{
    QStringList out;
    for (const Call &c : m_calls) {
        if (c.kind == kind)
            out << c.text;
    }
    return out;
}

QStringList ScriptedDialogService::titledTexts(CallKind kind) const
{
    QStringList out;
    for (const Call &c : m_calls) {
        // E.g. title "Chyba" and text "Záznam je zamknutý" give "Chyba: Záznam je zamknutý".
        if (c.kind == kind)
            out << c.title + QStringLiteral(": ") + c.text;
    }
    return out;
}

int ScriptedDialogService::unscriptedCount() const
{
    int count = 0;
    for (const Call &call : m_calls) {
        if (!call.scripted)
            ++count;
    }
    return count;
}

int ScriptedDialogService::pendingCount() const
{
    // Sum over all six queues, whatever their kind.
    return int(m_messages.size() + m_inputs.size() + m_items.size() + m_openFiles.size() + m_saveFiles.size() + m_modals.size());
}

QString ScriptedDialogService::scriptProblems() const
{
    QStringList lines;
    // Unscripted calls come first, in call order, then one line per kind with leftover answers,
    // e.g. "2 queued message answer(s) never asked for".
    for (const Call &call : m_calls) {
        if (!call.scripted)
            lines << call.describe();
    }
    auto unused = [&lines](qsizetype count, const char *what) {
        if (count > 0)
            lines << QStringLiteral("%1 queued %2 answer(s) never asked for").arg(count).arg(QLatin1String(what));
    };
    unused(m_messages.size(), "message");
    unused(m_inputs.size(), "input");
    unused(m_items.size(), "item");
    unused(m_openFiles.size(), "openFiles");
    unused(m_saveFiles.size(), "saveFile");
    unused(m_modals.size(), "modal");
    return lines.join(QLatin1Char('\n'));
}

void ScriptedDialogService::clear()
{
    m_messages.clear();
    m_inputs.clear();
    m_items.clear();
    m_openFiles.clear();
    m_saveFiles.clear();
    m_modals.clear();
    // whileShown is not reset here, so a hook set earlier keeps running after clear.
    m_calls.clear();
}

}  // namespace widgets
