#include "platform/FormatSettings.h"

#include <QRegularExpression>
#include <cmath>

namespace platform {

namespace {

FormatSettings &currentStorage()
{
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
        return locale.territory() == QLocale::UnitedKingdom ? QStringLiteral("ENG") : QStringLiteral("ENU");
    default: break;
    }
    const QString name = locale.name();
    return name.left(2).toUpper() + QLatin1Char('X');
}

// Order of day, month and year in a date pattern: e.g. "dmy".
QString fieldOrder(const QString &pattern)
{
    QString order;
    for (QChar c : pattern) {
        const QChar l = c.toLower();
        if ((l == QLatin1Char('d') || l == QLatin1Char('m') || l == QLatin1Char('y')) && !order.contains(l))
            order += l;
    }
    return order.size() == 3 ? order : QStringLiteral("dmy");
}

}  // namespace

FormatSettings FormatSettings::fromLocale(const QLocale &locale)
{
    FormatSettings s;
    QString pattern = locale.dateFormat(QLocale::ShortFormat);
    // Two-digit years are ambiguous for a journal; always show four.
    if (!pattern.contains(QLatin1String("yyyy")))
        pattern.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    s.shortDateFormat = pattern;
    s.dateSeparator = QLatin1Char('/');
    for (QChar c : pattern) {
        if (!c.isLetter() && !c.isSpace()) {
            s.dateSeparator = c;
            break;
        }
    }
    s.longTimeFormat = locale.timeFormat(QLocale::LongFormat);
    s.longTimeFormat.remove(QRegularExpression(QStringLiteral("\\s*t+\\s*")));
    s.timeSeparator = QLatin1Char(':');
    const QString dec = locale.decimalPoint();
    s.decimalSeparator = dec.isEmpty() ? QLatin1Char('.') : dec.at(0);
    const QString group = locale.groupSeparator();
    s.thousandSeparator = group.isEmpty() ? QChar() : group.at(0);
    s.currencyString = locale.currencySymbol(QLocale::CurrencySymbol);
    s.languageCode = languageCodeOf(locale);
    return s;
}

FormatSettings FormatSettings::slovak()
{
    FormatSettings s;
    s.shortDateFormat = QStringLiteral("d.M.yyyy");
    s.dateSeparator = QLatin1Char('.');
    s.longTimeFormat = QStringLiteral("H:mm:ss");
    s.timeSeparator = QLatin1Char(':');
    s.decimalSeparator = QLatin1Char(',');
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
    currentStorage() = settings;
}

void FormatSettings::repairDateSeparator()
{
    if (shortDateFormat.contains(dateSeparator))
        return;
    for (QChar c : shortDateFormat) {
        if (c == QLatin1Char('.') || c == QLatin1Char('/') || c == QLatin1Char('-')) {
            dateSeparator = c;
            return;
        }
    }
}

QString FormatSettings::formatDate(const QDate &date) const
{
    if (!date.isValid())
        return QString();
    QString pattern = shortDateFormat;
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
    if (dateTime.time() != QTime(0, 0))
        text += QLatin1Char(' ') + formatTime(dateTime.time());
    return text;
}

QString FormatSettings::formatFloat(double value) const
{
    QString text = QString::number(value, 'g', 15);
    if (decimalSeparator != QLatin1Char('.'))
        text.replace(QLatin1Char('.'), decimalSeparator);
    return text;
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
        if (part.isEmpty() || part.size() > 4)
            return QDate();
        for (QChar c : part) {
            if (!c.isDigit())
                return QDate();
        }
        values[i] = part.toInt();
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
    if (yearDigits <= 2) {
        // A two-digit year lies within fifty years back from this one.
        const int current = QDate::currentDate().year();
        const int from = current - 50;
        y += from / 100 * 100;
        if (y < from)
            y += 100;
    }
    return QDate(y, m, d);
}

QDateTime FormatSettings::parseDateTime(const QString &text) const
{
    const QString trimmed = text.trimmed();
    const int blank = trimmed.indexOf(QLatin1Char(' '));
    // The date part may itself hold blanks ("1. 2. 2024"); the time is the part with the time separator.
    const int colon = trimmed.indexOf(timeSeparator);
    if (colon < 0 || blank < 0)
        return QDateTime(parseDate(trimmed), QTime(0, 0));
    const int timeStart = trimmed.lastIndexOf(QLatin1Char(' '), colon) + 1;
    const QDate date = parseDate(trimmed.left(timeStart));
    static const QRegularExpression digits(QStringLiteral("\\d+"));
    QList<int> parts;
    auto it = digits.globalMatch(trimmed.mid(timeStart));
    while (it.hasNext())
        parts << it.next().captured().toInt();
    while (parts.size() < 3)
        parts << 0;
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
    if (ok && value && std::isfinite(v))
        *value = v;
    return ok && std::isfinite(v);
}

}  // namespace platform
