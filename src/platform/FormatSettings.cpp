/*
 * Holds the date, time and number conventions the program formats and parses with. They are read
 * once from the system locale into a process-wide instance that setCurrent can replace. fromLocale
 * reduces any locale to a numeric day-month-year form with one separator, and a locale without a
 * language gets the Slovak settings. The pattern-driven formatters read "nn", or an "m" after an
 * hour, as minutes, and "/" and ":" as the separators. The parsers accept only the fields these
 * settings describe and return an invalid value or false otherwise.
 */
#include "platform/FormatSettings.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

FormatSettings &currentStorage()
{
    // A function-local static is built on first use, so the system locale is read then; setCurrent
    // overwrites this same object, which current() refers to.
    static FormatSettings settings = FormatSettings::fromLocale(QLocale::system());
    return settings;
}

QString languageCodeOf(const QLocale &locale)
{
    // Three-letter Windows-style language codes, as the translation resources are named.
    switch (locale.language()) {
    case QLocale::Slovak: return QStringLiteral("SKY");
    case QLocale::Czech: return QStringLiteral("CSY");
    case QLocale::German: return QStringLiteral("DEU");
    case QLocale::Hungarian: return QStringLiteral("HUN");
    case QLocale::Polish: return QStringLiteral("PLK");
    case QLocale::English:
        // Only the United Kingdom gets ENG; every other English territory gets ENU.
        return locale.territory() == QLocale::UnitedKingdom ? QStringLiteral("ENG") : QStringLiteral("ENU");
    default: break;
    }
    const QString name = locale.name();
    // Any other language takes the first two letters of the locale name, upper-cased, plus X;
    // fr_FR gives FRX.
    return name.left(2).toUpper() + QLatin1Char('X');
}

// Order of day, month and year in a date pattern: e.g. "dmy".
QString fieldOrder(const QString &pattern)
{
    QString order;
    for (QChar c : pattern) {
        // Case is ignored and only the first appearance of each letter counts, so "dd.MM.yyyy"
        // gives "dmy".
        const QChar l = c.toLower();
        if ((l == QLatin1Char('d') || l == QLatin1Char('m') || l == QLatin1Char('y')) && !order.contains(l))
            order += l;
    }
    // A pattern lacking any of the three letters gets "dmy".
    return order.size() == 3 ? order : QStringLiteral("dmy");
}

// One date form everywhere, the one a masked edit can show: day and month in two digits, the
// year in four, in the locale's order, separated by its separator and nothing else.
QString numericDateFormat(const QString &order, QChar separator)
{
    QStringList parts;
    for (QChar c : order)
        parts << (c == QLatin1Char('d') ? QStringLiteral("dd") : c == QLatin1Char('m') ? QStringLiteral("MM") : QStringLiteral("yyyy"));
    return parts.join(separator);
}

}  // namespace

FormatSettings FormatSettings::fromLocale(const QLocale &locale)
{
    // A C/POSIX locale (or one without a language) says nothing about the user's habits, and
    // its formats ("13 Dec 2026") cannot be typed back: the program speaks Slovak.
    if (locale.language() == QLocale::C || locale.language() == QLocale::AnyLanguage)
        return slovak();
    FormatSettings s;
    const QString pattern = locale.dateFormat(QLocale::ShortFormat);
    // The separator is the first character between the numbers; a pattern without one
    // (month names, blanks only) takes the dot.
    s.dateSeparator = QLatin1Char('.');
    for (QChar c : pattern) {
        // Quotes and commas are skipped, as they sit around text parts of a pattern; for "M/d/yy"
        // the loop stops at "/".
        if (!c.isLetter() && !c.isSpace() && c != QLatin1Char('\'') && c != QLatin1Char(',')) {
            s.dateSeparator = c;
            break;
        }
    }
    // The locale's own pattern lends only its order and separator, so "d/M/yy" becomes
    // "dd/MM/yyyy".
    s.shortDateFormat = numericDateFormat(fieldOrder(pattern), s.dateSeparator);
    s.longTimeFormat = locale.timeFormat(QLocale::LongFormat);
    // Drops the time-zone letters (a run of t) together with the blanks around them.
    s.longTimeFormat.remove(QRegularExpression(QStringLiteral("\\s*t+\\s*")));
    s.timeSeparator = QLatin1Char(':');
    s.amText = locale.amText();
    s.pmText = locale.pmText();
    const QString dec = locale.decimalPoint();
    s.decimalSeparator = dec.isEmpty() ? QLatin1Char('.') : dec.at(0);
    const QString group = locale.groupSeparator();
    // A locale without grouping leaves the thousands separator null.
    s.thousandSeparator = group.isEmpty() ? QChar() : group.at(0);
    s.currencyString = locale.currencySymbol(QLocale::CurrencySymbol);
    s.languageCode = languageCodeOf(locale);
    return s;
}

FormatSettings FormatSettings::slovak()
{
    FormatSettings s;
    s.shortDateFormat = QStringLiteral("dd.MM.yyyy");
    s.dateSeparator = QLatin1Char('.');
    s.longTimeFormat = QStringLiteral("H:mm:ss");
    s.timeSeparator = QLatin1Char(':');
    s.decimalSeparator = QLatin1Char(',');
    // The thousands separator is the no-break space.
    s.thousandSeparator = QChar(0x00A0);
    s.currencyString = QStringLiteral("€");
    s.languageCode = QStringLiteral("SKY");
    return s;
}

const FormatSettings &FormatSettings::current()
{
    return currentStorage();
}

void FormatSettings::setCurrent(const FormatSettings &settings)
{
    // Overwrites the shared instance in place, so references taken from current() see the new
    // values.
    currentStorage() = settings;
}

void FormatSettings::repairDateSeparator()
{
    // A separator that appears in the pattern stays. Otherwise the first ".", "/" or "-" in the
    // pattern becomes the separator, and a pattern with none of them keeps the old one.
    if (shortDateFormat.contains(dateSeparator))
        return;
    for (QChar c : shortDateFormat) {
        if (c == QLatin1Char('.') || c == QLatin1Char('/') || c == QLatin1Char('-')) {
            dateSeparator = c;
            return;
        }
    }
}

QString FormatSettings::dateOrder() const
{
    return fieldOrder(shortDateFormat);
}

QString FormatSettings::formatDate(const QDate &date) const
{
    if (!date.isValid())
        return QString();
    QString pattern = shortDateFormat;
    // A "/" in the pattern stands for the date separator.
    pattern.replace(QLatin1Char('/'), dateSeparator);
    return date.toString(pattern);
}

QString FormatSettings::formatTime(const QTime &time) const
{
    if (!time.isValid())
        return QString();
    QString pattern = longTimeFormat;
    pattern.replace(QLatin1Char(':'), timeSeparator);
    return time.toString(pattern);
}

QString FormatSettings::formatDateTime(const QDateTime &dateTime) const
{
    if (!dateTime.isValid())
        return QString();
    QString text = formatDate(dateTime.date());
    // Midnight counts as no time, so a date-time at 00:00:00.000 prints only the date.
    if (dateTime.time() != QTime(0, 0))
        text += QLatin1Char(' ') + formatTime(dateTime.time());
    return text;
}

QString FormatSettings::formatFloat(double value) const
{
    // Fifteen significant digits, with exponent form for very large or very small values; only the
    // point is localised and no grouping is added.
    QString text = QString::number(value, 'g', 15);
    if (decimalSeparator != QLatin1Char('.'))
        text.replace(QLatin1Char('.'), decimalSeparator);
    return text;
}

namespace {

// Length of the run of one letter (any case) at pos.
int runOf(const QString &format, int pos)
{
    const QChar c = format.at(pos).toLower();
    int n = 1;
    // Letters compare in lower case, so "Mm" is one run of two.
    while (pos + n < format.size() && format.at(pos + n).toLower() == c)
        ++n;
    return n;
}

QString twoDigits(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

}  // namespace

QString FormatSettings::formatDateTime(const QString &format, const QDateTime &dateTime) const
{
    if (!dateTime.isValid())
        return QString();
    const QDate date = dateTime.date();
    const QTime time = dateTime.time();
    const QLocale locale;
    QString out;
    bool afterHour = false;  // an "m" right after an hour means minutes
    for (int i = 0; i < format.size();) {
        const QChar c = format.at(i);
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            // Quoted text is copied without its quotes; an unclosed quote runs to the end of the
            // format.
            const int end = format.indexOf(c, i + 1);
            const int stop = end < 0 ? format.size() : end;
            out += format.mid(i + 1, stop - i - 1);
            i = stop + 1;
            continue;
        }
        const int n = runOf(format, i);
        switch (c.toLower().unicode()) {
        case 'd':
            out += n == 1   ? QString::number(date.day())
                   : n == 2 ? twoDigits(date.day())
                   : n == 3 ? locale.dayName(date.dayOfWeek(), QLocale::ShortFormat)
                            : locale.dayName(date.dayOfWeek(), QLocale::LongFormat);
            afterHour = false;
            break;
        case 'm':
            // "m" or "mm" after an hour means minutes; the ":" and "/" cases leave afterHour as it
            // is, so "hh:mm" still shows minutes. "mmm" always names the month.
            if (afterHour && n <= 2) {
                out += n == 1 ? QString::number(time.minute()) : twoDigits(time.minute());
            } else {
                out += n == 1   ? QString::number(date.month())
                       : n == 2 ? twoDigits(date.month())
                       : n == 3 ? locale.monthName(date.month(), QLocale::ShortFormat)
                                : locale.monthName(date.month(), QLocale::LongFormat);
            }
            afterHour = false;
            break;
        case 'y':
            // "y" and "yy" give the last two digits, so 1999 gives 99; three or more letters give
            // the whole year.
            out += n <= 2 ? twoDigits(date.year() % 100) : QString::number(date.year());
            afterHour = false;
            break;
        case 'h':
            out += n == 1 ? QString::number(time.hour()) : twoDigits(time.hour());
            afterHour = true;
            break;
        case 'n':
            out += n == 1 ? QString::number(time.minute()) : twoDigits(time.minute());
            afterHour = false;
            break;
        case 's':
            out += n == 1 ? QString::number(time.second()) : twoDigits(time.second());
            afterHour = false;
            break;
        case 'z':
            // "zzz" pads the milliseconds to three digits; "z" and "zz" show them unpadded.
            out += n >= 3 ? QStringLiteral("%1").arg(time.msec(), 3, 10, QLatin1Char('0')) : QString::number(time.msec());
            afterHour = false;
            break;
        case '/':
            // Each slash in the run becomes one date separator, and below each colon one time
            // separator.
            out += QString(n, dateSeparator);
            break;
        case ':':
            out += QString(n, timeSeparator);
            break;
        default:
            // Any other character, including letters not handled above, is copied as it stands, a
            // whole run at a time.
            out += format.mid(i, n);
            break;
        }
        i += n;
    }
    return out;
}

QString FormatSettings::formatFloat(const QString &format, double value) const
{
    // Sections: positive;negative;zero. A missing or empty section falls back to the first.
    QStringList sections;
    QString current;
    QChar quote;
    // A semicolon inside quotes does not split; the quotes stay in the section for literal() to
    // remove later.
    for (const QChar c : format) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c == QLatin1Char(';')) {
            sections << current;
            current.clear();
            continue;
        }
        current += c;
    }
    sections << current;
    QString section = sections.first();
    bool minus = value < 0;
    // With "#,##0.00;(#,##0.00)", -5 takes the second section and gives (5.00) without a minus.
    if (value < 0 && sections.size() > 1 && !sections.at(1).isEmpty()) {
        section = sections.at(1);
        minus = false;  // the negative section writes its own sign
    } else if (value == 0 && sections.size() > 2 && !sections.at(2).isEmpty()) {
        section = sections.at(2);
    }

    // Split the section into the text before the digits, the digit pattern and the text after.
    int first = -1, last = -1;
    quote = QChar();
    for (int i = 0; i < section.size(); ++i) {
        const QChar c = section.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
            continue;
        }
        // The digit pattern runs from the first 0 or # to the last 0, #, "." or "," after it. A
        // "." may open it only when a placeholder follows, as in ".00".
        if (c == QLatin1Char('0') || c == QLatin1Char('#') || ((c == QLatin1Char('.') || c == QLatin1Char(',')) && first >= 0)) {
            if (first < 0)
                first = i;
            last = i;
        } else if (c == QLatin1Char('.') && first < 0 && i + 1 < section.size()
                   && (section.at(i + 1) == QLatin1Char('0') || section.at(i + 1) == QLatin1Char('#'))) {
            first = last = i;
        }
    }
    const auto literal = [](const QString &text) {
        QString out;
        QChar q;
        for (const QChar c : text) {
            if (!q.isNull()) {
                if (c == q)
                    q = QChar();
                else
                    out += c;
            } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
                q = c;
            } else {
                out += c;
            }
        }
        return out;
    };
    // A section without any placeholder is returned as its literal text alone, with no number and
    // no sign.
    if (first < 0)
        return literal(section);
    const QString pattern = section.mid(first, last - first + 1);
    const int point = pattern.indexOf(QLatin1Char('.'));
    const QString intPart = point < 0 ? pattern : pattern.left(point);
    const QString fracPart = point < 0 ? QString() : pattern.mid(point + 1);
    // Each 0 sets a minimum digit and each # after the point adds an optional decimal, so "0.0#"
    // asks for one or two decimals; a comma in the integer part turns on grouping.
    const int minInt = int(intPart.count(QLatin1Char('0')));
    const int minFrac = int(fracPart.count(QLatin1Char('0')));
    const int maxFrac = minFrac + int(fracPart.count(QLatin1Char('#')));
    const bool grouped = intPart.contains(QLatin1Char(','));

    // The value is rounded to the most decimals allowed, then trailing zeros are dropped down to
    // the minimum, so 2.50 with "0.0#" gives 2.5.
    QString digits = QString::number(std::abs(value), 'f', maxFrac);
    QString intDigits = digits, fracDigits;
    if (const int dot = int(digits.indexOf(QLatin1Char('.'))); dot >= 0) {
        intDigits = digits.left(dot);
        fracDigits = digits.mid(dot + 1);
    }
    while (fracDigits.size() > minFrac && fracDigits.endsWith(QLatin1Char('0')))
        fracDigits.chop(1);
    // A lone 0 integer part is dropped, so "#.00" shows only the decimals for 0.5; minInt zeros
    // are then added back.
    if (intDigits == QLatin1String("0"))
        intDigits.clear();
    while (intDigits.size() < minInt)
        intDigits.prepend(QLatin1Char('0'));
    if (grouped) {
        // Groups of three from the right, so 1234567 becomes 1 234 567 with a blank separator.
        for (int at = int(intDigits.size()) - 3; at > 0; at -= 3)
            intDigits.insert(at, thousandSeparator);
    }
    // A value left with no digits at all shows 0.
    if (intDigits.isEmpty() && fracDigits.isEmpty())
        intDigits = QStringLiteral("0");
    // A value that rounds to zero shows no sign.
    const QString shown = intDigits + fracDigits;
    if (std::none_of(shown.begin(), shown.end(), [](QChar c) { return c.isDigit() && c != QLatin1Char('0'); }))
        minus = false;
    QString number = intDigits;
    if (!fracDigits.isEmpty())
        number += decimalSeparator + fracDigits;
    return literal(section.left(first)) + (minus ? QStringLiteral("-") : QString()) + number + literal(section.mid(last + 1));
}

QDate FormatSettings::parseDate(const QString &text) const
{
    // Day, month and year in the format's order, separated by the date separator (blanks around
    // the numbers allowed) and nothing else.
    const QStringList parts = text.trimmed().split(dateSeparator);
    if (parts.size() != 3)
        return QDate();
    int values[3];
    int yearDigits = 0;
    const QString order = fieldOrder(shortDateFormat);
    for (int i = 0; i < 3; ++i) {
        const QString part = parts[i].trimmed();
        // Each part must be one to four digits; anything else gives an invalid date.
        if (part.isEmpty() || part.size() > 4)
            return QDate();
        for (QChar c : part) {
            if (!c.isDigit())
                return QDate();
        }
        values[i] = part.toInt();
        // The year's digit count decides whether the century rule below applies; a three- or
        // four-digit year is kept as typed.
        if (order.at(i) == QLatin1Char('y'))
            yearDigits = int(part.size());
    }
    int d = 0, m = 0, y = 0;
    for (int i = 0; i < 3; ++i) {
        switch (order.at(i).toLatin1()) {
        case 'd': d = values[i]; break;
        case 'm': m = values[i]; break;
        default: y = values[i]; break;
        }
    }
    // With from at 1975, a typed 80 becomes 1980 and 30 becomes 2030; one- and two-digit years
    // both take this path.
    if (yearDigits <= 2) {
        // A two-digit year lies within fifty years back from this one.
        const int current = QDate::currentDate().year();
        const int from = current - 50;
        y += from / 100 * 100;
        if (y < from)
            y += 100;
    }
    // A day or month out of range, such as 31 in a 30-day month, gives an invalid QDate.
    return QDate(y, m, d);
}

QDateTime FormatSettings::parseDateTime(const QString &text) const
{
    const QString trimmed = text.trimmed();
    const int blank = trimmed.indexOf(QLatin1Char(' '));
    // The date part may itself hold blanks ("1. 2. 2024"); the time is the part with the time separator.
    const int colon = trimmed.indexOf(timeSeparator);
    // Without a time separator or without any blank, the whole text is read as a date at midnight.
    if (colon < 0 || blank < 0)
        return QDateTime(parseDate(trimmed), QTime(0, 0));
    // The time starts after the last blank before the first time separator, so blanks inside the
    // date stay with the date.
    const int timeStart = trimmed.lastIndexOf(QLatin1Char(' '), colon) + 1;
    const QDate date = parseDate(trimmed.left(timeStart));
    static const QRegularExpression digits(QStringLiteral("\\d+"));
    const QString timeText = trimmed.mid(timeStart);
    QList<int> parts;
    // Only the digit runs of the time are taken, and missing minutes or seconds count as 0, so
    // "9:05" gives 9, 5, 0.
    auto it = digits.globalMatch(timeText);
    while (it.hasNext())
        parts << it.next().captured().toInt();
    while (parts.size() < 3)
        parts << 0;
    // A twelve-hour time says which half of the day it is after the numbers.
    const auto says = [&timeText](const QString &designator) {
        return !designator.isEmpty() && timeText.contains(designator, Qt::CaseInsensitive);
    };
    // Only hours 1 to 12 change: 3 PM becomes 15, 12 PM stays 12 and 12 AM becomes 0. The locale's
    // designators are tried before English AM and PM.
    if (parts[0] >= 1 && parts[0] <= 12) {
        if (says(pmText) || says(QStringLiteral("PM")))
            parts[0] = parts[0] % 12 + 12;
        else if (says(amText) || says(QStringLiteral("AM")))
            parts[0] = parts[0] % 12;
    }
    const QTime time(parts[0], parts[1], parts[2]);
    if (!date.isValid() || !time.isValid())
        return QDateTime();
    return QDateTime(date, time);
}

bool FormatSettings::parseFloat(const QString &text, double *value) const
{
    // Thousands separators are not taken: "1,5" must not become 15 where "," groups thousands.
    QString t = text.trimmed();
    if (decimalSeparator != QLatin1Char('.')) {
        if (t.contains(QLatin1Char('.')) && thousandSeparator == QLatin1Char('.'))
            return false;
        t.replace(decimalSeparator, QLatin1Char('.'));
    }
    bool ok = false;
    const double v = t.toDouble(&ok);
    // Infinite or NaN results count as failures and leave *value unchanged; value may be null to
    // test the text alone.
    if (ok && value && std::isfinite(v))
        *value = v;
    return ok && std::isfinite(v);
}

}  // namespace platform
