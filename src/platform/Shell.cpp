#include "platform/Shell.h"

#include <QDesktopServices>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace platform {

bool shellOpen(const QString &path)
{
    const QString file = QFileInfo(path).absoluteFilePath();
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    // The application the desktop registered for the type, as its file manager would choose it.
    // The path goes over as one argument, no shell in between, and being absolute it is never
    // taken for an option.
    const QString xdgOpen = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (!xdgOpen.isEmpty())
        return QProcess::startDetached(xdgOpen, {file});
#endif
    return QDesktopServices::openUrl(QUrl::fromLocalFile(file));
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
