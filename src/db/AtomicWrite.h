#pragma once

#include "db/Query.h"

#include <optional>
#include <vector>

namespace db {

class Connection;

// What became of an atomic write: every pending row written, or one refused and nothing
// written (the refusal says which row and why).
struct WriteOutcome {
    std::optional<UpdateRefusal> refusal;
    bool written() const { return !refusal; }
};

// Writes the pending rows of the queries, in the order given, as one unit: a savepoint of the
// connection's dialect around them (MS Access, without savepoints, rolls back its whole
// transaction instead). Inactive queries are skipped.
// - All written: the savepoint is released, the transaction committed (and continued) and the
//   rows are marked as written.
// - A row refused: everything is rolled back, every row stays pending, the transaction is
//   committed so no lock is held, and only then the refusal is reported through the refused
//   query's OnUpdateError (raised when it has none); the outcome carries it too.
//   A refused row of a query without its own OnUpdateError is reported through reportAs (the
//   query the others belong to, e.g. the record of change-log and attachment rows), if given.
// - The commit itself refused (another workstation still holds the database): the same as a
//   refused row of reportAs (or of the last query): nothing stays, every row waits to be written again.
// - Any other error: rolled back, rows pending, the error raised.
WriteOutcome writeAtomically(Connection &connection, const std::vector<Query *> &queries, Query *reportAs = nullptr);

}  // namespace db
