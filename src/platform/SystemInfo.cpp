/*
 * Tells what the system knows of the running user and program: the log-on name, the folder for
 * data shared by all users, and the executable's folder and base name. Windows and Unix take
 * separate branches where they differ.
 */
#include "platform/SystemInfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#ifdef Q_OS_WIN
#include <lmcons.h>
#include <shlobj.h>
#include <windows.h>
#else
#include <pwd.h>
#include <unistd.h>
#endif

namespace platform {

QString logonName()
{
#ifdef Q_OS_WIN
    wchar_t buffer[UNLEN + 1];
    DWORD size = UNLEN + 1;
    // On input, size counts the terminating null; a failed call gives an empty name.
    if (GetUserNameW(buffer, &size))
        return QString::fromWCharArray(buffer);
    return QString();
#else
    // The effective user, not $USER: the environment can be set to anything.
    if (const passwd *pw = getpwuid(geteuid()))
        return QString::fromLocal8Bit(pw->pw_name);
    return QString();
#endif
}

QString commonAppDataFolder()
{
#ifdef Q_OS_WIN
    wchar_t path[MAX_PATH];
    if (SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, 0, path)))
        return QDir::fromNativeSeparators(QString::fromWCharArray(path));
    return QString();
#else
    const QString folder = QStringLiteral("/var/lib");
    // On Unix the folder is fixed and is returned only when it exists as a folder.
    return QFileInfo(folder).isDir() ? folder : QString();
#endif
}

QString programFolder()
{
    QString dir = QCoreApplication::applicationDirPath();
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir;
}

QString programBaseName()
{
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

}  // namespace platform
