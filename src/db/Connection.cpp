/*
 * Runs SQL through one engine-specific Backend, which Open picks from ConnectorType, and pairs it
 * with a single Transaction whose active flag is kept apart from whether the engine holds a
 * transaction. Writes (execute, executeScript) go through beginIfNeeded. It begins an engine
 * transaction only when the Transaction is active, statements are not set to commit themselves,
 * and none is open yet. Reads go straight to the backend. Transaction's commit and rollback
 * methods end the engine transaction through Connection, then set their flag. Table metadata is
 * cached per connection and dropped on open and close.
 */
#include "db/Connection.h"

#include "util/Errors.h"

#include <QRegularExpression>

namespace db {

// Only the flag changes; the engine transaction begins lazily at the next write through
// beginIfNeeded.
void Transaction::StartTransaction()
{
    m_active = true;
}

void Transaction::Commit()
{
    m_connection.commitDatabase();
    m_active = false;
}

// Ends the engine transaction but keeps the object active, so the next write begins a fresh one.
void Transaction::CommitRetaining()
{
    m_connection.commitDatabase();
    m_active = true;
}

void Transaction::Rollback()
{
    m_connection.rollbackDatabase();
    m_active = false;
}

// Like CommitRetaining, but discards the engine transaction; the next write still begins a new
// one.
void Transaction::RollbackRetaining()
{
    m_connection.rollbackDatabase();
    m_active = true;
}

// The transaction keeps a reference back to this connection, so it cannot outlive it.
Connection::Connection() : m_transaction(*this) {}

Connection::~Connection()
{
    // Any exception from Close is swallowed, because an exception leaving a destructor would
    // terminate the program.
    try {
        Close();
    } catch (...) {
    }
}

void Connection::Open()
{
    if (Connected())
        return;
    std::unique_ptr<Backend> backend;
    if (ConnectorType == QLatin1String("SQLite3"))
        backend = makeSqliteBackend(*this);
    else if (ConnectorType == QLatin1String("ODBC"))
        backend = makeOdbcBackend(*this);
    else
        throw EDatabaseError(QStringLiteral("Neznámy typ pripojenia \"%1\"").arg(ConnectorType));
    // The backend is stored only after open() returns, so a failed open leaves the connection
    // unconnected and Connected() false.
    backend->open();
    m_backend = std::move(backend);
    // The cache may describe another database, so it starts empty; the transaction starts active
    // so the first write begins one.
    m_tables.clear();
    m_transaction.m_active = true;
}

void Connection::Close()
{
    if (!m_backend)
        return;
    // Every change was committed when it was posted; what was not is not wanted.
    if (m_backend->inTransaction())
        m_backend->rollback();
    m_backend->close();
    m_backend.reset();
    m_tables.clear();
    m_transaction.m_active = false;
}

void Connection::keepPlannerStatistics()
{
    if (m_backend)
        m_backend->keepPlannerStatistics();
}

bool Connection::Connected() const
{
    return m_backend && m_backend->isOpen();
}

bool Connection::isSqlite() const
{
    return ConnectorType == QLatin1String("SQLite3");
}

static Backend &requireOpen(std::unique_ptr<Backend> &backend)
{
    if (!backend)
        throw EDatabaseError(QStringLiteral("Databáza nie je pripojená"));
    return *backend;
}

void Connection::beginIfNeeded()
{
    Backend &b = requireOpen(m_backend);
    // Example: after CommitRetaining the flag is true and inTransaction is false, so the next
    // execute begins; while a StatementsCommitThemselves lives, m_autocommit is true and nothing
    // begins.
    if (m_transaction.Active() && !m_autocommit && !b.inTransaction())
        b.begin();
}

bool Connection::inDatabaseTransaction() const
{
    return m_backend && m_backend->inTransaction();
}

void Connection::commitDatabase()
{
    if (m_backend && m_backend->inTransaction())
        m_backend->commit();
}

void Connection::rollbackDatabase()
{
    if (m_backend && m_backend->inTransaction())
        m_backend->rollback();
}

int Connection::execute(const QString &sql, const std::vector<QVariant> &params)
{
    beginIfNeeded();
    return m_backend->execute(sql, params);
}

void Connection::select(const QString &sql, const std::vector<QVariant> &params, ResultSink &sink)
{
    // A read opens no transaction of its own: it holds its lock only while it runs, so nothing
    // stays locked while the program waits for the user. After a write it reads inside that
    // write's transaction and sees it.
    requireOpen(m_backend).select(sql, params, sink);
}

void Connection::executeScript(const QString &script)
{
    beginIfNeeded();
    m_backend->executeScript(script);
}

const TableInfo &Connection::tableInfo(const QString &table)
{
    // The key is lowercased, so "Orders" and "orders" share one entry; the backend still gets the
    // name as given.
    const QString key = table.toLower();
    auto it = m_tables.find(key);
    if (it == m_tables.end())
        it = m_tables.insert(key, requireOpen(m_backend).tableInfo(table));
    return it.value();
}

bool Connection::reportsMatchedRows() const
{
    return m_backend && m_backend->reportsMatchedRows();
}

qlonglong Connection::lastInsertId()
{
    return requireOpen(m_backend).lastInsertId();
}

QString withoutPasswords(const QString &connectionText)
{
    // Matches PWD or PASSWORD at the start or after a semicolon, with a braced value or one
    // running up to the next semicolon. Example: "DSN=x;PWD={a;b};UID=u" becomes
    // "DSN=x;PWD=***;UID=u". The key keeps the case it was typed in, and spaces before it are
    // dropped.
    static const QRegularExpression pwd(QStringLiteral("(^|;)\\s*(PWD|PASSWORD)\\s*=(\\{[^}]*\\}|[^;]*)"),
                                        QRegularExpression::CaseInsensitiveOption);
    QString text = connectionText;
    text.replace(pwd, QStringLiteral("\\1\\2=***"));
    return text;
}

}  // namespace db
