#pragma once

// Finding, typing into and clicking a window's widgets by objectName, as a clerk would.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QListWidget>
#include <QObject>
#include <QString>
#include <QWidget>

namespace testing {

// The widget of that objectName and type below root (root itself included), or nullptr.
template <typename T = QWidget>
T *findWidget(QObject *root, const QString &objectName)
{
    if (!root)
        return nullptr;
    if (root->objectName() == objectName) {
        if (T *self = qobject_cast<T *>(root))
            return self;
    }
    return root->findChild<T *>(objectName);
}

// Focuses the widget, selects what it shows and types text with real key events (so a bound
// control starts its edit as it would for the user). False when there is no such widget or it
// does not take keyboard focus.
bool typeInto(QObject *root, const QString &objectName, const QString &text);
// Types into the widget and moves the focus on (Tab), so a bound control writes its field.
bool typeAndLeave(QObject *root, const QString &objectName, const QString &text);
// Clicks the button with the mouse. False when it is missing, hidden or disabled.
bool clickButton(QObject *root, const QString &objectName);
// Presses a key on the widget, e.g. Qt::Key_Return.
bool pressKey(QObject *root, const QString &objectName, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

// The rows of a view's model as shown, one "cell|cell|..." text per row.
QStringList gridRows(const QAbstractItemView &view);
// The texts of a list's items, in order.
QStringList captions(const QListWidget &view);
// Types a new caption into the item's in-place editor and presses Enter; false when no editor opened.
bool editCaption(QListWidget &view, int row, const QString &text);

}  // namespace testing
