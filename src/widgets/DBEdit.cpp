/*
 * Binds a QLineEdit to a FieldDataLink through callbacks set in the constructor. The link reads
 * the text through textForField, shows a field through fieldText and showFieldText, and subclasses
 * change those three virtuals. A user edit puts the row into edit mode. Keys go through the link
 * while a data source is set, and leaving the control writes the record.
 */
#include "widgets/DBEdit.h"

#include "db/Field.h"

#include <QFocusEvent>
#include <QKeyEvent>

namespace widgets {

DBEdit::DBEdit(QWidget *parent) : QLineEdit(parent)
{
    m_link.readText = [this] { return textForField(); };
    m_link.showText = [this](const QString &text) {
        // The maximum length follows the current field before its text is shown.
        fitMaxLength(this, m_link.field());
        showFieldText(text);
    };
    m_link.fieldText = [this](const db::Field &f) { return fieldText(f); };
    m_link.activeChanged = [this] { update(); };
    connect(this, &QLineEdit::textEdited, this, &DBEdit::userEdited);
}

void DBEdit::setCharCase(CharCase charCase)
{
    m_charCase = charCase;
    if (charCase == CharCase::Upper) {
        setValidator(new UpperCaseValidator(this));
        // The text already there is upper-cased too; setText is skipped when it is already upper
        // case.
        if (text() != text().toUpper())
            setText(text().toUpper());
    } else {
        setValidator(nullptr);
    }
}

QString DBEdit::fieldText(const db::Field &field) const
{
    return field.AsString();
}

QString DBEdit::textForField() const
{
    return text();
}

void DBEdit::showFieldText(const QString &text)
{
    setText(text);
}

void DBEdit::userEdited()
{
    if (!m_link.dataSource())
        return;
    // Changes that bypass the keys (a paste from the context menu, a drop) still need the row
    // in edit mode; a refused change is taken back.
    if (!m_link.editing() && !m_link.edit()) {
        m_link.reset();
        return;
    }
    m_link.setModified();
}

void DBEdit::keyPressEvent(QKeyEvent *event)
{
    if (!m_link.dataSource()) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    // A key the link handles goes no further; the read-only state is passed on to it.
    if (m_link.keyPressed(event, !isReadOnly(), this))
        return;
    QLineEdit::keyPressEvent(event);
}

void DBEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    if (leavesControl(event))
        m_link.updateRecord();
}

void DBEdit::paintEvent(QPaintEvent *event)
{
    QLineEdit::paintEvent(event);
    paintClosedVeil(this, m_link);
}

}  // namespace widgets
