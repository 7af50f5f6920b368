#pragma once

#include <QString>

// Folders and files that several clerks share: the attachments folder and its year folders.
// Every clerk has a umask of their own (022 on a usual desktop); what one of them makes in a
// shared folder must stay writable for the others all the same.
namespace platform {

// Why a file operation failed, in the terms a clerk can act on.
enum class FileFailure {
    None,
    NoPermission,      // no right to write there (or a read-only disk)
    DiskFull,          // no space left, or the user's quota is used up
    TooLarge,          // bigger than the disk or a limit allows
    NameNotAllowed,    // too long, or characters that disk does not take
    NotAFolder,        // a file stands where a folder should be
    Exists,            // the name is taken
    SourceUnreadable,  // the file to copy cannot be read
    Other,
};

struct FileResult {
    FileFailure failure = FileFailure::None;
    int systemError = 0;  // the system's own error code, 0 when none

    bool ok() const { return failure == FileFailure::None; }
    // One Slovak sentence that says why; folder is the folder written to, source the file read.
    // Empty when nothing failed.
    QString reason(const QString &folder, const QString &source = QString()) const;
};

// What a system error code means for a file operation.
FileFailure fileFailureOf(int systemError);

// Makes the folder with every missing parent. A folder made here takes the group write and
// set-group-ID bits of the folder it is made in, whatever the umask, and appears only when it
// has them, so another clerk never finds it half made. An existing folder that belongs to the
// current user and lacks bits its parent has gets them added (a year folder made before).
FileResult makeSharedFolder(const QString &path);

// Copies source to target, which must not exist yet; nothing of a failed copy is left. In a
// group-writable folder the copy is readable and writable for the group as well.
FileResult copyToNewFile(const QString &source, const QString &target);

}  // namespace platform
