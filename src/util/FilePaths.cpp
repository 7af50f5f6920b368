#include "util/FilePaths.h"

namespace util {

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

}  // namespace util
