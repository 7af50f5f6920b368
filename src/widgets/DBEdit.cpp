#include "widgets/DBEdit.h"

#include "db/Field.h"
#include "db/Query.h"
#include "util/Errors.h"
#include "widgets/DialogService.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QValidator>

namespace widgets {

namespace {

class UpperCaseValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString &input, int &) const override
    {
        input = input.toUpper();
        return Acceptable;
    }
};

class BusyScope {
public:
    explicit BusyScope(int &n) : m_n(n) { ++m_n; }
    ~BusyScope() { --m_n; }
    BusyScope(const BusyScope &) = delete;
    BusyScope &operator=(const BusyScope &) = delete;

private:
    int &m_n;
};

}  // namespace

void showEditError(const QString &message)
{
    DialogService::instance().messageBox(QStringLiteral("Kolvar"), message, MsgIcon::Error, MsgButtons::Ok);
}

bool leavesControl(const QFocusEvent *event)
{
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
    return dataSet()->FindField(m_fieldName.trimmed());
}

bool FieldDataLink::editing() const
{
    const db::Query *q = dataSet();
    return q && (q->State() == db::DatasetState::Edit || q->State() == db::DatasetState::Insert);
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
    BusyScope busy(m_busy);
    try {
        return Edit();
    } catch (const EKolvarError &e) {
        showEditError(e.message());
    } catch (const std::exception &e) {
        showEditError(QString::fromUtf8(e.what()));
    }
    return false;
}

bool FieldDataLink::updateRecord()
{
    if (!m_modified)
        return true;
    m_modified = false;
    db::Field *f = field();
    if (!f)
        return true;
    try {
        const QString text = readText ? readText() : QString();
        if (!editing() && !edit()) {
            reset();
            return false;
        }
        f->setAsString(text);
    } catch (const EKolvarError &e) {
        showEditError(e.message());
        reset();
        return false;
    } catch (const std::exception &e) {
        showEditError(QString::fromUtf8(e.what()));
        reset();
        return false;
    }
    // The field's own text form ("1.5" becomes "1,5").
    reset();
    return true;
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
        m_modified = false;
        return;
    }
    const QString text = readText ? readText() : QString();
    m_modified = false;
    try {
        f->setAsString(text);
    } catch (...) {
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
    if (!changed || changed->FieldName().compare(m_fieldName.trimmed(), Qt::CaseInsensitive) == 0)
        reset();
}

// DBEdit

DBEdit::DBEdit(QWidget *parent) : QLineEdit(parent)
{
    m_link.readText = [this] { return textForField(); };
    m_link.showText = [this](const QString &text) { showFieldText(text); };
    m_link.fieldText = [this](const db::Field &f) { return fieldText(f); };
    m_link.activeChanged = [this] { update(); };
    connect(this, &QLineEdit::textEdited, this, &DBEdit::userEdited);
}

DBEdit::~DBEdit()
{
    m_link.showText = nullptr;
    m_link.activeChanged = nullptr;
    m_link.setDataSource(nullptr);
}

void DBEdit::setDataSource(db::DataSource *source)
{
    m_link.setDataSource(source);
}

void DBEdit::setDataField(const QString &fieldName)
{
    m_link.setFieldName(fieldName);
}

void DBEdit::setCharCase(CharCase charCase)
{
    m_charCase = charCase;
    if (charCase == CharCase::Upper) {
        setValidator(new UpperCaseValidator(this));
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
