#pragma once

#include <QDate>
#include <QDateTime>

// Dates are kept as a day count since 30 December 1899 with the time of day as the fraction
// (the classic desktop date-time). SQLite stores the same value shifted to a Julian day number.
namespace util {

constexpr double JulianDayOffset = 2415018.5;  // Julian day number of 30 December 1899, midnight

QDate dayZero();
double toDayCount(const QDateTime &dateTime);
double toDayCount(const QDate &date);
// Rounded to the millisecond; the result has local-time spec and no time-zone shifting.
QDateTime fromDayCount(double days);

inline double dayCountToJulian(double days) { return days + JulianDayOffset; }
inline double julianToDayCount(double julian) { return julian - JulianDayOffset; }

// "yyyy-mm-dd", "yyyy-mm-dd hh:mm[:ss[.zzz]]" and the "T" form; invalid otherwise.
QDateTime parseIsoDateTime(const QString &text);

// The year of a date, 0 for an invalid one.
int yearOf(const QDate &date);

}  // namespace util
