#include "db/NamedLock.h"

#include "db/Query.h"

namespace db {

NamedLock::NamedLock(Connection &connection, const QString &name, double seconds) : m_connection(connection), m_name(name)
{
    const SqlDialect &dialect = connection.Dialect;
    if (!dialect.hasNamedLocks() || name.isEmpty() || !connection.Connected())
        return;
    Query q(&connection, QStringLiteral("QNamedLock"));
    q.setSQLText(dialect.acquireNamedLock());
    // Bound, not written into the text: the name is never part of the statement.
    q.ParamByName(QStringLiteral("name")).setAsString(name);
    q.ParamByName(QStringLiteral("seconds")).setAsFloat(seconds);
    try {
        q.Open();
        m_held = q.FieldCount() > 0 && !q.Fields(0).IsNull() && q.Fields(0).AsInteger() == 1;
    } catch (const EDatabaseError &) {
        // Without the lock the work is still done, only without waiting for the others.
        m_held = false;
    }
}

NamedLock::~NamedLock()
{
    release();
}

void NamedLock::release()
{
    if (!m_held)
        return;
    m_held = false;
    try {
        Query q(&m_connection, QStringLiteral("QNamedLock"));
        q.setSQLText(m_connection.Dialect.releaseNamedLock());
        q.ParamByName(QStringLiteral("name")).setAsString(m_name);
        q.Open();
    } catch (...) {
        // The server gives it back with the session; nothing better to do here.
    }
}

}  // namespace db
