#pragma once

#include "db/Query.h"

#include <functional>
#include <optional>
#include <vector>

namespace db {

class Connection;

// What became of an atomic write: every pending row written, or one refused and nothing
// written (the refusal says which query's row and why). The caller decides how to tell the user.
struct WriteOutcome {
    std::optional<UpdateRefusal> refusal;
    bool written() const { return !refusal; }
};

// Writes the pending rows of the queries, in the order given, as one unit: a savepoint of the
// connection's dialect around them when the transaction already holds other work, otherwise the
// transaction itself (MS Access, without savepoints, always rolls back its whole transaction).
// A single row with nothing else in the transaction is written as a statement of its own, which
// the engine commits whole. Inactive queries are skipped.
// - All written: the savepoint is released, the transaction committed (and continued) and the
//   rows are marked as written.
// - A row refused: everything is rolled back, every row stays pending, the transaction is
//   committed so no lock is held, and the outcome carries the refusal.
// - The commit itself refused (another workstation still holds the database): the same as a
//   refused row of the last query: nothing stays, every row waits to be written again. With no
//   query at all the commit's error is raised.
// - Any other error: rolled back, rows pending, the error raised.
// statements, when given, runs in the same unit once every row is written (statements that
// must change together with the rows, such as moving records to a renumbered dossier); its
// error rolls everything back as above.
WriteOutcome writeAtomically(Connection &connection, const std::vector<Query *> &queries,
                             const std::function<void()> &statements = {});

}  // namespace db
