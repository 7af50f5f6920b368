#pragma once

#include "db/SqlDialect.h"
#include "db/RowStore.h"
#include "db/Types.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <vector>

namespace db {

struct ColumnInfo {
    QString name;
    FieldKind kind = FieldKind::Unknown;
    bool notNull = false;
    int size = 0;  // characters a text column holds (its declared length); 0: not limited or unknown
};

struct TableInfo {
    bool exists = false;
    QStringList columns;     // in table order
    QStringList primaryKey;  // the primary key, else the first unique key; empty when there is neither
    QStringList notNull;
    QString autoKey;         // an integer key the database numbers itself, if any
    bool hasColumn(const QString &name) const { return columns.contains(name, Qt::CaseInsensitive); }
};

// Receives the rows of a SELECT. columns() comes once, before the first row.
class ResultSink {
public:
    virtual ~ResultSink() = default;
    virtual void columns(const std::vector<ColumnInfo> &columns) = 0;
    virtual RowBuilder &rowBuilder() = 0;
    virtual void rowDone() = 0;
    // True once the sink wants no more rows: the statement then ends after the current row
    // instead of reading the rest of a long result (a reader the user stopped).
    virtual bool stopped() const { return false; }
    // Called now and then while the engine works towards the next row, for a reader that keeps a
    // window alive during a long search; false stops the statement like stopped(). Only engines
    // that can call back mid-statement (SQLite) do; the others deliver rows only.
    virtual bool wantsPulses() const { return false; }
    virtual bool pulse() { return true; }
};

class Backend;
class Connection;

// The one transaction of a connection. It is started lazily before the first write (reads run
// on their own), and CommitRetaining ends the database transaction at once while the object
// stays active, so the program holds no lock between user actions.
class Transaction {
public:
    explicit Transaction(Connection &connection) : m_connection(connection) {}
    bool Active() const { return m_active; }
    void StartTransaction();
    void Commit();
    void CommitRetaining();
    void Rollback();
    void RollbackRetaining();

private:
    friend class Connection;
    Connection &m_connection;
    bool m_active = false;
};

class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // "SQLite3" or "ODBC".
    QString ConnectorType = QStringLiteral("SQLite3");
    // SQLite: path of the database file. ODBC: unused (the parameters define the connection).
    QString DatabaseName;
    // ODBC: key=value items of the connection string.
    QStringList Params;
    QString CharSet;
    bool LoginPrompt = false;
    // SQLite only: create the file when missing (the program itself never does; set-up tools do).
    bool CreateIfMissing = false;
    // Only reads: SQLite opens the file read-only (a write-protected file or folder, an
    // auditor's copy, are fine); ODBC asks the driver for a read-only connection.
    bool ReadOnly = false;
    // The SQL forms of the engine behind the connection; the data module sets it from its driver.
    SqlDialect Dialect;

    Transaction &SQLTransaction() { return m_transaction; }
    // Whether the database holds this connection's transaction open (a statement ran since the
    // last commit or rollback).
    bool inDatabaseTransaction() const;

    void Open();
    void Close();
    bool Connected() const;
    bool isSqlite() const;

    // Runs a statement with positional "?" parameters; returns the number of rows changed.
    int execute(const QString &sql, const std::vector<QVariant> &params = {});
    // Runs a SELECT with positional "?" parameters and feeds every row to the sink.
    void select(const QString &sql, const std::vector<QVariant> &params, ResultSink &sink);
    // Runs several statements separated by ";" (a create script).
    void executeScript(const QString &script);
    // Columns and primary key of a table, cached for the life of the connection.
    const TableInfo &tableInfo(const QString &table);
    // Whether the engine reports matched rows (not only changed ones) for an UPDATE.
    bool reportsMatchedRows() const;
    // The key the database gave the row inserted last on this connection.
    qlonglong lastInsertId();
    // Gathers the query planner's statistics where the engine keeps none yet, and refreshes them
    // on close when the tables have grown. Only for a database known to be the program's own.
    void keepPlannerStatistics();

    // While one lives, writes run on their own and the engine commits each as it runs, instead of
    // opening the connection's transaction: for a write of one statement, which the engine keeps
    // whole anyway, without the round trips of beginning and ending a transaction.
    class StatementsCommitThemselves {
    public:
        explicit StatementsCommitThemselves(Connection &connection) : m_connection(connection), m_was(connection.m_autocommit)
        {
            connection.m_autocommit = true;
        }
        ~StatementsCommitThemselves() { m_connection.m_autocommit = m_was; }
        StatementsCommitThemselves(const StatementsCommitThemselves &) = delete;
        StatementsCommitThemselves &operator=(const StatementsCommitThemselves &) = delete;

    private:
        Connection &m_connection;
        bool m_was;
    };

    // For the transaction object.
    void beginIfNeeded();
    void commitDatabase();
    void rollbackDatabase();


private:
    std::unique_ptr<Backend> m_backend;
    Transaction m_transaction;
    QHash<QString, TableInfo> m_tables;
    bool m_autocommit = false;
};

// The internal interface of the two connector types.
class Backend {
public:
    virtual ~Backend() = default;
    virtual void open() = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    virtual int execute(const QString &sql, const std::vector<QVariant> &params) = 0;
    virtual void select(const QString &sql, const std::vector<QVariant> &params, ResultSink &sink) = 0;
    virtual void executeScript(const QString &script) = 0;
    virtual TableInfo tableInfo(const QString &table) = 0;
    virtual void begin() = 0;
    virtual void commit() = 0;
    virtual void rollback() = 0;
    virtual bool inTransaction() const = 0;
    virtual bool reportsMatchedRows() const = 0;
    virtual qlonglong lastInsertId() = 0;
    // Engines that keep their statistics themselves need nothing.
    virtual void keepPlannerStatistics() {}
};

std::unique_ptr<Backend> makeSqliteBackend(const Connection &connection);
std::unique_ptr<Backend> makeOdbcBackend(const Connection &connection);

// Removes password items (PWD=, PASSWORD=) from an ODBC connection string or parameter list text.
QString withoutPasswords(const QString &connectionText);

}  // namespace db
