#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace platform {

// A raw data resource of the program by its name (the Qt resource ":/rcdata/<name>");
// nothing when the program has none of that name.
std::optional<QByteArray> rcData(const QString &name);

}  // namespace platform
