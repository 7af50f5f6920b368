#pragma once

#include <QString>

namespace util {

// The program's name: the application's name and the caption of every message box that has no
// caption of its own.
inline const QString ProgramName = QStringLiteral("Kolvar");

}  // namespace util
