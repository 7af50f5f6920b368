#pragma once

// Rows of a 32-column journal for the benchmarks: two offices, dates over 300 days, amounts
// in two rows of three, texts with diacritics and double quotes.
#include "db/Connection.h"

#include <QVariant>

inline void fillJournal(db::Connection &c, int rows)
{
    c.execute(QStringLiteral("BEGIN"));
    const QString insert = QStringLiteral(
        "INSERT INTO Kolvar VALUES (?, ?, ?, julianday('2024-01-01') + ?, 'novak', 'D', '', 'A1-05', "
        "?, 'Útvar správy registratúry', ?, julianday('2024-01-01') + ?, ?, 'POŠTOU', 1, 2, '2024' || ?, ?, 'EUR', ?, "
        "?, NULL, '', julianday('2024-02-01'), 'Sekretariát', NULL, '', '', 0, 0, julianday('2024-01-01 10:11:12.500') + ?, "
        "'3f786850e387550fdab836ed7e6dc881de23001b')");
    for (int i = 0; i < rows; ++i) {
        const int office = 1 + i % 2;
        const int number = 240000 + i / 2 + 1;
        const QVariant amount = i % 3 ? QVariant(1234.5 + i) : QVariant();
        c.execute(insert, {office, number, QStringLiteral("%1-%2-").arg(office == 1 ? "A" : "B").arg(number, 6, 10, QLatin1Char('0')),
                           i % 300, QStringLiteral("Mestský úrad \"Bratislava\", odbor %1").arg(i % 97),
                           QStringLiteral("Žiadosť o vydanie stanoviska k projektu číslo %1").arg(i), i % 300,
                           QStringLiteral("REF-%1/2024").arg(i), i, amount, amount,
                           QStringLiteral("Poznámka k záznamu %1").arg(i % 13), i % 300});
    }
    c.execute(QStringLiteral("COMMIT"));
}

// A new SQLite database at path with the given create script and `rows` journal rows.
inline void makeJournalDatabase(const QString &path, const QString &createScript, int rows)
{
    db::Connection c;
    c.DatabaseName = path;
    c.CreateIfMissing = true;
    c.Open();
    c.SQLTransaction().Commit();
    c.executeScript(createScript);
    fillJournal(c, rows);
    c.Close();
}
