#include "widgets/DBDateEdit.h"

#include "db/Field.h"
#include "platform/FormatSettings.h"
#include "util/Errors.h"

namespace widgets {

namespace {

const QChar Blank = QLatin1Char('_');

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
