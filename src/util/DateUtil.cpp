/*
 * Converts between Qt dates and a day count whose fraction is the time of day, and parses
 * ISO-style date text.
 */
#include "util/DateUtil.h"

#include <cmath>

namespace util {

QDate dayZero()
{
    return QDate(1899, 12, 30);
}

double toDayCount(const QDateTime &dateTime)
{
    const qint64 days = dayZero().daysTo(dateTime.date());
    const double fraction = dateTime.time().msecsSinceStartOfDay() / 86400000.0;
    return double(days) + fraction;
}

double toDayCount(const QDate &date)
{
    return double(dayZero().daysTo(date));
}

QDateTime fromDayCount(double days)
{
    // The value is rounded to whole milliseconds, then split with the remainder moved into 0 to
    // 86399999. For example, -0.25 gives -21600000 ms, which becomes day -1 at 18:00, that is 29
    // December 1899 18:00.
    qint64 ms = qint64(std::llround(days * 86400000.0));
    qint64 whole = ms / 86400000;
    qint64 rest = ms % 86400000;
    if (rest < 0) {
        rest += 86400000;
        --whole;
    }
    return QDateTime(dayZero().addDays(whole), QTime::fromMSecsSinceStartOfDay(int(rest)));
}

QDateTime parseIsoDateTime(const QString &text)
{
    const QString t = text.trimmed();
    if (t.size() < 10)
        return QDateTime();
    const QDate date = QDate::fromString(t.left(10), QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid())
        return QDateTime();
    if (t.size() == 10)
        return QDateTime(date, QTime(0, 0));
    // The character after the date, a blank or T, is passed over. A time with milliseconds is
    // tried first, then one without.
    QString rest = t.mid(11);
    QTime time = QTime::fromString(rest, Qt::ISODateWithMs);
    if (!time.isValid())
        time = QTime::fromString(rest, Qt::ISODate);
    if (!time.isValid())
        return QDateTime();
    return QDateTime(date, time);
}

int yearOf(const QDate &date)
{
    return date.isValid() ? date.year() : 0;
}

}  // namespace util
