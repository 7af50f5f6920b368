#pragma once

#include <QString>
#include <functional>
#include <vector>

namespace db {
class Connection;
}

namespace audit {

// A file in the attachments folder that no attachment row lists: left behind by the purge of
// old records (it deletes rows, not files), by a copy whose record was given up, or put there by
// hand.
struct UnlistedFile {
    QString path;  // below the attachments folder, folders separated by '/'
    qint64 size = 0;
};

// Walks the attachments folder with its subfolders (links to folders are not followed) and
// returns, in path order, the files that no KolvarPrilohy.subor names, matched the way the
// attachment list finds a row's file. The names are read once into a hash, so the work grows
// with the number of files and rows, not with their product. stillWanted, when given, is asked
// every few hundred files; false stops the walk with what was found so far.
std::vector<UnlistedFile> unlistedFiles(db::Connection &connection, const QString &folder,
                                        const std::function<bool()> &stillWanted = {});

}  // namespace audit
