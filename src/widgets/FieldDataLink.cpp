/*
 * Links a text control to one dataset field and holds the key and focus rules every bound control
 * shares. The control sets the pending flag and supplies readText and showText. edit() opens the
 * row, updateRecord() and UpdateData() write the control's text into the field, and reset() clears
 * the flag and redisplays. Dataset notices end in reset(), except RecordChanged for another field.
 * m_busy keeps the link's own Edit() from reloading the control midway.
 */
#include "widgets/FieldDataLink.h"

#include "db/Field.h"
#include "db/Query.h"
#include "widgets/DialogService.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScopedValueRollback>

namespace widgets {

bool leavesControl(const QFocusEvent *event)
{
    // Focus taken by a popup or by another window becoming active counts as staying.
    return event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason;
}

void paintClosedVeil(QWidget *control, const FieldDataLink &link)
{
    if (!link.dataSource() || link.Active())
        return;
    QPainter painter(control);
    QColor veil = control->palette().color(QPalette::Window);
    veil.setAlpha(140);
    painter.fillRect(control->rect(), veil);
}

bool isTextEditingKey(const QKeyEvent *event)
{
    if (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete)
        return true;
    static const QKeySequence::StandardKey editing[] = {
        QKeySequence::Paste, QKeySequence::Cut, QKeySequence::Undo, QKeySequence::Redo,
        QKeySequence::DeleteStartOfWord, QKeySequence::DeleteEndOfWord, QKeySequence::DeleteEndOfLine,
        QKeySequence::DeleteCompleteLine};
    for (QKeySequence::StandardKey key : editing) {
        if (event->matches(key))
            return true;
    }
    const QString text = event->text();
    // Printable text typed without Ctrl or Meta is typing, so Shift and AltGr characters pass
    // while shortcuts such as Ctrl+A do not.
    return !text.isEmpty() && text.at(0).isPrint()
           && !(event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier));
}

// FieldDataLink

void FieldDataLink::setFieldName(const QString &name)
{
    m_fieldName = name;
    reset();
}

db::Field *FieldDataLink::field() const
{
    if (!Active() || m_fieldName.isEmpty())
        return nullptr;
    // A name stored with surrounding spaces still finds its field.
    return dataSet()->FindField(m_fieldName.trimmed());
}

bool FieldDataLink::editing() const
{
    const db::Query *q = dataSet();
    return q && q->IsEditing();
}

bool FieldDataLink::canModify() const
{
    const db::Field *f = field();
    return f && !f->ReadOnly && !ReadOnly;
}

bool FieldDataLink::edit()
{
    if (!canModify())
        return false;
    if (editing())
        return true;
    // Notices raised while Edit() opens the row are ignored by refresh(), so the text being typed
    // is not overwritten; the flag is restored even when Edit() throws.
    const QScopedValueRollback busy(m_busy, true);
    bool opened = false;
    // An error from Edit() is shown and leaves opened false.
    showingErrors([&] { opened = Edit(); });
    return opened;
}

bool FieldDataLink::updateRecord()
{
    if (!m_modified)
        return true;
    // Cleared first, so a failed write still ends with the field's value shown and nothing
    // pending.
    m_modified = false;
    db::Field *f = field();
    if (!f)
        return true;
    bool stored = false;
    showingErrors([&] {
        // Text is read before edit(), and a readText that throws is shown like a refused value.
        const QString text = readText ? readText() : QString();
        if (!editing() && !edit())
            return;
        f->setAsString(text);
        stored = true;
    });
    // The field's own text form ("1.5" becomes "1,5"), or its value again when it was refused.
    reset();
    return stored;
}

bool FieldDataLink::keyPressed(QKeyEvent *event, bool typingAllowed, QLineEdit *lineEdit)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        if (!isModified())
            return false;
        reset();
        if (lineEdit)
            lineEdit->selectAll();
        event->accept();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        updateRecord();
        // Not consumed, so Enter still reaches the control or the dialog's default button.
        return false;
    default:
        // The first keystroke puts the row into edit mode; a row that cannot be edited takes no typing.
        if (typingAllowed && isTextEditingKey(event) && !edit()) {
            event->accept();
            return true;
        }
        return false;
    }
}

void FieldDataLink::UpdateData()
{
    // The row is being posted: what the user typed goes in first, and a refused value stops the
    // post with its error (the caller shows it) while the control keeps the text.
    if (!m_modified)
        return;
    db::Field *f = field();
    if (!f || !editing()) {
        // Without a field or an open edit there is nowhere to write; the change is dropped.
        m_modified = false;
        return;
    }
    const QString text = readText ? readText() : QString();
    m_modified = false;
    try {
        f->setAsString(text);
    } catch (...) {
        // Marked pending again so the control keeps its text and a later post retries.
        m_modified = true;
        throw;
    }
}

void FieldDataLink::reset()
{
    m_modified = false;
    refresh();
}

void FieldDataLink::refresh()
{
    // No redisplay during the link's own Edit() or without a showText callback.
    if (m_busy || !showText)
        return;
    const db::Field *f = field();
    if (!f)
        showText(QString());
    else
        showText(fieldText ? fieldText(*f) : f->AsString());
}

void FieldDataLink::ActiveChanged()
{
    reset();
    if (activeChanged)
        activeChanged();
}

void FieldDataLink::DataSetChanged()
{
    reset();
}

void FieldDataLink::DataSetScrolled(int)
{
    reset();
}

void FieldDataLink::RecordChanged(db::Field *changed)
{
    // A null field means the whole record changed.
    if (!changed || changed->FieldName().compare(m_fieldName.trimmed(), Qt::CaseInsensitive) == 0)
        reset();
}

}  // namespace widgets
