#pragma once

#include <QDate>
#include <QString>

namespace db {
class SqlDialect;
}

// When dossiers and records may leave the registry, as the registry marks say.
//
// A mark's retention (RZnacky.lehota, whole years) runs from 1 January of the year after the
// dossier was closed or the record resolved: closed in 2018 with 5 years, it has run out on
// 1 January 2024. A record filed in a dossier counts from its dossier's closing, so it waits
// while the dossier is open. Without a mark, or with a mark that has no retention, nothing runs
// out. Marks with "A" (of archival value) go to the archive instead of being destroyed.
//
// The statements carry the office, the years and the dates as numbers and literals made here;
// nothing a user typed goes into them.
namespace retention {

// The condition that an item closed on `closed` (a date expression, null while open) has run
// out of a retention of `years` (an integer expression) by `today`. Null dates and years give
// false, so what cannot be told is kept.
QString expiredCondition(const db::SqlDialect &dialect, const QString &closed, const QString &years, const QDate &today);

// "Návrh na vyradenie" of one office: its closed dossiers and its resolved records outside
// dossiers whose retention has run out, those with "A" first (to be offered to the archive),
// then the rest (to be destroyed); dossiers before records, then by mark and number.
// Columns: archiv ('A' or ''), druh ("spis" or "záznam"), cislo, znacka, lehota,
// d_zalozenia (dossier opened, record registered), d_uzavretia (closed, resolved), vec.
QString proposalSQL(const db::SqlDialect &dialect, int office, const QDate &today);

// The proposal's rows for the printed list: each part (column oddiel, 1 the archive's, 2 the
// rest) after a heading row that holds only its heading in nadpis; every row has the office's
// name in podatelna.
QString proposalPrintSQL(const db::SqlDialect &dialect, int office, const QDate &today, const QString &officeName,
                         const QString &archiveHeading, const QString &destroyHeading);

// The purge of records issued before `before`: one row of four counts, all (celkom), those
// still within their mark's retention (v_lehote), those whose mark carries "A" (archivne), and
// those that are one or the other (chranene).
QString purgeCountSQL(const db::SqlDialect &dialect, const QDate &before, const QDate &today);
// The purge's deletion of the records issued before `before`; keepRetained spares those within
// their retention and those with "A".
QString purgeDeleteSQL(const db::SqlDialect &dialect, const QDate &before, const QDate &today, bool keepRetained);
// Before that deletion: a deletion entry (akcia::Zmazanie) in the change log for each record it
// deletes, with the moment, the user and a note bound as the three parameters.
QString purgeLogSQL(const db::SqlDialect &dialect, const QDate &before, const QDate &today, bool keepRetained);

}  // namespace retention
