#include "platform/Shell.h"

#include <QDesktopServices>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QUrl>

namespace platform {

bool shellOpen(const QString &path)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
}

QIcon fileIcon(const QString &path)
{
    QFileIconProvider provider;
    const QFileInfo info(path);
    if (!path.isEmpty() && info.isFile()) {
        const QIcon icon = provider.icon(info);
        if (!icon.isNull())
            return icon;
    }
    // A file that is not on disk gets the icon of its type, known from the name alone.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension);
    QIcon icon = QIcon::fromTheme(type.iconName());
    if (icon.isNull())
        icon = QIcon::fromTheme(type.genericIconName());
    if (icon.isNull())
        icon = provider.icon(QAbstractFileIconProvider::File);
    return icon;
}

}  // namespace platform
