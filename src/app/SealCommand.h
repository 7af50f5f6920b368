#pragma once

#include "data/KolvarDM.h"

#include <QStringList>
#include <QTextStream>

// "kolvar --seal [--office N] [--day DEŇ] [--export SÚBOR]": seals every past day not sealed yet,
// without a window, for an administrator's nightly job. Prints the new seals one a line; with
// --day prints that day's seals, with --export writes every seal to the file (a copy to keep
// where the database's administrator cannot reach it).
namespace sealcli {

// Whether the arguments ask for sealing (checked before any application object exists).
bool requested(int argc, char **argv);

// Returns 0 when done, 2 when it could not run (the reason is on err; a database without the
// seal table is told how to get one).
int run(const QStringList &arguments, const TDMRSetup &setup, QTextStream &out, QTextStream &err);

}  // namespace sealcli
