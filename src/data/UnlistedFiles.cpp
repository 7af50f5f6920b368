/*
 * Finds files in the attachments folder that no KolvarPrilohy row names. ListedNames reads every
 * row's file name once into a set of keys, then the folder is walked and each file's relative path
 * is looked up under the same key rule, so both sides compare alike.
 */
#include "data/UnlistedFiles.h"

#include "db/Connection.h"
#include "db/RowStore.h"
#include "util/FilePaths.h"

#include <QDir>
#include <QDirIterator>
#include <QSet>
#include <algorithm>

namespace audit {

namespace {

// stillWanted is asked on every 500th file, e.g. after files 500, 1000 and so on.
constexpr int pulseStep = 500;

// Names compare as the file system compares them.
QString fileKey(const QString &relativePath)
{
#ifdef Q_OS_WIN
    // Separators made '/' and case folded, so names differing only in case count as the same file
    // here.
    return QDir::fromNativeSeparators(relativePath).toCaseFolded();
#else
    return QDir::fromNativeSeparators(relativePath);
#endif
}

// Collects the files the attachment rows name, as paths below the folder.
class ListedNames final : public db::ResultSink {
public:
    void columns(const std::vector<db::ColumnInfo> &) override {}
    db::RowBuilder &rowBuilder() override { return m_builder; }
    void rowDone() override
    {
        const std::string &bytes = m_builder.bytes();
        // Each row's bytes are wrapped without copying; the query selects one column, read as cell
        // 0.
        const db::PackedRow row{reinterpret_cast<const std::uint8_t *>(bytes.data()), std::uint32_t(bytes.size())};
        const QString path = util::attachmentPath(db::cellValue(row, 0, db::FieldKind::String).toString());
        // Rows whose name yields no path list no file.
        if (!path.isEmpty())
            names.insert(fileKey(path));
    }

    QSet<QString> names;

private:
    db::RowBuilder m_builder;
};

}  // namespace

std::vector<UnlistedFile> unlistedFiles(db::Connection &connection, const QString &folder,
                                        const std::function<bool()> &stillWanted)
{
    std::vector<UnlistedFile> found;
    const QDir root(folder);
    // An empty or missing folder has no files to report.
    if (folder.isEmpty() || !root.exists())
        return found;
    ListedNames listed;
    connection.select(QStringLiteral("SELECT subor FROM KolvarPrilohy"), {}, listed);

    QDirIterator it(root.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    int seen = 0;
    while (it.hasNext()) {
        it.next();
        // Asked only when given; stopping keeps and sorts what was found so far.
        if (stillWanted && ++seen % pulseStep == 0 && !stillWanted())
            break;
        const QString relative = root.relativeFilePath(it.filePath());
        if (!listed.names.contains(fileKey(relative)))
            found.push_back({QDir::fromNativeSeparators(relative), it.fileInfo().size()});
    }
    // Sorted by path for a stable listing.
    std::sort(found.begin(), found.end(), [](const UnlistedFile &a, const UnlistedFile &b) { return a.path < b.path; });
    return found;
}

}  // namespace audit
