#include "data/Retention.h"

#include "db/SqlDialect.h"

namespace retention {

namespace {

const QString ArchiveSign = QStringLiteral("upper(z.archiv)='A'");

// From which day a record's retention runs: its own resolution outside dossiers, its dossier's
// closing inside one (null while the dossier is open or when it cannot be found).
const QString RecordClosed = QStringLiteral(
    "CASE WHEN Kolvar.id_spisu IS NULL OR Kolvar.id_spisu='' THEN Kolvar.d_vybav"
    " ELSE (SELECT s.d_vybav FROM RSpisy s WHERE s.id_spisu=Kolvar.id_spisu) END");

QString recordMarkHas(const QString &condition)
{
    return QStringLiteral("EXISTS (SELECT 1 FROM RZnacky z WHERE z.znacka=Kolvar.znacka AND %1)").arg(condition);
}

// A purged record still within its mark's retention: one that has not run out, an open
// dossier's record and an unresolved one included.
QString withinRetention(const db::SqlDialect &d, const QDate &today)
{
    return recordMarkHas(QStringLiteral("z.lehota>=0 AND CASE WHEN %1 THEN 0 ELSE 1 END=1")
                             .arg(expiredCondition(d, RecordClosed, QStringLiteral("z.lehota"), today)));
}

QString archival()
{
    return recordMarkHas(ArchiveSign);
}

// One part of the proposal: the office's closed dossiers, or its resolved records outside
// dossiers, whose retention has run out. extra: more columns at the end of the list.
QString proposalPart(const db::SqlDialect &d, bool dossiers, int office, const QDate &today, const QString &extra)
{
    const QString closed = dossiers ? QStringLiteral("s.d_vybav") : QStringLiteral("k.d_vybav");
    QString sql = QStringLiteral("SELECT CASE WHEN %1 THEN 'A' ELSE '' END AS archiv, ").arg(ArchiveSign);
    if (dossiers) {
        sql += QStringLiteral("'spis' AS druh, s.id_spisu AS cislo, s.znacka AS znacka, z.lehota AS lehota, "
                              "s.d_vystav AS d_zalozenia, s.d_vybav AS d_uzavretia, s.popis AS vec%1"
                              " FROM RSpisy s INNER JOIN RZnacky z ON z.znacka=s.znacka WHERE s.c_podatelne=%2");
    } else {
        sql += QStringLiteral("'záznam' AS druh, k.id_posty AS cislo, k.znacka AS znacka, z.lehota AS lehota, "
                              "k.d_posty AS d_zalozenia, k.d_vybav AS d_uzavretia, k.vec AS vec%1"
                              " FROM Kolvar k INNER JOIN RZnacky z ON z.znacka=k.znacka WHERE k.c_podatelne=%2"
                              " AND (k.id_spisu IS NULL OR k.id_spisu='')");
    }
    return sql.arg(extra, QString::number(office)) + QStringLiteral(" AND z.lehota>=0 AND ") +
           expiredCondition(d, closed, QStringLiteral("z.lehota"), today);
}

}  // namespace

QString expiredCondition(const db::SqlDialect &dialect, const QString &closed, const QString &years, const QDate &today)
{
    // Run out on 1 January of closing year + 1 + years: closed before 1 January of today's year - years.
    return QStringLiteral("(%1<%2)").arg(closed, dialect.firstOfYear(QStringLiteral("%1-%2").arg(today.year()).arg(years)));
}

QString proposalSQL(const db::SqlDialect &dialect, int office, const QDate &today)
{
    return proposalPart(dialect, true, office, today, QString()) + QStringLiteral(" UNION ALL ") +
           proposalPart(dialect, false, office, today, QString()) +
           QStringLiteral(" ORDER BY archiv DESC, druh, znacka, cislo");
}

QString proposalPrintSQL(const db::SqlDialect &dialect, int office, const QDate &today, const QString &officeName,
                         const QString &archiveHeading, const QString &destroyHeading)
{
    // oddiel: 1 the archive's part, 2 the rest; a heading (poradie 0) comes first in its part.
    const QString name = dialect.quoteText(officeName);
    const QString extra = QStringLiteral(", NULL AS nadpis, %1 AS podatelna, 1 AS poradie, CASE WHEN %2 THEN 1 ELSE 2 END AS oddiel")
                              .arg(name, ArchiveSign);
    const QString heading = QStringLiteral(" UNION ALL SELECT NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, %1, %2, 0, %3");
    return proposalPart(dialect, true, office, today, extra) + QStringLiteral(" UNION ALL ") +
           proposalPart(dialect, false, office, today, extra) +
           heading.arg(dialect.quoteText(archiveHeading), name, QStringLiteral("1")) +
           heading.arg(dialect.quoteText(destroyHeading), name, QStringLiteral("2")) +
           QStringLiteral(" ORDER BY oddiel, poradie, druh, znacka, cislo");
}

QString purgeCountSQL(const db::SqlDialect &dialect, const QDate &before, const QDate &today)
{
    const QString within = withinRetention(dialect, today);
    const QString archive = archival();
    return QStringLiteral("SELECT COUNT(*) AS celkom, SUM(CASE WHEN %1 THEN 1 ELSE 0 END) AS v_lehote, "
                          "SUM(CASE WHEN %2 THEN 1 ELSE 0 END) AS archivne, "
                          "SUM(CASE WHEN %1 OR %2 THEN 1 ELSE 0 END) AS chranene FROM Kolvar WHERE d_vystav<%3")
        .arg(within, archive, dialect.date(before));
}

namespace {

QString purgedRecords(const db::SqlDialect &dialect, const QDate &before, const QDate &today, bool keepRetained)
{
    QString sql = QStringLiteral("d_vystav<") + dialect.date(before);
    if (keepRetained)
        sql += QStringLiteral(" AND NOT (%1 OR %2)").arg(withinRetention(dialect, today), archival());
    return sql;
}

}  // namespace

QString purgeDeleteSQL(const db::SqlDialect &dialect, const QDate &before, const QDate &today, bool keepRetained)
{
    return QStringLiteral("delete from Kolvar where ") + purgedRecords(dialect, before, today, keepRetained);
}

QString purgeLogSQL(const db::SqlDialect &dialect, const QDate &before, const QDate &today, bool keepRetained)
{
    return QStringLiteral("INSERT INTO KolvarZmeny (id_posty, d_zapis, kto_zapis, akcia, poznamka) SELECT id_posty, ?, ?, %1, ? "
                          "FROM Kolvar WHERE ")
               .arg(PurgedAction) +
           purgedRecords(dialect, before, today, keepRetained);
}

}  // namespace retention
