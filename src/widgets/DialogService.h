#pragma once

#include "util/ProgramName.h"

#include <QString>
#include <QStringList>
#include <exception>

class QDialog;

namespace widgets {

enum class MsgIcon { None, Information, Warning, Error, Question };
enum class MsgButtons { Ok, YesNo, OkCancel, YesNoCancel };
enum class MsgResult { Ok, Yes, No, Cancel };
// The answer of a box's first button, its default one unless told otherwise.
MsgResult firstButton(MsgButtons buttons);

// Every message box, question, input box, file dialog and modal dialog run goes through
// instance(), so tests can answer them with a scripted service instead of a user.
class DialogService {
public:
    virtual ~DialogService();

    // Texts are shown exactly as given (plain text; callers make their own line breaks). The
    // first button is the default one, the one Enter presses.
    virtual MsgResult messageBox(const QString &title, const QString &text, MsgIcon icon, MsgButtons buttons) = 0;
    // The same box with another default button: defaultButton is the answer Enter gives (No for
    // a question whose Yes cannot be undone). A service that shows no buttons answers as
    // messageBox does.
    virtual MsgResult ask(const QString &title, const QString &text, MsgIcon icon, MsgButtons buttons, MsgResult defaultButton);
    // Text input; returns false when cancelled (value is then unchanged).
    virtual bool inputQuery(const QString &title, const QString &prompt, QString &value) = 0;
    // The answer, or defaultValue when cancelled.
    QString inputBox(const QString &title, const QString &prompt, const QString &defaultValue);
    // Choice of one item from a list; returns false when cancelled. index is the item offered
    // first on entry and the chosen one on return (unchanged when cancelled). A service that
    // cannot show a list (no user to ask) answers as cancelled.
    virtual bool itemQuery(const QString &title, const QString &prompt, const QStringList &items, int &index);
    // Open one or more existing files; empty list when cancelled. dir is the starting folder,
    // filter is in Qt's form: "Texty (*.txt);;Všetky súbory (*)".
    virtual QStringList openFiles(const QString &title, const QString &dir, const QString &filter, bool multiSelect) = 0;
    // Save-as; empty when cancelled. proposed may be a full path or a bare name.
    virtual QString saveFile(const QString &title, const QString &proposed, const QString &filter) = 0;
    // Runs a dialog modally and returns its result code (QDialog::Accepted/Rejected).
    virtual int runModal(QDialog *dialog) = 0;

    // The production service unless a test installed another.
    static DialogService &instance();
    // nullptr restores the production service; the service is not owned.
    static void setInstance(DialogService *service);
};

// The production service on QMessageBox, QInputDialog, QFileDialog and QDialog::exec,
// parented to the active window.
class QtDialogService : public DialogService {
public:
    MsgResult messageBox(const QString &title, const QString &text, MsgIcon icon, MsgButtons buttons) override;
    MsgResult ask(const QString &title, const QString &text, MsgIcon icon, MsgButtons buttons, MsgResult defaultButton) override;
    bool inputQuery(const QString &title, const QString &prompt, QString &value) override;
    bool itemQuery(const QString &title, const QString &prompt, const QStringList &items, int &index) override;
    QStringList openFiles(const QString &title, const QString &dir, const QString &filter, bool multiSelect) override;
    QString saveFile(const QString &title, const QString &proposed, const QString &filter) override;
    int runModal(QDialog *dialog) override;
};

// What the program says to the user, through the current dialog service. A box takes the
// caption its message has, the program's name when it has none of its own.
//
// inform: information icon (MsgIcon::None for a plain message), OK.
void inform(const QString &text, const QString &title = util::ProgramName, MsgIcon icon = MsgIcon::Information);
// warn: warning icon, OK.
void warn(const QString &text, const QString &title = util::ProgramName);
// confirm: a Yes/No question, the question icon unless told otherwise; true when answered Yes.
// Enter answers Yes unless defaultButton says No.
bool confirm(const QString &text, const QString &title = util::ProgramName, MsgIcon icon = MsgIcon::Question,
             MsgResult defaultButton = MsgResult::Yes);
// askYesNoCancel: a Yes/No/Cancel question ("Áno", "Nie", "Zrušiť"); Enter answers Yes, Esc and the
// window's close button Cancel. Any answer but Yes or No counts as Cancel.
enum class Choice { Yes, No, Cancel };
Choice askYesNoCancel(const QString &text, const QString &title = util::ProgramName, MsgIcon icon = MsgIcon::Question);
// showError: the error box, error icon, OK. The exception form shows util::errorText of the error.
void showError(const QString &text, const QString &title = util::ProgramName);
void showError(std::exception_ptr error);

// A message that code which must not show anything itself (a command over the data module)
// hands back for its window to show. An empty text: nothing to say.
struct Notice {
    QString text;
    QString title = util::ProgramName;
    MsgIcon icon = MsgIcon::Information;
    bool isEmpty() const { return text.isEmpty(); }
};
// Shows the notice in an OK box; nothing for an empty one.
void show(const Notice &notice);

// For a handler that must carry on after an error: runs action, shows an error it raises in
// the error box and tells whether it ran to its end.
template <typename Action>
bool showingErrors(Action &&action)
{
    try {
        action();
        return true;
    } catch (...) {
        showError(std::current_exception());
    }
    return false;
}

// Installs a service as DialogService::instance() for its lifetime and then puts back
// whichever service was current before.
class DialogServiceScope {
public:
    explicit DialogServiceScope(DialogService *service);
    ~DialogServiceScope();
    DialogServiceScope(const DialogServiceScope &) = delete;
    DialogServiceScope &operator=(const DialogServiceScope &) = delete;

private:
    DialogService *m_previous;
};

// A filter written as "Description|*.A;*.B|Description|*.C" in the dialog service's form
// ("Description (*.A *.B);;Description (*.C)").
QString qtFileFilter(const QString &pipeFilter);

}  // namespace widgets
