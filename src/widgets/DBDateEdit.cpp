#include "widgets/DBDateEdit.h"

#include "db/Field.h"
#include "platform/FormatSettings.h"
#include "util/Errors.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>

namespace widgets {

namespace {

const QChar Blank = QLatin1Char('_');
// What an empty year shows: most dates a clerk types are of this century.
const QString Century = QStringLiteral("20");

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

}  // namespace

DBDateEdit::Layout DBDateEdit::currentLayout()
{
    const platform::FormatSettings &fs = platform::FormatSettings::current();
    Layout l;
    l.order = fs.dateOrder();
    l.separator = fs.dateSeparator;
    int pos = 0;
    for (QChar c : std::as_const(l.order)) {
        const bool year = c == QLatin1Char('y');
        (year ? l.year : c == QLatin1Char('m') ? l.month : l.day) = pos;
        pos += (year ? 4 : 2) + 1;
    }
    return l;
}

QString DBDateEdit::blankText()
{
    return blankOf(currentLayout());
}

QString DBDateEdit::blankOf(const Layout &l)
{
    QStringList parts;
    for (QChar c : std::as_const(l.order))
        parts << (c == QLatin1Char('y') ? Century + QStringLiteral("  ") : QStringLiteral("  "));
    return parts.join(l.separator);
}

DBDateEdit::DBDateEdit(QWidget *parent) : DBEdit(parent), m_layout(currentLayout())
{
    // "0" is an optional digit; the separators are literals.
    QString mask;
    for (QChar c : std::as_const(m_layout.order)) {
        if (!mask.isEmpty())
            mask += QLatin1Char('\\') + m_layout.separator;
        mask += c == QLatin1Char('y') ? QStringLiteral("0000") : QStringLiteral("00");
    }
    setInputMask(mask + QLatin1Char(';') + Blank);
    clearDate();
    m_link.readValue = [this]() -> QVariant {
        if (isBlank())
            return QVariant();
        const QDate typed = date();
        if (!typed.isValid())
            throw EConvertError(refusal());
        return QVariant(typed);
    };
}

QString DBDateEdit::caption() const
{
    if (!m_caption.isEmpty())
        return m_caption;
    return dataField().isEmpty() ? objectName() : dataField();
}

QString DBDateEdit::editText() const
{
    QString text = displayText();
    text.replace(Blank, QLatin1Char(' '));
    return text;
}

bool DBDateEdit::isComplete() const
{
    return !editText().contains(QLatin1Char(' '));
}

bool DBDateEdit::isBlank() const
{
    const QString year = part(m_layout.year, 4);
    return part(m_layout.day, 2).trimmed().isEmpty() && part(m_layout.month, 2).trimmed().isEmpty()
           && (year.trimmed().isEmpty() || year == Century + QStringLiteral("  "));
}

QDate DBDateEdit::date() const
{
    if (!isComplete())
        return QDate();
    return QDate(part(m_layout.year, 4).toInt(), part(m_layout.month, 2).toInt(), part(m_layout.day, 2).toInt());
}

QString DBDateEdit::refusal() const
{
    return QStringLiteral("V poli „%1“ nie je platný dátum: „%2“.").arg(caption(), editText().trimmed());
}

QString DBDateEdit::textOf(const QDate &date) const
{
    if (!date.isValid() || date.year() < 1)
        return QString();
    QStringList parts;
    for (QChar c : std::as_const(m_layout.order)) {
        if (c == QLatin1Char('y'))
            parts << QStringLiteral("%1").arg(date.year(), 4, 10, QLatin1Char('0'));
        else
            parts << QStringLiteral("%1").arg(c == QLatin1Char('d') ? date.day() : date.month(), 2, 10, QLatin1Char('0'));
    }
    return parts.join(m_layout.separator);
}

void DBDateEdit::setDate(const QDate &date)
{
    showFieldText(textOf(date));
}

void DBDateEdit::clearDate()
{
    showFieldText(QString());
}

int DBDateEdit::startAfterYear() const
{
    return m_layout.year + 5;
}

void DBDateEdit::keyPressEvent(QKeyEvent *event)
{
    const QString typed = event->text();
    const bool typing = typed.size() == 1 && typed.at(0).isPrint() && !isReadOnly()
                        && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (!typing) {
        DBEdit::keyPressEvent(event);
        return;
    }
    // A row that cannot be edited takes no typing.
    if (dataSource() && m_link.keyPressed(event, true, this))
        return;
    // Typed over a selection: the selection goes first, so typing into a selected year starts
    // the year afresh.
    if (hasSelectedText()) {
        const int start = selectionStart();
        del();
        setCursorPosition(start);
    }
    if (m_yearRun && (cursorPosition() != m_runCaret || displayText() != m_runText))
        endYearRun();
    // Qt's mask would type a year over the "20" that is already there and drop the rest of it.
    if (!m_yearRun && cursorPosition() == m_layout.year) {
        m_yearRun = true;
        m_yearDigits.clear();
    }
    if (m_yearRun) {
        typeIntoYear(typed.at(0));
        event->accept();
        return;
    }
    DBEdit::keyPressEvent(event);
}

void DBDateEdit::focusInEvent(QFocusEvent *event)
{
    DBEdit::focusInEvent(event);
    // Reached in any way (a panel that opens with it, a shortcut), an empty edit takes the date
    // from its beginning.
    if (isBlank() && !hasSelectedText())
        setCursorPosition(0);
}

void DBDateEdit::mouseReleaseEvent(QMouseEvent *event)
{
    DBEdit::mouseReleaseEvent(event);
    // A click anywhere into an empty edit starts the date at its beginning.
    if (isBlank() && !hasSelectedText())
        setCursorPosition(0);
}

void DBDateEdit::typeIntoYear(QChar typed)
{
    if (typed == m_layout.separator) {
        // The separator in front of the year was typed after Qt had moved past it; one after a
        // year that stands first ends it, short or full.
        if (!yearIsLast() && (m_yearDigits.size() == 2 || m_yearDigits.size() == 4)) {
            endYearRun();
            setCursorPosition(startAfterYear());
        }
        return;
    }
    if (!isAsciiDigit(typed) || m_yearDigits.size() >= 4)
        return;  // turned down, as the mask turns down a character with no place
    m_yearDigits += typed;
    // Two digits are a year of this century; a third starts a full year.
    const QString shown = m_yearDigits.size() <= 2 ? Century + m_yearDigits : m_yearDigits;
    setSelection(m_layout.year, 4);
    insert(shown);  // as typed: a bound field learns of the change; places not typed stay blank
    int caret = m_layout.year + int(shown.size());
    if (!yearIsLast() && m_yearDigits.size() == 4) {
        endYearRun();
        caret = startAfterYear();
    }
    setCursorPosition(caret);
    m_runText = displayText();
    m_runCaret = cursorPosition();
}

void DBDateEdit::endYearRun()
{
    m_yearRun = false;
    m_yearDigits.clear();
}

QString DBDateEdit::fieldText(const db::Field &field) const
{
    return field.IsNull() ? QString() : textOf(field.AsDateTime().date());
}

void DBDateEdit::showFieldText(const QString &text)
{
    endYearRun();
    QString shown = text.isEmpty() ? blankOf(m_layout) : text;
    shown.replace(QLatin1Char(' '), Blank);
    setText(shown);
}

}  // namespace widgets
