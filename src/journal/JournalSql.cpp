/*
 * Builds the SELECT statements that the window's queries run, as lists of lines later joined by CR
 * LF. Conditions are put together from the filter panels' texts through the data module's SQL
 * dialect, which quotes and builds the LIKE patterns. The same module also gives the period texts
 * for printed headings; those must follow the same rules about which dates limit a list.
 * Quick-filter fragments are plain condition strings that toggleFragment adds to or removes from
 * the current statement.
 */
#include "journal/JournalSql.h"

#include "data/KolvarDM.h"
#include "platform/FormatSettings.h"
#include "reports/ReportLayout.h"
#include "util/Errors.h"

#include <QRegularExpression>

namespace journalsql {

namespace {

// A masked date edit is filled in when day, month and year were all typed.
bool dateTyped(const QString &text) { return !text.isEmpty() && !text.contains(QLatin1Char(' ')); }

}  // namespace

void reopen(db::Query &query, const QString &sql)
{
    // The query is closed before its statement changes and is opened again with the new one; a
    // failing Open leaves it closed with the new statement.
    query.Close();
    SetSQL(query, sql);
    query.Open();
}

void reopen(db::Query &query, const QStringList &lines)
{
    reopen(query, lines.join(QStringLiteral("\r\n")));
}

bool isSqlNumber(const QString &text)
{
    // Accepts "12", "-3.5", "1." , ".5" and "2e-3"; refuses "1,5", "." and anything with spaces or
    // letters.
    static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)([eE][+-]?\\d+)?$"));
    return number.match(text).hasMatch();
}

QStringList filter(const TDMR &dm, const JournalFilterFields &f, qint16 office, const QDate &today)
{
    const db::SqlDialect &sql = dm.Dialect();
    // Each filled field adds " and <condition>" to w, so an empty w means no field limited the
    // list.
    QString w;
    if (dateTyped(f.dateFrom))
        w += QStringLiteral(" and d_posty>=") + dm.SQLDateText(f.dateFrom);
    if (dateTyped(f.dateTo))
        w += QStringLiteral(" and d_posty<=") + dm.SQLDateText(f.dateTo);
    if (!f.id.isEmpty()) {
        QString any = sql.likePrefix(QStringLiteral("id_posty"), f.id) + QStringLiteral(" or ") +
                      sql.likeExact(QStringLiteral("id_spisu"), f.id);
        // The number matches when the text is exactly how it is written; compared as a number, so
        // an index finds it (a LIKE on a number column never uses one).
        bool isNumber = false;
        // Example: "123" adds c_posty=123; "0123" converts to 123, but "123" differs from the
        // text, so no c_posty condition is added and only the LIKE conditions on the identifiers
        // remain.
        const qlonglong number = f.id.toLongLong(&isNumber);
        if (isNumber && QString::number(number) == f.id)
            any += QStringLiteral(" or c_posty=") + QString::number(number);
        w += QStringLiteral(" and (%1)").arg(any);
    }
    if (!f.sender.isEmpty())
        w += QStringLiteral(" and ") + sql.likeContains(QStringLiteral("odosielatel"), f.sender);
    if (!f.addressee.isEmpty())
        w += QStringLiteral(" and ") + sql.likePrefix(QStringLiteral("adresat"), f.addressee);
    if (!f.subject.isEmpty())
        w += QStringLiteral(" and ") + sql.likeContains(QStringLiteral("vec"), f.subject);
    // The same quoted text is compared with both columns, so either may match.
    if (!f.invoiceNumber.isEmpty())
        w += QStringLiteral(" and (vs=%1 or c_vystav=%1)").arg(sql.quoteText(f.invoiceNumber));
    if (!f.amount.isEmpty()) {
        // Only a number in SQL syntax may stand unquoted in the statement.
        if (!isSqlNumber(f.amount))
            throw EConvertError(QStringLiteral("„%1“ nie je číslo").arg(f.amount));
        // isSqlNumber has just checked that the text is a number in SQL syntax, so it stands
        // unquoted.
        w += QStringLiteral(" and hodnota=") + f.amount;
    }
    if (!f.mark.isEmpty())
        w += QStringLiteral(" and ") + sql.likePrefix(QStringLiteral("znacka"), f.mark);
    if (!f.type3.isEmpty())
        w += QStringLiteral(" and typ_posty3=") + sql.quoteText(f.type3);
    // Nothing filled: from today minus 7 on, so on day 20 the list shows d_posty >= day 13.
    // filterPeriod tests the same set of fields, and the two must stay in step.
    if (w.isEmpty())
        w = QStringLiteral(" and d_posty>=") + dm.SQLDate(today.addDays(-7));
    // w begins with " and", so the where line reads "c_podatelne=<office>  and ..." and is valid
    // for any number of conditions.
    return {QStringLiteral("select *"), QStringLiteral("from Kolvar"), QStringLiteral("where c_podatelne=%1 %2").arg(office).arg(w)};
}

namespace {

QString shownDate(const QDate &day)
{
    return platform::FormatSettings::current().formatDate(day);
}

QString typedBound(const QString &text)
{
    return dateTyped(text) ? text : QString();
}

}  // namespace

QString filterPeriod(const JournalFilterFields &f, const QDate &today)
{
    // Mirrors filter's fallback: a date with a blank in its mask counts as not filled, exactly as
    // dateTyped decides there.
    const bool nothingFilled = !dateTyped(f.dateFrom) && !dateTyped(f.dateTo) && f.id.isEmpty() && f.sender.isEmpty()
                               && f.addressee.isEmpty() && f.subject.isEmpty() && f.invoiceNumber.isEmpty()
                               && f.amount.isEmpty() && f.mark.isEmpty() && f.type3.isEmpty();
    if (nothingFilled)
        return reports::periodText(shownDate(today.addDays(-7)), QString());
    // Only dates typed in full bound the period; a half-typed bound is left empty, as filter
    // leaves it out of the statement.
    return reports::periodText(typedBound(f.dateFrom), typedBound(f.dateTo));
}

QString dossierFilterPeriod(const DossierFilterFields &f)
{
    return reports::periodText(typedBound(f.dateFrom), typedBound(f.dateTo));
}

QString unresolvedPeriod(const QDate &today)
{
    // Starts 30 days back because unresolved() asks for d_posty after the day 31 days back; on day
    // 40 that is after day 9, which is from day 10.
    return reports::periodText(shownDate(today.addDays(-30)), shownDate(today));
}

QString dayPeriod(const QDate &day)
{
    return reports::periodText(shownDate(day), shownDate(day));
}

QStringList emptyList()
{
    return {QStringLiteral("select *"), QStringLiteral("from Kolvar"), QStringLiteral("where 1=2")};
}

QStringList unresolved(const TDMR &dm, qint16 office, const QString &user, const QString &department, const QDate &today)
{
    const db::SqlDialect &sql = dm.Dialect();
    // The office, user and department are all fixed; only records not yet resolved (d_vybav null)
    // and dated after today minus 31 are shown.
    return {QStringLiteral("SELECT *"), QStringLiteral("FROM Kolvar"),
            QStringLiteral("WHERE c_podatelne=%1 AND d_posty>%2 AND komu_pridel in (%3,%4) AND d_vybav IS NULL")
                .arg(office)
                .arg(dm.SQLDate(today.addDays(-31)), sql.quoteText(user), sql.quoteText(department))};
}

QStringList ownOpenDossiers(const TDMR &dm, qint16 office, const QString &user)
{
    return {QStringLiteral("SELECT *"), QStringLiteral("FROM RSpisy"),
            QStringLiteral("WHERE c_podatelne=%1 AND kto_zapis=%2 AND d_vybav IS NULL").arg(office).arg(dm.Dialect().quoteText(user))};
}

QStringList recordsOfDay(const TDMR &dm, qint16 office, const QDate &day)
{
    return {QStringLiteral("SELECT *"), QStringLiteral("FROM Kolvar"),
            QStringLiteral("WHERE c_podatelne=%1 AND d_posty=%2").arg(office).arg(dm.SQLDate(day))};
}

QStringList dossierRecords(const TDMR &dm, const QString &idSpisu)
{
    return {QStringLiteral("SELECT *"), QStringLiteral("FROM Kolvar"), QStringLiteral("WHERE id_spisu=") + dm.Dialect().quoteText(idSpisu)};
}

QStringList recordById(const TDMR &dm, const QString &idPosty)
{
    return {QStringLiteral("SELECT *"), QStringLiteral("FROM Kolvar"), QStringLiteral("WHERE id_posty=") + dm.Dialect().quoteText(idPosty)};
}

QStringList dossierFilter(const TDMR &dm, const DossierFilterFields &f, qint16 office)
{
    const db::SqlDialect &sql = dm.Dialect();
    QString w;
    if (dateTyped(f.dateFrom))
        w += QStringLiteral(" AND d_vystav>=") + dm.SQLDateText(f.dateFrom);
    if (dateTyped(f.dateTo))
        w += QStringLiteral(" AND d_vystav<=") + dm.SQLDateText(f.dateTo);
    if (!f.id.isEmpty())
        w += QStringLiteral(" AND ") + sql.likePrefix(QStringLiteral("id_spisu"), f.id);
    if (!f.unit.isEmpty())
        w += QStringLiteral(" AND ") + sql.likePrefix(QStringLiteral("utvar"), f.unit);
    if (!f.text.isEmpty())
        w += QStringLiteral(" AND ") + sql.likeContains(QStringLiteral("popis"), f.text);
    if (f.openOnly)
        w += QStringLiteral(" AND d_vybav IS NULL");
    // With no field filled and openOnly false, w is empty and the list holds every dossier of the
    // office; there is no date fallback as in filter.
    return {QStringLiteral("SELECT *"), QStringLiteral("FROM RSpisy"), QStringLiteral("WHERE c_podatelne=%1 %2").arg(office).arg(w)};
}

QString unresolvedInternalFragment()
{
    return QStringLiteral(" and TYP_POSTY1='I' /*and ZNACKA=''*/ and D_VYBAV IS NULL");
}

QString unfiledFragment() { return QStringLiteral(" and ID_SPISU IS NULL"); }

QString recommendedFragment() { return QStringLiteral(" and TYP_POSTY3='D'"); }

QString relatedFragment(const TDMR &dm, const QString &idRodica)
{
    return QStringLiteral(" and ID_RODICA=") + dm.Dialect().quoteText(idRodica);
}

QString toggleFragment(const QString &sql, const QString &fragment)
{
    // Presence is tested case-sensitively and removal is case-insensitive, so a fragment added
    // twice in different case is not toggled off by one call.
    if (!sql.contains(fragment, Qt::CaseSensitive))
        return sql + fragment;
    QString out = sql;
    out.remove(fragment, Qt::CaseInsensitive);
    return out;
}

}  // namespace journalsql
