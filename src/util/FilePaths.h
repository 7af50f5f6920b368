#pragma once

#include <QString>

#include <memory>

class QTemporaryDir;

// Path rules for names that come from outside (stored attachment names, e-mail parts, dropped
// files). Names are split at the separators of both systems: a name written on one must never
// be taken as a folder path on the other.
namespace util {

bool isPathSeparator(QChar c);
// Index of the last '/' or '\', -1 when there is none.
qsizetype lastPathSeparator(const QString &path);
// The folder with its trailing separator; empty when there is none.
QString folderPart(const QString &path);
// The name after the last separator; empty for "." and "..", which name folders.
QString fileNamePart(const QString &path);
// A name without any folder: not empty, no separator, not "." or "..".
bool isPlainName(const QString &name);
// A stored attachment name (such as 2024\zmluva.pdf) as a path below the attachments folder,
// with this system's separators. Its folders are kept only when each is a plain name; otherwise
// only the file name is left, so nothing leads outside the folder. Empty without a plain file name.
QString attachmentPath(const QString &stored);

// A folder below the temporary folder that only its owner may enter, named after the purpose
// ("kolvar-<purpose>-" and random letters) and removed with what it holds when the object goes.
// Files the program writes for a moment go there, never under a name in the shared temporary
// folder where another user may have put a file or a link first. Raises EKolvarError when it
// cannot be made.
std::unique_ptr<QTemporaryDir> makePrivateTemporaryFolder(const QString &purpose);

}  // namespace util
