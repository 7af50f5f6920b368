#pragma once

#include "data/KolvarDM.h"

#include <QStringList>
#include <QTextStream>

// "kolvar --audit [--office N] [--seal-file SÚBOR]": the journal audit from the command line,
// without a window and without a display, for an administrator's nightly job. The seal file is an
// export of the journal's seals (kolvar --seal --export) kept outside the database; the stored
// seals are compared with it.
namespace audit {

// Whether the arguments ask for the audit (checked before any application object exists).
bool commandRequested(int argc, char **argv);

// Runs the audit on the database the INI file names, prints one line per finding and a summary.
// Returns 0 when the journal is intact, 1 when something was found, 2 when it could not run.
int runCommand(const QStringList &arguments, const TDMRSetup &setup, QTextStream &out, QTextStream &err);

}  // namespace audit
