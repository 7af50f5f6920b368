// The file list: unique copies into the attachments folder, open/save/delete/rename of the
// selected file, the popup menu, keys, drops and names that must stay inside the folder.
#include "TestMain.h"
#include "TestFiles.h"
#include "WidgetHelpers.h"
#include "controls/xCtrls2.h"
#include "util/Errors.h"
#include "widgets/ScriptedDialogService.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <functional>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#ifdef Q_OS_LINUX
#include <sys/fsuid.h>
#endif

using widgets::MsgButtons;
using widgets::MsgIcon;
using Kind = widgets::ScriptedDialogService::CallKind;

using testing::captions;
using testing::editCaption;

namespace {

// Collects each item's StoredName in list order. After AddFile into a folder these include the
// SubDir prefix.
QStringList storedNames(const TFileListView &view)
{
    QStringList names;
    for (int i = 0; i < view.count(); ++i)
        names << TFileListView::FileItem(view.item(i))->StoredName;
    return names;
}

// Lists each action as "objectName=text", with a separator written as "-", so the menu's order and
// captions compare as one list.
QStringList menuEntries(const QMenu *menu)
{
    QStringList entries;
    for (const QAction *a : menu->actions())
        entries << a->objectName() + QLatin1Char('=') + (a->isSeparator() ? QStringLiteral("-") : a->text());
    return entries;
}

// A file manager proposes a move when the user just drags within one disk.
template <class Event>
struct ProposingMove : Event {
    ProposingMove(const QPoint &pos, const QMimeData *data)
        : Event(pos, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier)
    {
        this->m_defaultAction = Qt::MoveAction;
    }
};

// Sends a drag-enter and then a drop of the given files to the centre of the viewport. The events
// are delivered synchronously, so the stack-allocated events and mime data outlive their handling.
// enterAccepted is set only if the enter event was accepted and switched to CopyAction. The drop's
// final action is returned.
Qt::DropAction dropFiles(QListWidget &view, const QStringList &files, bool *enterAccepted = nullptr)
{
    QMimeData data;
    QList<QUrl> urls;
    for (const QString &f : files)
        urls << QUrl::fromLocalFile(f);
    data.setUrls(urls);
    const QPoint pos = view.viewport()->rect().center();
    ProposingMove<QDragEnterEvent> enter(pos, &data);
    QCoreApplication::sendEvent(view.viewport(), &enter);
    if (enterAccepted)
        *enterAccepted = enter.isAccepted() && enter.dropAction() == Qt::CopyAction;
    ProposingMove<QDropEvent> drop(pos, &data);
    QCoreApplication::sendEvent(view.viewport(), &drop);
    return drop.dropAction();
}

// A list with an attachments folder and files to attach, all in a temporary folder.
struct Fixture {
    // The dialog service is installed in the initialiser list before the view exists, because
    // members are built in declaration order. shellOpen is replaced so that opening a file records
    // its path and returns true instead of launching a program.
    Fixture()
        : scope(&dialogs)
    {
        view.shellOpen = [this](const QString &path) {
            opened << path;
            return true;
        };
        view.resize(400, 300);
        view.show();
    }

    // The attachments root with a trailing '/', ready for joining SubDir and file names.
    QString root() const { return dir.filePath(QStringLiteral("Prilohy")) + QLatin1Char('/'); }
    QString source(const QString &relative, const QByteArray &bytes = "obsah")
    {
        // Source files live under "zdroj/" in the temporary folder, away from the attachments
        // root.
        const QString path = dir.filePath(QStringLiteral("zdroj/") + relative);
        writeFile(path, bytes);
        return path;
    }
    void useFolder(const QString &subDir = QStringLiteral("2024"))
    {
        // Sets the attachments root to "Prilohy" in the temporary folder and the sub-folder to the
        // given year, "2024" by default.
        view.setRootDir(dir.filePath(QStringLiteral("Prilohy")));
        view.setSubDir(subDir);
    }

    // dir is declared first, so it is destroyed last, after the view that works on its files.
    QTemporaryDir dir;
    widgets::ScriptedDialogService dialogs;
    widgets::DialogServiceScope scope;
    TFileListView view;
    QStringList opened;
};

}  // namespace

class TestFileListView : public QObject {
    Q_OBJECT

private slots:
    void folderSettersAddSeparatorAndCreateRoot();
    void uniqueNamesNeverOverwrite_data();
    void uniqueNamesNeverOverwrite();
    void addFileWithoutCopy_data();
    void addFileWithoutCopy();
    void failedCopySaysWhyAndAddsNothing_data();
    void failedCopySaysWhyAndAddsNothing();
    void foldersAndCopiesAreSharedLikeTheirParent_data();
    void foldersAndCopiesAreSharedLikeTheirParent();
    void withoutRootDirFilesStayWhereTheyAre();
    void storedNamesStayInsideTheFolder_data();
    void storedNamesStayInsideTheFolder();
    void nothingSelectedDoesNothing_data();
    void nothingSelectedDoesNothing();
    void openOnlyExistingFiles();
    void saveCopies_data();
    void saveCopies();
    void deleteFailureIsReportedAndItemGoes();
    void renameInPlace_data();
    void renameInPlace();
    void editRefusedByTheHost();
    void openDialogAddsInOrderAndRemembersFolder();
    void popupMenuOrder();
    void hostMenuReplacesBuiltIn();
    void readOnlyBlocksKeysAndMenu_data();
    void readOnlyBlocksKeysAndMenu();
    void droppedFilesAddedInOrderAsCopies_data();
    void droppedFilesAddedInOrderAsCopies();
    void doubleClickOpensUnlessHostHandlesIt();
};

// setRootDir appends a separator and creates the folder together with the missing folders above
// it.
void TestFileListView::folderSettersAddSeparatorAndCreateRoot()
{
    Fixture f;
    const QString root = f.dir.filePath(QStringLiteral("a/b/Prilohy"));
    f.view.setRootDir(root);
    QCOMPARE(f.view.RootDir(), root + QDir::separator());
    QVERIFY(QFileInfo(root).isDir());
    f.view.setSubDir(QStringLiteral("2024"));
    QCOMPARE(f.view.SubDir(), QStringLiteral("2024") + QDir::separator());
    // A sub-folder that already ends in '/' is kept as it is; no second separator is added.
    f.view.setSubDir(QStringLiteral("2024/"));
    QCOMPARE(f.view.SubDir(), QStringLiteral("2024/"));
    // Empty means "no folder": it must not turn into the file system's root.
    f.view.setRootDir(QString());
    QCOMPARE(f.view.RootDir(), QString());
}

// Copies never overwrite. A taken name gets the first free number before its extension. In the
// third row a1.pdf is taken first, so the second file keeps a.pdf and the third skips 1 and
// becomes a2.pdf.
void TestFileListView::uniqueNamesNeverOverwrite_data()
{
    QTest::addColumn<QStringList>("sources");  // relative to the source folder; each a different file
    QTest::addColumn<QStringList>("stored");   // after SubDir

    QTest::newRow("same pdf three times") << QStringList{"1/a.pdf", "2/a.pdf", "3/a.pdf"}
                                          << QStringList{"a.pdf", "a1.pdf", "a2.pdf"};
    QTest::newRow("no extension") << QStringList{"1/notes", "2/notes"} << QStringList{"notes", "notes1"};
    QTest::newRow("numbered name already taken") << QStringList{"1/a1.pdf", "2/a.pdf", "3/a.pdf"}
                                                 << QStringList{"a1.pdf", "a.pdf", "a2.pdf"};
}

void TestFileListView::uniqueNamesNeverOverwrite()
{
    QFETCH(QStringList, sources);
    QFETCH(QStringList, stored);
    Fixture f;
    f.useFolder();
    const QString sub = f.view.SubDir();
    // Each source file holds its own relative path, so every copy can be traced back to the file
    // it came from.
    for (const QString &s : sources)
        QVERIFY(f.view.AddFile(f.source(s, s.toUtf8())));

    QStringList expected;
    for (const QString &name : stored)
        expected << sub + name;
    QCOMPARE(storedNames(f.view), expected);
    QCOMPARE(captions(f.view), stored);
    for (int i = 0; i < sources.size(); ++i) {
        QCOMPARE(readFile(f.root() + sub + stored[i]), sources[i].toUtf8());
        // LocalPath keeps the original location of the file that was copied.
        QCOMPARE(TFileListView::FileItem(f.view.item(i))->LocalPath, f.dir.filePath("zdroj/" + sources[i]));
    }
    // The file added last is the one left selected.
    QCOMPARE(f.view.Selected(), f.view.item(f.view.count() - 1));
    QVERIFY(f.dialogs.calls().isEmpty());
}

// "@" is replaced with the temporary folder. A bare name is taken as a file already in the
// attachments folder. A missing file, a folder and ".." are refused.
void TestFileListView::addFileWithoutCopy_data()
{
    QTest::addColumn<QString>("fileName");  // "@" stands for the temporary folder
    QTest::addColumn<bool>("added");
    QTest::addColumn<QString>("caption");

    QTest::newRow("bare name taken as in place") << "zmluva.pdf" << true << "zmluva.pdf";
    QTest::newRow("missing file") << "@/zdroj/chyba.pdf" << false << "";
    QTest::newRow("folder") << "@/zdroj" << false << "";
    QTest::newRow("parent folder name") << ".." << false << "";
}

void TestFileListView::addFileWithoutCopy()
{
    QFETCH(QString, fileName);
    QFETCH(bool, added);
    QFETCH(QString, caption);
    Fixture f;
    f.useFolder();
    f.source(QStringLiteral("ine.txt"));
    fileName.replace(QLatin1Char('@'), f.dir.path());

    QCOMPARE(f.view.AddFile(fileName), added);
    QCOMPARE(f.view.count(), added ? 1 : 0);
    if (added) {
        QCOMPARE(f.view.item(0)->text(), caption);
        QCOMPARE(storedNames(f.view), QStringList{f.view.SubDir() + caption});
    }
    // None of these rows copies anything, so the year folder is never created.
    QVERIFY(!QFileInfo::exists(f.root() + f.view.SubDir()));
    QVERIFY(f.dialogs.calls().isEmpty());
}

// Each cause of failure must produce its own reason line in the message shown to the user.
void TestFileListView::failedCopySaysWhyAndAddsNothing_data()
{
    QTest::addColumn<QString>("cause");
    QTest::addColumn<QString>("reason");  // @ stands for the year folder

    QTest::newRow("a file where the year folder goes") << "blocked"
                                                        << "Priečinok @ nemožno vytvoriť: na jeho mieste je súbor.";
    QTest::newRow("no right to write") << "read-only" << "Nemáte oprávnenie zapisovať do priečinka @.";
    // A name of 255 bytes is taken: its numbered twin is one byte too long for the disk.
    QTest::newRow("numbered name too long")
        << "long name" << "Názov súboru nie je v tomto priečinku povolený (je príliš dlhý alebo obsahuje nepovolené znaky).";
    QTest::newRow("file bigger than the limit") << "size limit" << "Súbor je pre cieľový disk príliš veľký.";
}

void TestFileListView::failedCopySaysWhyAndAddsNothing()
{
    QFETCH(QString, cause);
    QFETCH(QString, reason);
    Fixture f;
    f.useFolder();
    const QString year = f.root() + QStringLiteral("2024");
    QString name = QStringLiteral("zmluva.pdf");
    QByteArray bytes = "obsah";
    std::function<void()> during = [] {};
    // A file named like the year folder stands where that folder would be created.
    if (cause == QLatin1String("blocked")) {
        writeFile(year, "prekáža");
    } else if (cause == QLatin1String("read-only")) {
        QVERIFY(QDir().mkpath(year));
#ifdef Q_OS_LINUX
        // Root writes anywhere; as another user it meets the folder's rights like a clerk does.
        if (::geteuid() == 0) {
            // The whole chain is made readable and traversable, but writable only by the owner.
            // Another user can then reach the year folder but cannot write in it.
            for (const QString &folder : {f.dir.path(), f.root(), year})
                QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                          QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                                          QFile::ExeOther));
            // The switch to another file-system user happens inside during, just before AddFile,
            // so that setting up the source file is not affected by it.
            during = [] { ::setfsuid(65534); };
        } else
#endif
            QVERIFY(QFile::setPermissions(year, QFile::ReadOwner | QFile::ExeOwner));
    } else if (cause == QLatin1String("long name")) {
        // 251 letters plus ".pdf" is 255 characters, so the numbered twin ending in "1.pdf" is
        // 256.
        name = QString(251, QLatin1Char('z')) + QStringLiteral(".pdf");
        writeFile(year + QLatin1Char('/') + name, "prvá");
    } else {
#ifdef Q_OS_UNIX
        // 300000 bytes is more than the 100000-byte file-size limit set below. SIGXFSZ is ignored
        // so that the oversized write fails with an error instead of killing the process.
        bytes = QByteArray(300000, 'x');
        during = [] {
            ::signal(SIGXFSZ, SIG_IGN);
            rlimit limit{};
            ::getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = 100000;
            ::setrlimit(RLIMIT_FSIZE, &limit);
        };
#else
        QSKIP("file size limits are a Unix matter");
#endif
    }
    // The source is written before during runs, so neither the user switch nor the size limit
    // affects it.
    const QString src = f.source(name, bytes);
    // The source is readable by everyone, so the other user can read it during the copy.
    QVERIFY(QFile::setPermissions(src, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
    // Snapshot of the year folder, used afterwards to show the failed copy left no partial file.
    const QStringList before = QDir(year).entryList(QDir::Files);

    during();
    const bool added = f.view.AddFile(src);
#ifdef Q_OS_LINUX
    ::setfsuid(::geteuid());
#endif
#ifdef Q_OS_UNIX
    // The soft size limit is raised back to the hard limit and the year folder made writable
    // again. This undoes each cause before the checks, so a failing check cannot leave the limit
    // or the folder's rights in place.
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_FSIZE, &limit);
#endif
    QFile::setPermissions(year, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QVERIFY(!added);
    QCOMPARE(f.view.count(), 0);
    // Nothing of the copy stays behind.
    QCOMPARE(QDir(year).entryList(QDir::Files), before);
    const auto calls = f.dialogs.calls(Kind::Message);
    QCOMPARE(calls.size(), 1);
    // The named target is the file the copy was aimed at: the numbered twin in the long-name case,
    // because the plain name is already taken.
    const QString target = f.view.RootDir() + f.view.SubDir() + (cause == QLatin1String("long name")
                                                                     ? name.chopped(4) + QStringLiteral("1.pdf")
                                                                     : name);
    // The message names the source, the target and the reason, with "@" replaced by the year
    // folder in native separators.
    QCOMPARE(calls[0].text, QStringLiteral("Súbor %1 sa nepodarilo prekopírovať do %2 !\n%3")
                                .arg(src, target, QString(reason).replace(QLatin1Char('@'), QDir::toNativeSeparators(year))));
    QCOMPARE(calls[0].icon, MsgIcon::Information);
    QCOMPARE(calls[0].buttons, MsgButtons::Ok);
}

// Group bits follow the parent folder, while other users' bits follow the umask. With parent
// 02775, umask 022 keeps the group's write bit and set-group-ID on the new folders, giving 02775
// and files 0664. Umask 077 gives 02770 and 0660. A private parent gives 0755 and 0644.
void TestFileListView::foldersAndCopiesAreSharedLikeTheirParent_data()
{
    QTest::addColumn<int>("parentMode");
    QTest::addColumn<int>("umask");
    QTest::addColumn<bool>("yearFolderThere");  // made before, by this user, without the group's bits
    QTest::addColumn<int>("folderMode");         // of the attachments folder and the year folder made
    QTest::addColumn<int>("fileMode");

    QTest::newRow("shared, usual umask") << 02775 << 022 << false << 02775 << 0664;
    QTest::newRow("shared, private umask") << 02775 << 077 << false << 02770 << 0660;
    QTest::newRow("group-writable without set-group-ID") << 0775 << 022 << false << 0775 << 0664;
    QTest::newRow("private parent") << 0755 << 022 << false << 0755 << 0644;
    QTest::newRow("year folder made before the bits were kept") << 02775 << 022 << true << 02775 << 0664;
}

void TestFileListView::foldersAndCopiesAreSharedLikeTheirParent()
{
#ifndef Q_OS_UNIX
    QSKIP("group bits are a Unix matter");
#else
    QFETCH(int, parentMode);
    QFETCH(int, umask);
    QFETCH(bool, yearFolderThere);
    QFETCH(int, folderMode);
    QFETCH(int, fileMode);
    Fixture f;
    const QString parent = f.dir.filePath(QStringLiteral("kolvar"));
    QVERIFY(QDir().mkdir(parent));
    QVERIFY(::chmod(QFile::encodeName(parent).constData(), mode_t(parentMode)) == 0);
    // The umask is set only for AddFile and restored at once, before any check can return early.
    const mode_t before = ::umask(mode_t(umask));
    // Returns the permission bits in octal, set-group-ID included, or "missing" when stat fails.
    const auto modeOf = [](const QString &path) {
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? QString::number(st.st_mode & 07777, 8)
                                                                       : QStringLiteral("missing");
    };
    // Two levels that do not exist yet: the attachments folder and the year folder below it.
    const QString root = parent + QStringLiteral("/Prilohy");
    if (yearFolderThere) {
        QVERIFY(QDir().mkpath(root + QStringLiteral("/2026")));
        // In the last row the attachments folder is given the expected mode up front. The year
        // folder is left as mkpath made it.
        QVERIFY(::chmod(QFile::encodeName(root).constData(), mode_t(folderMode)) == 0);
    }
    f.view.setRootDir(root);
    f.view.setSubDir(QStringLiteral("2026"));
    const QString src = f.source(QStringLiteral("zmluva.pdf"));
    const bool added = f.view.AddFile(src);
    ::umask(before);

    QVERIFY(added);
    QCOMPARE(modeOf(root), QString::number(folderMode, 8));
    QCOMPARE(modeOf(root + QStringLiteral("/2026")), QString::number(folderMode, 8));
    QCOMPARE(modeOf(root + QStringLiteral("/2026/zmluva.pdf")), QString::number(fileMode, 8));
    QCOMPARE(readFile(root + QStringLiteral("/2026/zmluva.pdf")), QByteArray("obsah"));
    // No half-made folder is left beside them.
    QCOMPARE(QDir(root).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"2026"});
    QCOMPARE(QDir(parent).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"Prilohy"});
    QVERIFY(f.dialogs.calls().isEmpty());
#endif
}

// Without a root folder, AddFile copies nothing. The item points at the source file, and its
// stored name is the bare file name.
void TestFileListView::withoutRootDirFilesStayWhereTheyAre()
{
    Fixture f;
    const QString src = f.source(QStringLiteral("sken.jpg"));
    const QStringList before = QDir(f.dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

    QVERIFY(f.view.AddFile(src));
    QCOMPARE(f.view.ItemFilePath(f.view.item(0)), src);
    QCOMPARE(storedNames(f.view), QStringList{QStringLiteral("sken.jpg")});
    QCOMPARE(QDir(f.dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);

    f.view.OpenFile();
    QCOMPARE(f.opened, QStringList{src});
    // Deleting removes the item but leaves the source file on disk.
    f.view.DelFile();
    QCOMPARE(f.view.count(), 0);
    QVERIFY(QFileInfo::exists(src));
}

// Stored names are resolved below RootDir. Backslashes become separators, and "..", an absolute
// start or "up and back" cannot leave the folder. "2024/../../a.pdf" resolves to "a.pdf", and a
// bare ".." gives no path at all.
void TestFileListView::storedNamesStayInsideTheFolder_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("inside");  // below RootDir; empty: no path at all

    QTest::newRow("year folder") << "2024/a.pdf" << "2024/a.pdf";
    QTest::newRow("written on Windows") << "2024\\a.pdf" << "2024/a.pdf";
    QTest::newRow("parent") << "../a.pdf" << "a.pdf";
    QTest::newRow("parent, Windows") << "..\\..\\a.pdf" << "a.pdf";
    QTest::newRow("up and back") << "2024/../../a.pdf" << "a.pdf";
    QTest::newRow("absolute") << "/etc/a.pdf" << "a.pdf";
    QTest::newRow("only a parent") << ".." << "";
}

void TestFileListView::storedNamesStayInsideTheFolder()
{
    QFETCH(QString, stored);
    QFETCH(QString, inside);
    Fixture f;
    f.useFolder();
    // Where a plain join would lead: the file there must survive a delete.
    const QString victim = f.dir.filePath(QStringLiteral("a.pdf"));
    writeFile(victim, "cudzí");

    // The item is added directly with the crafted stored name, so AddFile's own checks play no
    // part.
    f.view.AddItem(QStringLiteral("a.pdf"), stored, stored);
    const QString path = f.view.ItemFilePath(f.view.item(0));
    QCOMPARE(path, inside.isEmpty() ? QString() : QDir::toNativeSeparators(f.view.RootDir() + inside));

    f.view.DelFile();
    QCOMPARE(f.view.count(), 0);
    QVERIFY(QFileInfo::exists(victim));
}

// The same setup for every operation: one added file, then no selection.
void TestFileListView::nothingSelectedDoesNothing_data()
{
    QTest::addColumn<QString>("operation");
    QTest::newRow("open") << "open";
    QTest::newRow("save") << "save";
    QTest::newRow("delete") << "delete";
    QTest::newRow("rename") << "rename";
}

void TestFileListView::nothingSelectedDoesNothing()
{
    QFETCH(QString, operation);
    Fixture f;
    f.useFolder();
    QVERIFY(f.view.AddFile(f.source(QStringLiteral("a.pdf"))));
    const QString path = f.view.ItemFilePath(f.view.item(0));
    f.view.clearSelection();
    // The caption is changed without a selection. Rename must then leave the stored name and the
    // file alone.
    f.view.item(0)->setText(QStringLiteral("b.pdf"));

    if (operation == "open")
        f.view.OpenFile();
    else if (operation == "save")
        f.view.SaveFile();
    else if (operation == "delete")
        f.view.DelFile();
    else
        QVERIFY(f.view.RenameItemFile());

    QCOMPARE(f.view.count(), 1);
    QVERIFY(QFileInfo::exists(path));
    QVERIFY(f.opened.isEmpty());
    QVERIFY(f.dialogs.calls().isEmpty());
    QCOMPARE(storedNames(f.view), QStringList{f.view.SubDir() + QStringLiteral("a.pdf")});
}

void TestFileListView::openOnlyExistingFiles()
{
    Fixture f;
    f.useFolder();
    QVERIFY(f.view.AddFile(f.source(QStringLiteral("a.pdf"))));
    const QString path = f.view.ItemFilePath(f.view.item(0));
    f.view.OpenFile();
    QCOMPARE(f.opened, QStringList{path});

    // Once the file is gone, OpenFile does nothing and shows no message.
    QFile::remove(path);
    f.view.OpenFile();
    QCOMPARE(f.opened.size(), 1);
    QVERIFY(f.dialogs.calls().isEmpty());
}

// Each row gives the save-dialog answer, the target file that must receive the attachment, whether
// that file exists beforehand and whether the user is told of a failure.
void TestFileListView::saveCopies_data()
{
    QTest::addColumn<QString>("answer");    // file name in the target folder; "@" the attachment itself; empty: cancel
    QTest::addColumn<QString>("written");   // the file that must then hold the attachment
    QTest::addColumn<bool>("preexisting");  // the answer names a file that is already there
    QTest::addColumn<bool>("fails");        // the copy cannot be made and the user is told

    QTest::newRow("new name") << "kopia.pdf" << "kopia.pdf" << false << false;
    // When no extension is typed, the attachment's ".pdf" is added to the name.
    QTest::newRow("no extension typed") << "kopia" << "kopia.pdf" << false << false;
    // The save dialog asked whether to replace it.
    QTest::newRow("existing file replaced") << "stary.pdf" << "stary.pdf" << true << false;
    // Saving onto the attachment itself copies nothing and leaves its content intact.
    QTest::newRow("onto the attachment itself") << "@" << "" << false << false;
    QTest::newRow("folder that is not there") << "chyba/kopia.pdf" << "" << false << true;
    QTest::newRow("cancel") << "" << "" << false << false;
}

void TestFileListView::saveCopies()
{
    QFETCH(QString, answer);
    QFETCH(QString, written);
    QFETCH(bool, preexisting);
    QFETCH(bool, fails);
    Fixture f;
    f.useFolder();
    QVERIFY(f.view.AddFile(f.source(QStringLiteral("a.pdf"), "príloha")));
    const QString attachment = f.view.ItemFilePath(f.view.item(0));
    const QString target = f.dir.filePath(QStringLiteral("ciel/"));
    QDir().mkpath(target);
    if (preexisting)
        writeFile(target + answer, "pôvodný");
    const QString chosen = answer == "@" ? attachment : target + answer;
    // An empty answer from the dialog stands for Cancel.
    f.dialogs.queueSaveFile(answer.isEmpty() ? QString() : chosen);

    f.view.SaveFile();

    const auto calls = f.dialogs.calls(Kind::SaveFile);
    QCOMPARE(calls.size(), 1);
    QCOMPARE(calls[0].title, QStringLiteral("Uložiť prílohu do"));
    // The dialog proposes the item's caption as the file name.
    QCOMPARE(calls[0].value, QStringLiteral("a.pdf"));
    const auto messages = f.dialogs.calls(Kind::Message);
    QCOMPARE(messages.size(), fails ? 1 : 0);
    if (fails)
        QCOMPARE(messages[0].text, QStringLiteral("Súbor %1 sa nepodarilo uložiť do %2 !").arg(attachment, chosen));
    if (!written.isEmpty())
        QCOMPARE(readFile(target + written), QByteArray("príloha"));
    // The target folder holds exactly one file when a copy was written, and none otherwise.
    QCOMPARE(QDir(target).entryList(QDir::Files).size(), written.isEmpty() ? 0 : 1);
    QCOMPARE(readFile(attachment), QByteArray("príloha"));
    // Saving never adds files to the year folder.
    QCOMPARE(QDir(f.root() + f.view.SubDir()).entryList(QDir::Files), QStringList{"a.pdf"});
}

void TestFileListView::deleteFailureIsReportedAndItemGoes()
{
    Fixture f;
    f.useFolder();
    QVERIFY(f.view.AddFile(f.source(QStringLiteral("a.pdf"))));
    QVERIFY(f.view.AddFile(f.source(QStringLiteral("b.pdf"))));
    const QString a = f.view.ItemFilePath(f.view.item(0));
    const QString b = f.view.ItemFilePath(f.view.item(1));
    // A folder in the file's place cannot be removed as a file.
    QFile::remove(b);
    QDir().mkpath(b);

    // The last file added, b, is selected. The failure is reported and its item is removed anyway.
    f.view.DelFile();
    QCOMPARE(captions(f.view), QStringList{QStringLiteral("a.pdf")});
    const auto calls = f.dialogs.calls(Kind::Message);
    QCOMPARE(calls.size(), 1);
    QCOMPARE(calls[0].text, QStringLiteral("Nepodarilo sa zmazať súbor %1 !").arg(b));

    // Deleting a works and shows no further message.
    f.view.setCurrentItem(f.view.item(0));
    f.view.DelFile();
    QCOMPARE(f.view.count(), 0);
    QVERIFY(!QFileInfo::exists(a));
    QCOMPARE(f.dialogs.calls(Kind::Message).size(), 1);
}

void TestFileListView::renameInPlace_data()
{
    QTest::addColumn<bool>("folder");      // RootDir set
    QTest::addColumn<QString>("newName");
    QTest::addColumn<bool>("renamed");     // the new name is kept
    QTest::addColumn<bool>("message");

    QTest::newRow("folder") << true << "zmluva.pdf" << true << false;
    QTest::newRow("folder, name taken") << true << "b.pdf" << false << true;
    QTest::newRow("folder, parent in name") << true << "../zmluva.pdf" << false << true;
    QTest::newRow("folder, sub-folder in name") << true << "x/zmluva.pdf" << false << true;
    QTest::newRow("folder, Windows separator") << true << "x\\zmluva.pdf" << false << true;
    QTest::newRow("folder, parent only") << true << ".." << false << true;
    QTest::newRow("folder, empty") << true << "" << false << true;
    QTest::newRow("no folder") << false << "zmluva.pdf" << true << false;
    QTest::newRow("no folder, parent in name") << false << "../zmluva.pdf" << false << true;
}

// Two attachments, a.pdf and b.pdf. The first caption is edited, and OnEdited receives the caption
// the user typed.
void TestFileListView::renameInPlace()
{
    QFETCH(bool, folder);
    QFETCH(QString, newName);
    QFETCH(bool, renamed);
    QFETCH(bool, message);
    Fixture f;
    if (folder)
        f.useFolder();
    const QString src = f.source(QStringLiteral("a.pdf"), "A");
    QVERIFY(f.view.AddFile(src));
    QVERIFY(f.view.AddFile(f.source(QStringLiteral("b.pdf"), "B")));
    const QString sub = f.view.SubDir();
    const QString oldPath = f.view.ItemFilePath(f.view.item(0));
    QString edited;
    f.view.OnEdited = [&](QListWidgetItem *, QString &caption) { edited = caption; };

    QVERIFY(editCaption(f.view, 0, newName));

    QCOMPARE(edited, newName);
    const QString kept = renamed ? newName : QStringLiteral("a.pdf");
    QCOMPARE(f.view.item(0)->text(), kept);
    // In a folder the stored name follows the kept caption. Without a folder the stored name stays
    // "a.pdf" even when the caption changes.
    QCOMPARE(storedNames(f.view)[0], sub + (folder ? kept : QStringLiteral("a.pdf")));
    QCOMPARE(f.dialogs.calls(Kind::Message).size(), message ? 1 : 0);
    if (folder) {
        QCOMPARE(readFile(f.root() + sub + kept), QByteArray("A"));
        QCOMPARE(readFile(f.root() + sub + QStringLiteral("b.pdf")), QByteArray("B"));
        // The old file is gone only when the rename was accepted, and the folder still holds two
        // files.
        QCOMPARE(QFileInfo::exists(oldPath), !renamed);
        QCOMPARE(QDir(f.root() + sub).entryList(QDir::Files).size(), 2);
    }
    // The source file is never changed by a rename.
    QVERIFY(QFileInfo::exists(src));
}

// An error from the host's edit handler cannot go on into Qt's item view.
void TestFileListView::editRefusedByTheHost()
{
    Fixture f;
    f.useFolder();
    QVERIFY(f.view.AddFile(f.source(QStringLiteral("a.pdf"), "A")));
    const QString path = f.view.ItemFilePath(f.view.item(0));
    // The handler throws instead of accepting the name.
    f.view.OnEdited = [](QListWidgetItem *, QString &) { throw EKolvarError(QStringLiteral("Názov nie je povolený")); };

    QVERIFY(editCaption(f.view, 0, QStringLiteral("zmluva.pdf")));

    // The edit is undone, the line editor is closed and the exception's text is shown as the only
    // message.
    QCOMPARE(f.view.item(0)->text(), QStringLiteral("a.pdf"));
    QCOMPARE(storedNames(f.view), QStringList{f.view.SubDir() + "a.pdf"});
    QCOMPARE(readFile(path), QByteArray("A"));
    QVERIFY(!f.view.viewport()->findChild<QLineEdit *>());
    const auto messages = f.dialogs.calls(Kind::Message);
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages[0].text, QStringLiteral("Názov nie je povolený"));
}

// The dialog allows several files and adds them in the order it returns them, c before a. It
// returns the last file added and an empty string on cancel. Each later dialog starts in the
// folder of the last file added, which a cancel does not change.
void TestFileListView::openDialogAddsInOrderAndRemembersFolder()
{
    Fixture f;
    f.useFolder();
    const QString c = f.source(QStringLiteral("prvy/c.pdf"));
    const QString a = f.source(QStringLiteral("prvy/a.pdf"));
    const QString d = f.source(QStringLiteral("druhy/d.pdf"));
    f.dialogs.queueOpenFiles({c, a});
    f.dialogs.queueOpenFiles({});
    f.dialogs.queueOpenFiles({d});

    QCOMPARE(f.view.AddFilesFromDialog(), a);
    QCOMPARE(f.view.AddFilesFromDialog(), QString());
    QCOMPARE(f.view.AddFilesFromDialog(), d);

    QCOMPARE(captions(f.view), (QStringList{"c.pdf", "a.pdf", "d.pdf"}));
    const auto calls = f.dialogs.calls(Kind::OpenFiles);
    QCOMPARE(calls.size(), 3);
    QCOMPARE(calls[0].title, QStringLiteral("Pridaj súbor ..."));
    QVERIFY(calls[0].multiSelect);
    QCOMPARE(calls[0].value, QString());
    QCOMPARE(calls[1].value, QFileInfo(a).absolutePath());
    QCOMPARE(calls[2].value, QFileInfo(a).absolutePath());
    KOLVAR_VERIFY_SCRIPT(f.dialogs);
}

void TestFileListView::popupMenuOrder()
{
    Fixture f;
    f.view.setObjectName(QStringLiteral("DBvPrilohy"));
    // A "-" caption creates a separator.
    QVERIFY(f.view.AddMenuItem(QStringLiteral("mnuSep0"), QStringLiteral("-")));
    QAction *note = f.view.AddMenuItem(QStringLiteral("mnuPoznamka"), QStringLiteral("Poznámka"));
    QVERIFY(note);

    QMenu *menu = f.view.PopupMenu();
    QVERIFY(menu);
    // The menu is named "popup" plus the view's object name.
    QCOMPARE(menu->objectName(), QStringLiteral("popupDBvPrilohy"));
    // Items from the host appear above the built-in ones. The one added later comes first, so
    // mnuPoznamka precedes mnuSep0.
    QCOMPARE(menuEntries(menu), (QStringList{
                                    "mnuPoznamka=Poznámka",
                                    "mnuSep0=-",
                                    "mnuAddFile=&Pridaj súbor ...",
                                    "mnuOpenFile=&Otvor súbor",
                                    "mnuSaveFile=&Ulož súbor",
                                    "mnuDelFile=&Zmaž súbor",
                                    "mnuSep1=-",
                                    "mnuView1=&Veľké ikony",
                                    "mnuView2=&Malé ikony",
                                }));
}

void TestFileListView::hostMenuReplacesBuiltIn()
{
    Fixture f;
    QMenu own;
    own.addAction(QStringLiteral("Vlastná"));
    // A menu from the host replaces the built-in one. AddMenuItem then returns nullptr, and none
    // of the built-in actions is ever created.
    f.view.setPopupMenu(&own);

    QCOMPARE(f.view.PopupMenu(), &own);
    QCOMPARE(f.view.AddMenuItem(QStringLiteral("mnuPoznamka"), QStringLiteral("Poznámka")), nullptr);
    QCOMPARE(own.actions().size(), 1);
    QVERIFY(!f.view.findChild<QAction *>(QStringLiteral("mnuAddFile")));
}

void TestFileListView::readOnlyBlocksKeysAndMenu_data()
{
    QTest::addColumn<QString>("how");  // "key" or "menu"
    QTest::addColumn<QString>("what");  // "delete" or "add"
    QTest::addColumn<bool>("readOnly");

    // Four combinations, each with and without read-only: eight rows.
    for (const char *how : {"key", "menu"}) {
        for (const char *what : {"delete", "add"}) {
            QTest::addRow("%s %s", how, what) << how << what << false;
            QTest::addRow("%s %s, read-only", how, what) << how << what << true;
        }
    }
}

void TestFileListView::readOnlyBlocksKeysAndMenu()
{
    QFETCH(QString, how);
    QFETCH(QString, what);
    QFETCH(bool, readOnly);
    Fixture f;
    f.useFolder();
    QVERIFY(f.view.AddFile(f.source(QStringLiteral("a.pdf"))));
    const QString added = f.source(QStringLiteral("b.pdf"));
    if (what == "add")
        f.dialogs.queueOpenFiles({added});
    f.view.setReadOnly(readOnly);

    if (how == "key") {
        // Delete removes the selected file and Insert opens the add dialog. The menu path instead
        // triggers the action found by its object name.
        QTest::keyClick(&f.view, what == "delete" ? Qt::Key_Delete : Qt::Key_Insert);
    } else {
        auto *action = f.view.findChild<QAction *>(what == "delete" ? "mnuDelFile" : "mnuAddFile");
        QVERIFY(action);
        action->trigger();
    }

    // Read-only leaves the single item. Otherwise delete leaves none and add leaves two.
    const int expected = readOnly ? 1 : (what == "delete" ? 0 : 2);
    QCOMPARE(f.view.count(), expected);
    // In read-only mode the queued answer stays unused, showing that the add dialog was never
    // opened.
    QCOMPARE(f.dialogs.pendingCount(), readOnly && what == "add" ? 1 : 0);
}

void TestFileListView::droppedFilesAddedInOrderAsCopies_data()
{
    QTest::addColumn<TViewStyle>("style");
    QTest::newRow("large icons") << vsIcon;
    QTest::newRow("small icons") << vsSmallIcon;
}

void TestFileListView::droppedFilesAddedInOrderAsCopies()
{
    QFETCH(TViewStyle, style);
    Fixture f;
    f.useFolder();
    // Through the menu, as the user switches.
    f.view.findChild<QAction *>(style == vsIcon ? "mnuView1" : "mnuView2")->trigger();
    QCOMPARE(f.view.ViewStyle(), style);
    QVERIFY(f.view.viewport()->acceptDrops());
    const QStringList files{f.source(QStringLiteral("z.pdf")), f.source(QStringLiteral("a.jpg")),
                            f.source(QStringLiteral("m.txt"))};

    bool entered = false;
    // The view answers the proposed move with CopyAction, both on enter and on drop.
    QCOMPARE(dropFiles(f.view, files, &entered), Qt::CopyAction);
    QVERIFY(entered);

    // Dropped files are added in drop order. Only the last one is selected, and every source file
    // stays where it was.
    QCOMPARE(captions(f.view), (QStringList{"z.pdf", "a.jpg", "m.txt"}));
    QCOMPARE(f.view.Selected(), f.view.item(2));
    QCOMPARE(f.view.selectedItems().size(), 1);
    for (const QString &file : files)
        QVERIFY(QFileInfo::exists(file));
    for (int i = 0; i < 3; ++i)
        QVERIFY(!f.view.item(i)->icon().isNull());
}

void TestFileListView::doubleClickOpensUnlessHostHandlesIt()
{
    Fixture f;
    f.useFolder();
    QVERIFY(f.view.AddFile(f.source(QStringLiteral("a.pdf"))));
    const QPoint at = f.view.visualItemRect(f.view.item(0)).center();

    // A plain double-click opens the file through shellOpen.
    QTest::mouseDClick(f.view.viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QCOMPARE(f.opened, QStringList{f.view.ItemFilePath(f.view.item(0))});

    int hostClicks = 0;
    // Once the host sets OnDblClick, its handler runs instead of opening the file.
    f.view.OnDblClick = [&] { ++hostClicks; };
    QTest::mouseDClick(f.view.viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QCOMPARE(hostClicks, 1);
    QCOMPARE(f.opened.size(), 1);
}

KOLVAR_TEST_MAIN(TestFileListView)
#include "tst_filelistview.moc"
