#pragma once

#include <QString>

namespace db {

// The text a clerk is shown for an engine error he can meet: what failed and what he can do, in
// Slovak, then the engine's own words for the administrator.
QString explainedError(const QString &explanation, const QString &engineText);

// Another workstation kept its lock past the wait limit. A write: nothing of it stays, and the
// changes can be confirmed again; a read is just repeated.
QString lockWaitExplanation(bool write);

}  // namespace db
