/*
 * Drives widgets with real key and mouse events from QTest, each helper finding its widget by
 * objectName below a root and returning false rather than stopping the test when the widget is
 * absent or would not take the input. typeAndLeave builds on typeInto, and every key goes through
 * keyTarget so an editable combo box receives it in its line edit.
 */
#include "WidgetHelpers.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

namespace testing {

namespace {

// The widget that takes the keys: an editable combo box types into its line edit.
QWidget *keyTarget(QWidget *widget)
{
    if (auto *combo = qobject_cast<QComboBox *>(widget); combo && combo->lineEdit())
        return combo->lineEdit();
    return widget;
}

}  // namespace

bool typeInto(QObject *root, const QString &objectName, const QString &text)
{
    QWidget *widget = findWidget(root, objectName);
    // A disabled widget or one that never takes focus gets no keys at all, as for a user.
    if (!widget || !widget->isEnabled() || widget->focusPolicy() == Qt::NoFocus)
        return false;
    QWidget *target = keyTarget(widget);
    if (QWidget *window = target->window(); window->isVisible())
        QApplication::setActiveWindow(window);
    target->setFocus(Qt::OtherFocusReason);
    // Selecting first makes the typed text replace what the edit showed: "12" followed by typing
    // "5" leaves "5".
    if (auto *edit = qobject_cast<QLineEdit *>(target))
        edit->selectAll();
    for (const QChar c : text) {
        if (c.unicode() < 0x80) {
            QTest::keyClick(target, char(c.unicode()));
        } else {
            // QTest's key clicks take ASCII only; "Novák" comes as the text of an unnamed key.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(target, &press);
            QApplication::sendEvent(target, &release);
        }
    }
    return true;
}

bool typeAndLeave(QObject *root, const QString &objectName, const QString &text)
{
    if (!typeInto(root, objectName, text))
        return false;
    // The widget is looked up again by name; typeInto has just found it, so it exists.
    QTest::keyClick(keyTarget(findWidget(root, objectName)), Qt::Key_Tab);
    return true;
}

bool clickButton(QObject *root, const QString &objectName)
{
    auto *button = findWidget<QAbstractButton>(root, objectName);
    if (!button || !button->isVisible() || !button->isEnabled())
        return false;
    QTest::mouseClick(button, Qt::LeftButton);
    return true;
}

QStringList gridRows(const QAbstractItemView &view)
{
    QStringList rows;
    const QAbstractItemModel *m = view.model();
    // A view with no model gives an empty list; a row with cells "7" and "Ján" gives "7|Ján".
    for (int r = 0; m && r < m->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < m->columnCount(); ++c)
            cells << m->index(r, c).data().toString();
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

QStringList captions(const QListWidget &view)
{
    QStringList texts;
    for (int i = 0; i < view.count(); ++i)
        texts << view.item(i)->text();
    return texts;
}

bool editCaption(QListWidget &view, int row, const QString &text)
{
    QListWidgetItem *item = view.item(row);
    view.clearSelection();
    view.setCurrentItem(item);
    view.editItem(item);
    // The in-place editor is taken to be the line edit the viewport holds once editItem has opened
    // one.
    auto *editor = view.viewport()->findChild<QLineEdit *>();
    if (!editor)
        return false;
    editor->setText(text);
    QTest::keyClick(editor, Qt::Key_Return);
    // The delegate commits through a queued call.
    QCoreApplication::processEvents();
    // Deletes the closed editor now, so the viewport holds no leftover line edit for a later
    // editCaption to find.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return true;
}

bool pressKey(QObject *root, const QString &objectName, Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QWidget *widget = findWidget(root, objectName);
    if (!widget)
        return false;
    // Unlike typeInto, only the widget's existence is checked, not whether it is enabled or
    // focusable.
    QTest::keyClick(keyTarget(widget), key, modifiers);
    return true;
}

}  // namespace testing
