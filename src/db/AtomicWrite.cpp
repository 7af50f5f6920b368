#include "db/AtomicWrite.h"

#include "db/Connection.h"

namespace db {

namespace {

const QString SavepointName = QStringLiteral("kolvar_zapis");

void rollback(Connection &connection, const std::vector<Query *> &queries, bool toSavepoint)
{
    for (Query *q : queries)
        q->ForgetWrites();
    const SqlDialect &dialect = connection.Dialect;
    if (!toSavepoint) {
        connection.SQLTransaction().RollbackRetaining();
        return;
    }
    for (const QString &sql : dialect.rollbackToSavepoint(SavepointName))
        connection.execute(sql);
}

// The rows waiting in the queries, or -1 when a row is still being edited (its post may add more).
int pendingRows(const std::vector<Query *> &queries)
{
    int rows = 0;
    for (const Query *q : queries) {
        if (!q->Active())
            continue;
        if (q->IsEditing())
            return -1;
        rows += q->ChangeCount();
    }
    return rows;
}

}  // namespace

WriteOutcome writeAtomically(Connection &connection, const std::vector<Query *> &queries,
                             const std::function<void()> &statements)
{
    const SqlDialect &dialect = connection.Dialect;
    // A write that opens the transaction itself is given up by rolling the transaction back; a
    // savepoint keeps what was done before it (two statements fewer on the way to the server).
    const bool toSavepoint = dialect.hasSavepoints() && connection.inDatabaseTransaction();
    if (toSavepoint)
        connection.execute(dialect.savepoint(SavepointName));
    // One row and nothing besides is one statement, whole by itself: no transaction is begun for it.
    std::optional<Connection::StatementsCommitThemselves> alone;
    if (!connection.inDatabaseTransaction() && !statements && pendingRows(queries) == 1)
        alone.emplace(connection);
    WriteOutcome outcome;
    try {
        for (Query *q : queries) {
            if (!q->Active())
                continue;
            outcome.refusal = q->TryWriteUpdates();
            if (outcome.refusal)
                break;
        }
        if (!outcome.refusal && statements)
            statements();
    } catch (...) {
        rollback(connection, queries, toSavepoint);
        // No lock is held while the error is shown; giving it back must not replace the error.
        try {
            connection.SQLTransaction().CommitRetaining();
        } catch (...) {
        }
        throw;
    }
    if (outcome.refusal) {
        rollback(connection, queries, toSavepoint);
        connection.SQLTransaction().CommitRetaining();
        return outcome;
    }
    const QString release = toSavepoint ? dialect.releaseSavepoint(SavepointName) : QString();
    if (!release.isEmpty())
        connection.execute(release);
    try {
        connection.SQLTransaction().CommitRetaining();
    } catch (const EDatabaseError &e) {
        for (Query *q : queries)
            q->ForgetWrites();
        connection.SQLTransaction().RollbackRetaining();
        // Statements alone have no row to report it with.
        if (queries.empty())
            throw;
        outcome.refusal = UpdateRefusal{queries.back(), e, UpdateKind::Modify};
        return outcome;
    }
    for (Query *q : queries) {
        if (q->Active())
            q->ConfirmUpdates();
    }
    return outcome;
}

}  // namespace db
