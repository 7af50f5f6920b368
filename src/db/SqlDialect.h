#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

class EDatabaseError;

namespace db {

// What differs between the engines in SQL text and error codes. Chosen once from the INI
// driver name; needs no database, so every form can be tested on its own.
class SqlDialect {
public:
    enum class Engine { SQLite, MSAccess, MSSQL, MySQL, Firebird };
    // Which uniqueness a duplicate broke; SQLite alone reports them with different codes.
    enum class KeyKind { Unique, PrimaryKey };

    explicit SqlDialect(Engine engine = Engine::SQLite) : m_engine(engine) {}
    // "SQLite", "MSAccess", "MSSQL", "MySQL", "Firebird"; anything else counts as SQLite.
    static SqlDialect fromDriver(const QString &driver);
    Engine engine() const { return m_engine; }

    // A date as a literal comparable with stored dates: julianday('2024-03-05') on SQLite
    // (dates are Julian day numbers there), '2024-03-05' elsewhere.
    QString date(const QDate &date) const;
    // 1 January of the year an integer expression gives, comparable with stored dates; null
    // where the engine cannot make that date (a year outside 1 to 9999 on SQLite).
    QString firstOfYear(const QString &yearExpression) const;
    // The statement limited to its first count rows: TOP n, ROWS n or LIMIT n.
    QString limit(const QString &sql, int count) const;

    // A text as a literal that stays a literal whatever it holds: apostrophes doubled, and on
    // MySQL/MariaDB backslashes doubled too (the server takes them as escapes).
    QString quoteText(const QString &text) const;
    // "column like '<text>%' escape '!'": rows whose column begins with the text, where '%',
    // '_', '[', '!' and apostrophes in the text match only themselves.
    QString likePrefix(const QString &column, const QString &text) const;
    // The same for rows whose column is the whole text (in the engine's LIKE comparison, which
    // ignores letter case and compares a number column by its text).
    QString likeExact(const QString &column, const QString &text) const;
    // The same for rows whose column contains the text anywhere.
    QString likeContains(const QString &column, const QString &text) const;

    // Savepoint statements for writing several tables as one unit. MS Access has no
    // savepoints: hasSavepoints() is false and the caller rolls back its whole transaction.
    bool hasSavepoints() const { return m_engine != Engine::MSAccess; }
    QString savepoint(const QString &name) const;
    // Rolls back to the savepoint and ends it.
    QStringList rollbackToSavepoint(const QString &name) const;
    // Ends a savepoint whose work is kept; empty where the engine needs no statement.
    QString releaseSavepoint(const QString &name) const;

    // The database refused a row because another one has the same key.
    bool isDuplicateKey(const EDatabaseError &error, KeyKind kind) const;

private:
    QString likeLiteral(const QString &column, const QString &pattern) const;

    Engine m_engine;
};

}  // namespace db
