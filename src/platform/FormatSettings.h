#pragma once

#include <QChar>
#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>

namespace platform {

// The number, currency and date formats of the user's locale, read once at start-up.
// Everything that turns values into text for the user (or parses typed dates) reads
// the process-wide current() object; tests replace it with setCurrent().
// Every value written in these formats reads back unchanged (dates, times to the second,
// numbers to fifteen digits), so a value may pass through its text form.
struct FormatSettings {
    // Qt date pattern; a "/" in it stands for dateSeparator (as in the classic short date formats).
    // Taken from a locale it is always numeric: "dd.MM.yyyy", "MM/dd/yyyy", "yyyy-MM-dd".
    QString shortDateFormat = QStringLiteral("d/M/yyyy");
    QChar dateSeparator = QLatin1Char('.');
    QString longTimeFormat = QStringLiteral("h:mm:ss");
    QChar timeSeparator = QLatin1Char(':');
    // What a twelve-hour time format writes after the time.
    QString amText = QStringLiteral("AM");
    QString pmText = QStringLiteral("PM");
    QChar decimalSeparator = QLatin1Char(',');
    QChar thousandSeparator = QChar(0x00A0);
    QString currencyString = QStringLiteral("€");
    QString languageCode = QStringLiteral("SKY");  // three letters: SKY, CSY, ENU, DEU, ...

    // The formats of a user's locale; a C/POSIX locale, or one without a language, gives the
    // Slovak formats.
    static FormatSettings fromLocale(const QLocale &locale);
    static FormatSettings slovak();  // the program's own formats: "13.12.2026", "9:05:00", "12,5"

    static const FormatSettings &current();
    static void setCurrent(const FormatSettings &settings);

    // If the separator does not occur in the short date format, take the first of ".", "/", "-"
    // that does; with none of them the separator is left alone.
    void repairDateSeparator();
    // The order of day, month and year in the short date format: "dmy", "mdy", "ymd", ...
    QString dateOrder() const;

    QString formatDate(const QDate &date) const;
    QString formatTime(const QTime &time) const;
    // Date, and the time after a blank unless it is midnight.
    QString formatDateTime(const QDateTime &dateTime) const;
    QString formatFloat(double value) const;  // general format, at most 15 significant digits
    // A date and time in a classic display format: d dd ddd dddd, m mm mmm mmmm (minutes right
    // after an hour), yy yyyy, h hh, n nn, s ss, z zzz; "/" and ":" stand for the separators;
    // text in quotes and any other character are copied.
    QString formatDateTime(const QString &format, const QDateTime &dateTime) const;
    // A number in a classic display format such as "#,##0.00" or "0.0 %;-0.0 %;nula": "0" a
    // digit always shown, "#" a digit shown when needed, "," grouping of thousands, "." the
    // decimal separator; up to three sections for positive, negative and zero values.
    QString formatFloat(const QString &format, double value) const;
    // Reads a date typed in the short date format: day, month and year in the format's order,
    // separated by the date separator. Anything else gives an invalid date.
    QDate parseDate(const QString &text) const;
    QDateTime parseDateTime(const QString &text) const;
    // Reads a decimal number written with decimalSeparator ("." as well, unless it groups
    // thousands); thousands separators are refused.
    bool parseFloat(const QString &text, double *value) const;
};

}  // namespace platform
