/*
 * Builds the SQL fragments that differ between the supported engines: date literals, the first day
 * of a year, row limits, quoted text, LIKE conditions that match literal text, and savepoint
 * statements. It also recognises duplicate-key errors by their native code. Each method switches
 * on the engine chosen by fromDriver; most return text for the caller to splice into a statement.
 */
#include "db/SqlDialect.h"

#include "util/Errors.h"

namespace db {

namespace {

// The escape character of LIKE patterns; '!' needs no escaping in any engine's literals.
const QChar LikeEscape = QLatin1Char('!');

// The text as a LIKE pattern body that matches itself only. '[' is a wildcard in MS SQL and
// MS Access; escaping it elsewhere does no harm.
QString likeBody(const QString &text)
{
    // A '!' is put before each wildcard character and before the escape itself: "50%_a!" becomes
    // "50!%!_a!!".
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('[') || c == LikeEscape)
            out += LikeEscape;
        out += c;
    }
    return out;
}

}  // namespace

// Any driver name not listed, an empty one included, is treated as SQLite.
SqlDialect SqlDialect::fromDriver(const QString &driver)
{
    if (driver == QLatin1String("MSAccess"))
        return SqlDialect(Engine::MSAccess);
    if (driver == QLatin1String("MSSQL"))
        return SqlDialect(Engine::MSSQL);
    if (driver == QLatin1String("MySQL"))
        return SqlDialect(Engine::MySQL);
    if (driver == QLatin1String("Firebird"))
        return SqlDialect(Engine::Firebird);
    return SqlDialect(Engine::SQLite);
}

// SQLite gets the ISO text wrapped in julianday(), which gives a day number; the other engines get
// the quoted ISO text.
QString SqlDialect::date(const QDate &date) const
{
    const QString iso = date.toString(QStringLiteral("yyyy-MM-dd"));
    if (m_engine == Engine::SQLite)
        return QStringLiteral("julianday('%1')").arg(iso);
    return QStringLiteral("'%1'").arg(iso);
}

QString SqlDialect::firstOfYear(const QString &yearExpression) const
{
    switch (m_engine) {
    // yearExpression is inserted unquoted, so it may be a column or an expression. On SQLite,
    // printf pads it to four digits before julianday reads it.
    case Engine::SQLite: return QStringLiteral("julianday(printf('%04d-01-01', %1))").arg(yearExpression);
    case Engine::MySQL: return QStringLiteral("MAKEDATE(%1, 1)").arg(yearExpression);
    case Engine::MSSQL: return QStringLiteral("DATEFROMPARTS(%1, 1, 1)").arg(yearExpression);
    case Engine::MSAccess: return QStringLiteral("DateSerial(%1, 1, 1)").arg(yearExpression);
    case Engine::Firebird: return QStringLiteral("CAST((%1) || '-01-01' AS DATE)").arg(yearExpression);
    }
    return QString();
}

// MS Access and MS SQL take TOP after SELECT or SELECT DISTINCT, so "select a from t" with count 5
// becomes "select TOP 5 a from t". The insertion point is 7 or 16 characters in, the lengths of
// those keywords with their trailing space. Firebird appends ROWS, and the other engines append
// LIMIT.
QString SqlDialect::limit(const QString &sql, int count) const
{
    if (m_engine == Engine::MSAccess || m_engine == Engine::MSSQL) {
        const QString top = QStringLiteral("TOP %1 ").arg(count);
        const int at = sql.left(16).compare(QLatin1String("select distinct "), Qt::CaseInsensitive) == 0 ? 16 : 7;
        return sql.left(at) + top + sql.mid(at);
    }
    if (m_engine == Engine::Firebird)
        return sql + QStringLiteral(" ROWS %1").arg(count);
    return sql + QStringLiteral(" LIMIT %1").arg(count);
}

// MySQL treats a backslash inside literals as an escape, so backslashes are doubled first. Single
// quotes are doubled on every engine: it's becomes 'it''s'.
QString SqlDialect::quoteText(const QString &text) const
{
    QString out = text;
    if (m_engine == Engine::MySQL)
        out.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    out.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + out + QLatin1Char('\'');
}

// For example, likePrefix("name", "ab_") gives name like 'ab!_%' escape '!'.
QString SqlDialect::likeLiteral(const QString &column, const QString &pattern) const
{
    return QStringLiteral("%1 like %2 escape %3").arg(column, quoteText(pattern), quoteText(QString(LikeEscape)));
}

QString SqlDialect::likePrefix(const QString &column, const QString &text) const
{
    return likeLiteral(column, likeBody(text) + QLatin1Char('%'));
}

QString SqlDialect::likeExact(const QString &column, const QString &text) const
{
    return likeLiteral(column, likeBody(text));
}

QString SqlDialect::likeContains(const QString &column, const QString &text) const
{
    return likeLiteral(column, QLatin1Char('%') + likeBody(text) + QLatin1Char('%'));
}

QString SqlDialect::savepoint(const QString &name) const
{
    if (m_engine == Engine::MSSQL)
        return QStringLiteral("SAVE TRANSACTION ") + name;
    return QStringLiteral("SAVEPOINT ") + name;
}

QStringList SqlDialect::rollbackToSavepoint(const QString &name) const
{
    // SQL Server's savepoints end with the rollback; the others need a release too.
    if (m_engine == Engine::MSSQL)
        return {QStringLiteral("ROLLBACK TRANSACTION ") + name};
    return {QStringLiteral("ROLLBACK TO SAVEPOINT ") + name, QStringLiteral("RELEASE SAVEPOINT ") + name};
}

// Empty for MS SQL and MS Access, for which no release statement is returned.
QString SqlDialect::releaseSavepoint(const QString &name) const
{
    if (m_engine == Engine::MSSQL || m_engine == Engine::MSAccess)
        return QString();
    return QStringLiteral("RELEASE SAVEPOINT ") + name;
}

// Only SQLite picks its code by the kind of key. On the other engines either listed code counts as
// a duplicate, whatever kind is asked for.
bool SqlDialect::isDuplicateKey(const EDatabaseError &error, KeyKind kind) const
{
    const int code = error.nativeCode();
    switch (m_engine) {
    case Engine::SQLite:
        // Extended result codes: SQLITE_CONSTRAINT_UNIQUE, SQLITE_CONSTRAINT_PRIMARYKEY.
        return code == (kind == KeyKind::Unique ? 2067 : 1555);
    case Engine::MySQL:
        return code == 1062;
    case Engine::MSSQL:
        return code == 2627 || code == 2601;  // constraint, unique index
    case Engine::Firebird:
        return code == 335544665 || code == 335544349;  // unique key, unique index
    case Engine::MSAccess:
        return code == -1605 || code == 3022;  // through ODBC, through the engine
    }
    return false;
}

}  // namespace db
