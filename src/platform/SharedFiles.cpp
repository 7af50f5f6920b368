/*
 * Makes folders and copies files so that what one user creates in a group-writable folder stays
 * usable by that group, and turns system error codes into FileFailure values with Slovak reasons.
 * On Unix, makeSharedFolder walks up from the target to the nearest existing ancestor. It then
 * creates each missing level top-down through makeOneFolder, which gives the new folder its
 * parent's group-write and set-group-ID bits (via sharedBits) before the folder appears under its
 * own name. copyToNewFile opens the target exclusively, adds group read and write when the
 * target's folder is group-writable, and unlinks the target on any failure. On other systems Qt
 * calls do the work and report only the failure kind.
 */
#include "platform/SharedFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>

#ifdef Q_OS_UNIX
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace platform {

namespace {

QString systemMessage(int error)
{
    // Zero means no error, so the text is left empty instead of asking strerror about code 0.
    return error ? QString::fromLocal8Bit(std::strerror(error)) : QString();
}

FileResult failed(FileFailure failure, int error = 0)
{
    return FileResult{failure, error};
}

FileResult failedWith(int error)
{
    // The failure kind comes from the code, and the code is kept as well so that reason() can
    // quote the system's message.
    return failed(fileFailureOf(error), error);
}

#ifdef Q_OS_UNIX

QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

// The bits a folder made in parent takes from it: group write (with read and search, without
// which writing is of no use) and set-group-ID, so that files made below belong to its group.
mode_t sharedBits(mode_t parentMode)
{
    // Example: a parent with mode 02775 gives S_IWGRP | S_ISGID, and read and search are then
    // added, giving 02070. A parent with 0755 gives 0, so nothing is added.
    mode_t bits = parentMode & (S_IWGRP | S_ISGID);
    if (bits & S_IWGRP)
        bits |= S_IRGRP | S_IXGRP;
    return bits;
}

// One missing folder. It is made under a hidden name, given its bits and only then renamed to
// its own name, refusing to replace one that another clerk made meanwhile.
FileResult makeOneFolder(const QString &path)
{
    const QString parent = QFileInfo(path).path();
    struct stat parentStat {};
    // The parent exists here because makeSharedFolder makes the levels from the top down.
    if (::stat(native(parent).constData(), &parentStat) != 0)
        return failedWith(errno);
    const mode_t bits = sharedBits(parentStat.st_mode);

    // Made with the mode the umask gives, then the parent's bits are added to it.
    QByteArray temporary;
    // A random base-36 suffix picks the hidden name, and a clash tries another. After 22 attempts
    // that all end in EEXIST, the error is returned.
    for (int attempt = 0;; ++attempt) {
        temporary = native(parent + QStringLiteral("/.kolvar-") +
                           QString::number(QRandomGenerator::global()->generate(), 36));
        if (::mkdir(temporary.constData(), 0777) == 0)
            break;
        if (errno != EEXIST || attempt > 20)
            return failedWith(errno);
    }
    struct stat made {};
    // Only the permission bits (07777) are kept when the shared bits are added. If stat or chmod
    // fails, the hidden folder is removed, so none is left behind.
    if (::stat(temporary.constData(), &made) != 0 || ::chmod(temporary.constData(), (made.st_mode & 07777) | bits) != 0) {
        // errno is saved before rmdir, which could overwrite it.
        const int error = errno;
        ::rmdir(temporary.constData());
        return failedWith(error);
    }
    const QByteArray target = native(path);
#ifdef RENAME_NOREPLACE
    // RENAME_NOREPLACE makes the rename fail with EEXIST instead of replacing a folder another
    // user created meanwhile.
    if (::renameat2(AT_FDCWD, temporary.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return FileResult{};
    const int error = errno;
    ::rmdir(temporary.constData());
    // Someone else made the name first: a folder there counts as success, and anything else is
    // NotAFolder.
    if (error == EEXIST)
        return QFileInfo(path).isDir() ? FileResult{} : failed(FileFailure::NotAFolder, EEXIST);
    // Only EINVAL, ENOSYS and ENOTSUP, which say that a non-replacing rename is not available,
    // fall through to making the folder in place.
    if (error != EINVAL && error != ENOSYS && error != ENOTSUP)
        return failedWith(error);
#else
    ::rmdir(temporary.constData());
#endif
    // A file system that cannot rename without replacing: made in place, then given its bits.
    if (::mkdir(target.constData(), 0777) != 0) {
        const int error = errno;
        // An existing folder is accepted here too, as after the rename.
        if (error == EEXIST)
            return QFileInfo(path).isDir() ? FileResult{} : failed(FileFailure::NotAFolder, EEXIST);
        return failedWith(error);
    }
    // On this path the folder is visible with the umask's mode until chmod adds the shared bits.
    if (::stat(target.constData(), &made) != 0 || ::chmod(target.constData(), (made.st_mode & 07777) | bits) != 0)
        return failedWith(errno);
    return FileResult{};
}

// A folder of the current user that lacks what its parent shares gets it.
void addMissingSharedBits(const QString &path)
{
    struct stat folder {}, parent {};
    const QByteArray name = native(path);
    // Only a folder owned by the effective user is touched, and any stat failure leaves it
    // unchanged.
    if (::stat(name.constData(), &folder) != 0 || folder.st_uid != ::geteuid())
        return;
    if (::stat(native(QFileInfo(path).path()).constData(), &parent) != 0)
        return;
    const mode_t bits = sharedBits(parent.st_mode);
    // The mode is rewritten only when at least one of the parent's shared bits is missing; the
    // folder's other permission bits are kept.
    if ((folder.st_mode & bits) != bits)
        ::chmod(name.constData(), (folder.st_mode & 07777) | bits);
}

bool writeAll(int fd, const char *data, ssize_t size)
{
    // write may take fewer bytes than asked, so the pointer advances by what was written. EINTR
    // retries, and any other error returns false with errno left for the caller.
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

#endif

}  // namespace

FileFailure fileFailureOf(int systemError)
{
    switch (systemError) {
    case 0:
        return FileFailure::None;
#ifdef Q_OS_UNIX
    case EACCES:
    case EPERM:
    case EROFS:
        return FileFailure::NoPermission;
    case ENOSPC:
    case EDQUOT:
        return FileFailure::DiskFull;
    case EFBIG:
        return FileFailure::TooLarge;
    case ENAMETOOLONG:
    case EINVAL:
    case EILSEQ:
        return FileFailure::NameNotAllowed;
    case ENOTDIR:
        return FileFailure::NotAFolder;
    case EEXIST:
        return FileFailure::Exists;
#endif
    default:
        return FileFailure::Other;
    }
}

QString FileResult::reason(const QString &folder, const QString &source) const
{
    // Only NoPermission and NotAFolder name the folder, and only SourceUnreadable names the
    // source. Other ends in the generic message with the system's own text.
    switch (failure) {
    case FileFailure::None:
        return QString();
    case FileFailure::NoPermission:
        return QStringLiteral("Nemáte oprávnenie zapisovať do priečinka %1.").arg(folder);
    case FileFailure::DiskFull:
        return QStringLiteral("Na disku nie je dosť miesta.");
    case FileFailure::TooLarge:
        return QStringLiteral("Súbor je pre cieľový disk príliš veľký.");
    case FileFailure::NameNotAllowed:
        return QStringLiteral("Názov súboru nie je v tomto priečinku povolený (je príliš dlhý alebo obsahuje "
                              "nepovolené znaky).");
    case FileFailure::NotAFolder:
        return QStringLiteral("Priečinok %1 nemožno vytvoriť: na jeho mieste je súbor.").arg(folder);
    case FileFailure::Exists:
        return QStringLiteral("Súbor s rovnakým názvom už v priečinku je.");
    case FileFailure::SourceUnreadable:
        return QStringLiteral("Súbor %1 nemožno prečítať: %2").arg(source, systemMessage(systemError));
    case FileFailure::Other:
        break;
    }
    return QStringLiteral("Chyba systému: %1").arg(systemMessage(systemError));
}

#ifdef Q_OS_UNIX

FileResult makeSharedFolder(const QString &path)
{
    // The path is made absolute and cleaned, so the upward walk ends at the root, where path()
    // returns the path itself.
    const QString folder = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QStringList missing;
    QString existing = folder;
    // missing collects the nonexistent levels topmost first. For example, for /a/b/c with only /a
    // existing, it becomes /a/b, /a/b/c.
    while (!QFileInfo::exists(existing)) {
        missing.prepend(existing);
        const QString parent = QFileInfo(existing).path();
        if (parent == existing)
            break;
        existing = parent;
    }
    // The nearest existing ancestor must be a folder; a file there gives NotAFolder with ENOTDIR.
    if (!QFileInfo(existing).isDir())
        return failed(FileFailure::NotAFolder, ENOTDIR);
    // An existing folder is not made again; it only gets any shared bits it lacks.
    if (missing.isEmpty()) {
        addMissingSharedBits(folder);
        return FileResult{};
    }
    // Parents are made before children. The first failure is returned, and the levels already made
    // stay.
    for (const QString &each : missing) {
        const FileResult made = makeOneFolder(each);
        if (!made.ok())
            return made;
    }
    return FileResult{};
}

FileResult copyToNewFile(const QString &source, const QString &target)
{
    const int in = ::open(native(source).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return failed(FileFailure::SourceUnreadable, errno);
    const QByteArray targetName = native(target);
    // O_EXCL makes the open fail with EEXIST when the target exists, so no file is overwritten.
    // The mode 0666 is narrowed by the umask.
    const int out = ::open(targetName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (out < 0) {
        const int error = errno;
        ::close(in);
        return failedWith(error);
    }
    int error = 0;
    bool readFailed = false;
    // The group of a shared folder may read and change what one clerk put there.
    struct stat folder {}, copy {};
    // If stat, fstat or fchmod fails, the copy simply keeps the umask's mode.
    if (::stat(native(QFileInfo(target).path()).constData(), &folder) == 0 && (folder.st_mode & S_IWGRP) &&
        ::fstat(out, &copy) == 0)
        ::fchmod(out, (copy.st_mode & 07777) | S_IRGRP | S_IWGRP);
    QByteArray buffer(qsizetype(1) << 20, Qt::Uninitialized);
    for (;;) {
        // A read of 0 bytes is the end of the file. EINTR retries, and any other error marks the
        // failure as the source's.
        const ssize_t n = ::read(in, buffer.data(), size_t(buffer.size()));
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            readFailed = true;
            break;
        }
        if (!writeAll(out, buffer.constData(), n)) {
            error = errno;
            break;
        }
    }
    ::close(in);
    // A full disk may show only when the file is closed (network disks).
    if (::close(out) != 0 && !error)
        error = errno;
    // On any error the partial target is unlinked.
    if (!error)
        return FileResult{};
    ::unlink(targetName.constData());
    // Read errors become SourceUnreadable. Write and close errors go through fileFailureOf, so
    // ENOSPC, for example, becomes DiskFull.
    return readFailed ? failed(FileFailure::SourceUnreadable, error) : failedWith(error);
}

#else

// Other systems share folders through their own access lists; only the reason is told here.
FileResult makeSharedFolder(const QString &path)
{
    const QFileInfo info(path);
    if (info.isDir())
        return FileResult{};
    if (info.exists())
        return failed(FileFailure::NotAFolder);
    // mkpath gives no reason for a failure, so it is reported as NoPermission.
    return QDir().mkpath(path) ? FileResult{} : failed(FileFailure::NoPermission);
}

FileResult copyToNewFile(const QString &source, const QString &target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return failed(FileFailure::SourceUnreadable);
    QFile out(target);
    // The failure kind is chosen from whether the target exists and from Qt's error code.
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return failed(out.exists() ? FileFailure::Exists
                                   : out.error() == QFileDevice::PermissionsError ? FileFailure::NoPermission
                                                                                  : FileFailure::NameNotAllowed);
    QByteArray buffer(qsizetype(1) << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 n = in.read(buffer.data(), buffer.size());
        // A read of 0 bytes ends the copy only when atEnd confirms it; otherwise, like a negative
        // result, it is a source read failure.
        if (n == 0 && in.atEnd())
            break;
        if (n <= 0 || out.write(buffer.constData(), n) != n) {
            const FileFailure failure = n <= 0 ? FileFailure::SourceUnreadable
                                        : out.error() == QFileDevice::ResourceError ? FileFailure::DiskFull
                                                                                    : FileFailure::Other;
            out.remove();
            return failed(failure);
        }
    }
    // A failed flush is reported as DiskFull, and the partial file is removed.
    if (!out.flush()) {
        out.remove();
        return failed(FileFailure::DiskFull);
    }
    return FileResult{};
}

#endif

}  // namespace platform
