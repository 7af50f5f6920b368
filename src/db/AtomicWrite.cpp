#include "db/AtomicWrite.h"

#include "db/Connection.h"

namespace db {

namespace {

const QString SavepointName = QStringLiteral("kolvar_zapis");

void rollback(Connection &connection, const std::vector<Query *> &queries)
{
    for (Query *q : queries)
        q->ForgetWrites();
    const SqlDialect &dialect = connection.Dialect;
    if (!dialect.hasSavepoints()) {
        connection.SQLTransaction().RollbackRetaining();
        return;
    }
    for (const QString &sql : dialect.rollbackToSavepoint(SavepointName))
        connection.execute(sql);
}

}  // namespace

WriteOutcome writeAtomically(Connection &connection, const std::vector<Query *> &queries, Query *reportAs)
{
    const SqlDialect &dialect = connection.Dialect;
    if (dialect.hasSavepoints())
        connection.execute(dialect.savepoint(SavepointName));
    WriteOutcome outcome;
    try {
        for (Query *q : queries) {
            if (!q->Active())
                continue;
            outcome.refusal = q->TryWriteUpdates();
            if (outcome.refusal)
                break;
        }
    } catch (...) {
        rollback(connection, queries);
        throw;
    }
    auto report = [&](UpdateRefusal refusal) {
        outcome.refusal = std::move(refusal);
        Query *reporter = outcome.refusal->query;
        if (!reporter->OnUpdateError && reportAs)
            reporter = reportAs;
        reporter->ReportUpdateError(*outcome.refusal);
        return outcome;
    };
    if (outcome.refusal) {
        rollback(connection, queries);
        connection.SQLTransaction().CommitRetaining();
        return report(*outcome.refusal);
    }
    const QString release = dialect.releaseSavepoint(SavepointName);
    if (!release.isEmpty())
        connection.execute(release);
    try {
        connection.SQLTransaction().CommitRetaining();
    } catch (const EDatabaseError &e) {
        for (Query *q : queries)
            q->ForgetWrites();
        connection.SQLTransaction().RollbackRetaining();
        Query *refused = reportAs ? reportAs : queries.back();
        return report(UpdateRefusal{refused, e, UpdateKind::Modify});
    }
    for (Query *q : queries) {
        if (q->Active())
            q->ConfirmUpdates();
    }
    return outcome;
}

}  // namespace db
