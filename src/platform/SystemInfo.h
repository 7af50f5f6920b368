#pragma once

#include <QString>

// What the operating system tells about the user and the machine.
namespace platform {

// The log-on name of the user running the program; empty when the system does not tell.
QString logonName();

// The folder for data shared by all users (ProgramData on Windows, /var/lib here);
// empty when it cannot be found.
QString commonAppDataFolder();

// The folder of the running executable, with a trailing separator.
QString programFolder();

// The executable's file name without folder and extension ("kolvar").
QString programBaseName();

}  // namespace platform
