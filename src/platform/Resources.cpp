/*
 * Reads the whole resource of that name under ":/rcdata/" and gives nothing when it cannot be
 * opened.
 */
#include "platform/Resources.h"

#include <QFile>

namespace platform {

std::optional<QByteArray> rcData(const QString &name)
{
    QFile file(QStringLiteral(":/rcdata/") + name);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

}  // namespace platform
