#pragma once

#include <QString>
#include <QStringList>
#include <exception>

class QDialog;

namespace widgets {

enum class MsgIcon { None, Information, Warning, Error, Question };
enum class MsgButtons { Ok, YesNo, OkCancel, YesNoCancel };
enum class MsgResult { Ok, Yes, No, Cancel };

// Every message box, question, input box, file dialog and modal dialog run goes through
// instance(), so tests can answer them with a scripted service instead of a user.
class DialogService {
public:
    virtual ~DialogService();

    // Texts are shown exactly as given (plain text; callers make their own line breaks).
    virtual MsgResult messageBox(const QString &title, const QString &text, MsgIcon icon, MsgButtons buttons) = 0;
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
    bool inputQuery(const QString &title, const QString &prompt, QString &value) override;
    bool itemQuery(const QString &title, const QString &prompt, const QStringList &items, int &index) override;
    QStringList openFiles(const QString &title, const QString &dir, const QString &filter, bool multiSelect) override;
    QString saveFile(const QString &title, const QString &proposed, const QString &filter) override;
    int runModal(QDialog *dialog) override;
};

// The one error box: title "Kolvar", error icon, OK, through the current dialog service.
// The exception form shows util::errorText of the error; call showCurrentError() in a catch block.
void showError(const QString &text);
void showError(std::exception_ptr error);
inline void showCurrentError() { showError(std::current_exception()); }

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
