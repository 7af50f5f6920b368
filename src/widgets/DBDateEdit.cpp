#include "widgets/DBDateEdit.h"

#include "db/Field.h"
#include "platform/FormatSettings.h"
#include "util/Errors.h"

#include <QKeyEvent>
#include <algorithm>

namespace widgets {

namespace {

const QChar Blank = QLatin1Char('_');
// "dd.mm.20yy": the year's typed digits start after the separator and the fixed "20".
constexpr int YearStart = 8;
constexpr int LiteralsBeforeYear = 3;

}  // namespace

DBDateEdit::DBDateEdit(QWidget *parent) : DBEdit(parent)
{
    const QChar sep = platform::FormatSettings::current().dateSeparator;
    // "0" is an optional digit, "9" a required one; the separators and "20" are literals.
    const QString s = QStringLiteral("\\") + sep;
    setInputMask(QStringLiteral("00") + s + QStringLiteral("00") + s + QStringLiteral("\\2\\099;") + Blank);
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
    // The typed positions: day, month and the last two digits of the year.
    const QString t = editText();
    for (int i : {0, 1, 3, 4, 8, 9}) {
        if (i < t.size() && t.at(i) != QLatin1Char(' '))
            return false;
    }
    return true;
}

bool DBDateEdit::dayFirst() const
{
    const QString format = platform::FormatSettings::current().shortDateFormat;
    const qsizetype d = format.indexOf(QLatin1Char('d'));
    const qsizetype m = format.indexOf(QLatin1Char('M'));
    return d < 0 || m < 0 || d < m;
}

QDate DBDateEdit::date() const
{
    if (!isComplete())
        return QDate();
    const QString t = editText();
    const int first = t.mid(0, 2).toInt();
    const int second = t.mid(3, 2).toInt();
    const int year = t.mid(6, 4).toInt();
    return dayFirst() ? QDate(year, second, first) : QDate(year, first, second);
}

QString DBDateEdit::textOf(const QDate &date) const
{
    if (!date.isValid())
        return QString();
    const QChar sep = platform::FormatSettings::current().dateSeparator;
    const int first = dayFirst() ? date.day() : date.month();
    const int second = dayFirst() ? date.month() : date.day();
    QString text = QStringLiteral("%1%2%3%2").arg(first, 2, 10, QLatin1Char('0')).arg(sep).arg(second, 2, 10, QLatin1Char('0'));
    if (date.year() >= 2000 && date.year() <= 2099)
        text += QString::number(date.year());
    else
        text += QStringLiteral("20");
    return text;
}

void DBDateEdit::setDate(const QDate &date)
{
    showFieldText(textOf(date));
}

void DBDateEdit::keyPressEvent(QKeyEvent *event)
{
    const QString typed = event->text();
    const bool typing = typed.size() == 1 && typed.at(0).isPrint() && !isReadOnly() && !hasSelectedText()
                        && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (typing) {
        if (m_yearRun && (cursorPosition() != m_runCaret || displayText() != m_runText))
            m_yearRun = false;
        // Qt never leaves the caret on ".20" (it moves on to the year once the month is typed)
        // and would put a "20" typed there into the last two digits.
        if (!m_yearRun && cursorPosition() == YearStart && editText().mid(YearStart, 2).trimmed().isEmpty()) {
            m_yearRun = true;
            m_yearKeys.clear();
        }
        if (m_yearRun) {
            typeIntoYear(typed.at(0));
            event->accept();
            return;
        }
    }
    DBEdit::keyPressEvent(event);
}

void DBDateEdit::typeIntoYear(QChar typed)
{
    const QString keys = m_yearKeys + typed;
    QString year = keys;
    // The separator before "20" may be typed, as Qt allows for the first one.
    const QString literals = editText().mid(YearStart - LiteralsBeforeYear, LiteralsBeforeYear);
    if (year.startsWith(literals.at(0)))
        year.remove(0, 1);
    // More digits than the year holds: the first two were the fixed "20". Until then "20" is
    // the year 2020, typed short.
    const QString fixed = literals.mid(1);
    if (year.size() > fixed.size() && year.startsWith(fixed))
        year.remove(0, fixed.size());
    const bool digits = std::all_of(year.cbegin(), year.cend(), [](QChar c) { return c.isDigit(); });
    if (year.size() > 2 || !digits)
        return;  // turned down, as the mask turns down a character with no place
    m_yearKeys = keys;
    if (year != editText().mid(YearStart, 2).trimmed()) {
        setSelection(YearStart, 2);
        insert(year);  // as typed: a bound field learns of the change
    }
    setCursorPosition(YearStart + int(year.size()));
    m_runText = displayText();
    m_runCaret = cursorPosition();
}

QString DBDateEdit::fieldText(const db::Field &field) const
{
    return field.IsNull() ? QString() : textOf(field.AsDateTime().date());
}

QString DBDateEdit::textForField() const
{
    if (isBlank())
        return QString();
    // A half-typed date is no date; say so instead of letting "13.12.20" read as year 20.
    if (!date().isValid())
        throw EConvertError(QStringLiteral("\"%1\" nie je platný dátum").arg(editText()));
    return editText();
}

void DBDateEdit::showFieldText(const QString &text)
{
    if (text.isEmpty())
        clear();
    else
        setText(text);
}

}  // namespace widgets
