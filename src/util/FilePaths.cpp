/*
 * Splits outside names at both kinds of separator and rebuilds attachment paths only from plain
 * pieces; it also makes private temporary folders.
 */
#include "util/FilePaths.h"

#include "util/Errors.h"

#include <QDir>
#include <QStringList>
#include <QTemporaryDir>

namespace util {

namespace {

bool isPlainFolder(const QString &name)
{
#ifdef Q_OS_WIN
    // On Windows a colon marks a drive such as C:, so a folder name holding one is refused.
    if (name.contains(QLatin1Char(':')))
        return false;
#endif
    return isPlainName(name);
}

}  // namespace

bool isPathSeparator(QChar c)
{
    return c == QLatin1Char('/') || c == QLatin1Char('\\');
}

qsizetype lastPathSeparator(const QString &path)
{
    for (qsizetype i = path.size() - 1; i >= 0; --i) {
        if (isPathSeparator(path.at(i)))
            return i;
    }
    return -1;
}

QString folderPart(const QString &path)
{
    return path.left(lastPathSeparator(path) + 1);
}

QString fileNamePart(const QString &path)
{
    const QString name = path.mid(lastPathSeparator(path) + 1);
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return QString();
    return name;
}

bool isPlainName(const QString &name)
{
    return !name.isEmpty() && fileNamePart(name) == name;
}

QString attachmentPath(const QString &stored)
{
    QStringList parts;
    QString part;
    for (QChar c : stored) {
        if (isPathSeparator(c)) {
            parts << part;
            part.clear();
        } else {
            part += c;
        }
    }
    // "2024\zmluva.pdf" keeps its folder 2024. In "..\zmluva.pdf" or "\zmluva.pdf" the folder is
    // ".." or empty, so only zmluva.pdf is returned, and "2024\" ends in an empty name and gives
    // an empty result.
    if (!isPlainName(part))
        return QString();
    for (const QString &folder : parts) {
        if (!isPlainFolder(folder))
            return part;
    }
    parts << part;
    return parts.join(QDir::separator());
}

std::unique_ptr<QTemporaryDir> makePrivateTemporaryFolder(const QString &purpose)
{
    auto folder = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/kolvar-%1-XXXXXX").arg(purpose));
    // isValid is false when creation failed, and the folder's error text is carried into the
    // EKolvarError.
    if (!folder->isValid())
        throw EKolvarError(QStringLiteral("Nemožno vytvoriť dočasný priečinok: %1").arg(folder->errorString()));
    return folder;
}

}  // namespace util
