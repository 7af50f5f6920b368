/*
 * Sends every message box, input box, item choice and file dialog through a replaceable
 * DialogService. instance() returns an installed service or, by default, a static QtDialogService,
 * and the free helpers (inform, warn, confirm, askYesNoCancel, showError, show) all go through it.
 * The base class sends ask to messageBox, so a replacement need only answer messageBox;
 * QtDialogService goes the other way, sending messageBox to ask with the first button as default.
 * QtDialogService builds Qt dialogs with Slovak button texts over the active window.
 * DialogServiceScope installs a service for its lifetime.
 */
#include "widgets/DialogService.h"

#include "util/ErrorText.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

namespace widgets {

namespace {

// The installed service; null means the static production service answers.
DialogService *g_installed = nullptr;

QMessageBox::Icon qtIcon(MsgIcon icon)
{
    switch (icon) {
    case MsgIcon::None: return QMessageBox::NoIcon;
    case MsgIcon::Information: return QMessageBox::Information;
    case MsgIcon::Warning: return QMessageBox::Warning;
    case MsgIcon::Error: return QMessageBox::Critical;
    case MsgIcon::Question: return QMessageBox::Question;
    }
    // Reached only for a value outside the enum.
    return QMessageBox::NoIcon;
}

QString okText() { return QStringLiteral("OK"); }
QString cancelText() { return QStringLiteral("Zrušiť"); }

}  // namespace

// The default answer of a button set: Ok for Ok and OkCancel, Yes for YesNo and YesNoCancel.
MsgResult firstButton(MsgButtons buttons)
{
    return buttons == MsgButtons::Ok || buttons == MsgButtons::OkCancel ? MsgResult::Ok : MsgResult::Yes;
}

DialogService::~DialogService() = default;

// Base behaviour for services that answer only messageBox: the wanted default answer is dropped.
MsgResult DialogService::ask(const QString &title, const QString &text, MsgIcon icon, MsgButtons buttons, MsgResult)
{
    return messageBox(title, text, icon, buttons);
}

// Cancelling returns the default unchanged, so a caller cannot tell a cancel from an accepted
// unchanged value; e.g. default "5" cancelled gives "5".
QString DialogService::inputBox(const QString &title, const QString &prompt, const QString &defaultValue)
{
    QString value = defaultValue;
    if (!inputQuery(title, prompt, value))
        return defaultValue;
    return value;
}

// The base offers no choice: false, and index is left as it was.
bool DialogService::itemQuery(const QString &, const QString &, const QStringList &, int &)
{
    return false;
}

DialogService &DialogService::instance()
{
    // Built on the first call; an installed service takes precedence over it.
    static QtDialogService production;
    return g_installed ? *g_installed : production;
}

void DialogService::setInstance(DialogService *service)
{
    g_installed = service;
}

MsgResult QtDialogService::messageBox(const QString &title, const QString &text, MsgIcon icon, MsgButtons buttons)
{
    return ask(title, text, icon, buttons, firstButton(buttons));
}

MsgResult QtDialogService::ask(const QString &title, const QString &text, MsgIcon icon, MsgButtons buttons, MsgResult defaultAnswer)
{
    QMessageBox box(qtIcon(icon), title, text, QMessageBox::NoButton, QApplication::activeWindow());
    // A "<" in a record's text must not switch the box to rich text.
    box.setTextFormat(Qt::PlainText);

    QPushButton *defaultButton = nullptr;
    QPushButton *escapeButton = nullptr;
    // A standard button keeps standardButton() able to map the click back to a result, while its
    // label is replaced with the Slovak text.
    auto add = [&box](QMessageBox::StandardButton which, const QString &label) {
        QPushButton *button = box.addButton(which);
        button->setText(label);
        return button;
    };
    switch (buttons) {
    case MsgButtons::Ok:
        defaultButton = escapeButton = add(QMessageBox::Ok, okText());
        break;
    case MsgButtons::OkCancel:
        defaultButton = add(QMessageBox::Ok, okText());
        escapeButton = add(QMessageBox::Cancel, cancelText());
        break;
    case MsgButtons::YesNo:
        defaultButton = add(QMessageBox::Yes, QStringLiteral("Áno"));
        escapeButton = add(QMessageBox::No, QStringLiteral("Nie"));
        break;
    case MsgButtons::YesNoCancel:
        defaultButton = add(QMessageBox::Yes, QStringLiteral("Áno"));
        add(QMessageBox::No, QStringLiteral("Nie"));
        // No is neither default nor escape here; Esc answers Cancel.
        escapeButton = add(QMessageBox::Cancel, cancelText());
        break;
    }
    // A Cancel default asks for Cancel. When the set lacks the wanted button, button() returns
    // null and the set's first button stays default; e.g. OkCancel with a Yes default keeps Ok.
    const QMessageBox::StandardButton wanted = defaultAnswer == MsgResult::Yes  ? QMessageBox::Yes
                                               : defaultAnswer == MsgResult::No ? QMessageBox::No
                                               : defaultAnswer == MsgResult::Ok ? QMessageBox::Ok
                                                                                : QMessageBox::Cancel;
    if (QAbstractButton *button = box.button(wanted))
        defaultButton = qobject_cast<QPushButton *>(button);
    box.setDefaultButton(defaultButton);
    box.setEscapeButton(escapeButton);
    box.exec();

    QAbstractButton *clicked = box.clickedButton();
    // Closing the box without a click counts as the escape button.
    switch (clicked ? box.standardButton(clicked) : box.standardButton(escapeButton)) {
    case QMessageBox::Ok: return MsgResult::Ok;
    case QMessageBox::Yes: return MsgResult::Yes;
    case QMessageBox::No: return MsgResult::No;
    default: return MsgResult::Cancel;
    }
}

bool QtDialogService::inputQuery(const QString &title, const QString &prompt, QString &value)
{
    QInputDialog dialog(QApplication::activeWindow());
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setWindowTitle(title);
    dialog.setLabelText(prompt);
    dialog.setTextValue(value);
    dialog.setOkButtonText(okText());
    dialog.setCancelButtonText(cancelText());
    if (dialog.exec() != QDialog::Accepted)
        return false;
    value = dialog.textValue();
    return true;
}

bool QtDialogService::itemQuery(const QString &title, const QString &prompt, const QStringList &items, int &index)
{
    // An empty list shows no dialog and leaves index unchanged.
    if (items.isEmpty())
        return false;
    QInputDialog dialog(QApplication::activeWindow());
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setWindowTitle(title);
    dialog.setLabelText(prompt);
    dialog.setComboBoxItems(items);
    dialog.setComboBoxEditable(false);
    // An index outside the list preselects the first item.
    dialog.setTextValue(items.value(index, items.first()));
    dialog.setOkButtonText(okText());
    dialog.setCancelButtonText(cancelText());
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Items are told apart by their text; callers offer distinct texts.
    const int chosen = int(items.indexOf(dialog.textValue()));
    // A text not found in the list counts as no choice.
    if (chosen < 0)
        return false;
    index = chosen;
    return true;
}

QStringList QtDialogService::openFiles(const QString &title, const QString &dir, const QString &filter, bool multiSelect)
{
    QWidget *parent = QApplication::activeWindow();
    if (multiSelect)
        return QFileDialog::getOpenFileNames(parent, title, dir, filter);
    const QString file = QFileDialog::getOpenFileName(parent, title, dir, filter);
    // A cancelled dialog gives an empty name, returned as an empty list rather than a list holding
    // one empty string.
    return file.isEmpty() ? QStringList() : QStringList{file};
}

QString QtDialogService::saveFile(const QString &title, const QString &proposed, const QString &filter)
{
    // QFileDialog takes a full path as folder plus preselected name, and a bare name as a
    // name in the current folder.
    return QFileDialog::getSaveFileName(QApplication::activeWindow(), title, proposed, filter);
}

int QtDialogService::runModal(QDialog *dialog)
{
    // The result is exec()'s code, so a test service can override this and answer without showing
    // the dialog.
    return dialog->exec();
}

void inform(const QString &text, const QString &title, MsgIcon icon)
{
    DialogService::instance().messageBox(title, text, icon, MsgButtons::Ok);
}

void warn(const QString &text, const QString &title)
{
    DialogService::instance().messageBox(title, text, MsgIcon::Warning, MsgButtons::Ok);
}

bool confirm(const QString &text, const QString &title, MsgIcon icon, MsgResult defaultButton)
{
    DialogService &service = DialogService::instance();
    // A Yes default goes through messageBox, whose default is already Yes; any other default goes
    // through ask so it is kept (a service that only answers messageBox drops it).
    const MsgResult answer = defaultButton == MsgResult::Yes ? service.messageBox(title, text, icon, MsgButtons::YesNo)
                                                             : service.ask(title, text, icon, MsgButtons::YesNo, defaultButton);
    return answer == MsgResult::Yes;
}

Choice askYesNoCancel(const QString &text, const QString &title, MsgIcon icon)
{
    switch (DialogService::instance().messageBox(title, text, icon, MsgButtons::YesNoCancel)) {
    case MsgResult::Yes: return Choice::Yes;
    case MsgResult::No: return Choice::No;
    default: return Choice::Cancel;
    }
}

void showError(const QString &text, const QString &title)
{
    DialogService::instance().messageBox(title, text, MsgIcon::Error, MsgButtons::Ok);
}

void showError(std::exception_ptr error)
{
    // Shows the text util::errorText gives for the error, with showError's default title.
    showError(util::errorText(error));
}

void show(const Notice &notice)
{
    // An empty notice shows nothing.
    if (!notice.isEmpty())
        DialogService::instance().messageBox(notice.title, notice.text, notice.icon, MsgButtons::Ok);
}

// The current service is read before the new one is installed, so nested scopes put their services
// back in reverse order.
DialogServiceScope::DialogServiceScope(DialogService *service) : m_previous(&DialogService::instance())
{
    DialogService::setInstance(service);
}

DialogServiceScope::~DialogServiceScope()
{
    // Putting back the production object itself is the same as nullptr.
    DialogService::setInstance(m_previous);
}

}  // namespace widgets

namespace widgets {

QString qtFileFilter(const QString &pipeFilter)
{
    const QStringList parts = pipeFilter.split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        // A copy, because replace changes the string in place and parts is const.
        QString patterns = parts[i + 1];
        filters << QStringLiteral("%1 (%2)").arg(parts[i], patterns.replace(QLatin1Char(';'), QLatin1Char(' ')));
    }
    return filters.join(QStringLiteral(";;"));
}

}  // namespace widgets
