#pragma once

#include "db/Connection.h"

#include <QString>

namespace db {

// A lock the database server holds by name for this connection, so that workstations do a short
// piece of work one after another. Waits for it at most `seconds`; whether it was had, held()
// says (never on an engine without named locks, nor when the time ran out or the server failed
// to give it: the caller then goes on without). Given back when the object goes, whatever
// happened meanwhile; a lost connection gives it back on the server by itself.
class NamedLock {
public:
    NamedLock(Connection &connection, const QString &name, double seconds);
    ~NamedLock();
    NamedLock(const NamedLock &) = delete;
    NamedLock &operator=(const NamedLock &) = delete;

    bool held() const { return m_held; }
    // Gives the lock back now; nothing when it is not held. Never raises.
    void release();

private:
    Connection &m_connection;
    QString m_name;
    bool m_held = false;
};

}  // namespace db
