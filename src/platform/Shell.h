#pragma once

#include <QIcon>
#include <QString>

// What the desktop does with files: open one with the application registered for its type,
// and the icon of a file's type.
namespace platform {

// Opens the file with the application registered for its type (xdg-open on Linux); false when
// that could not be started.
bool shellOpen(const QString &path);

// The icon of the file on disk, or of its type known from the name when it is not on disk.
QIcon fileIcon(const QString &path);

}  // namespace platform
