// The file list bound to the attachments query: rows and items stay one to one, files go to
// the year folder or into the data column, rows stay pending until the host writes them.
#include "TestMain.h"
#include "TestDatabase.h"

#include "TestFiles.h"
#include "WidgetHelpers.h"
#include "controls/xCtrls2.h"
#include "db/DataSource.h"
#include "db/Query.h"
#include "util/Errors.h"
#include "widgets/ScriptedDialogService.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

using db::Query;
using widgets::MsgButtons;
using widgets::MsgIcon;
using widgets::MsgResult;
using Kind = widgets::ScriptedDialogService::CallKind;

using testing::captions;
using testing::editCaption;

namespace {

// Every seeded row and every row the list adds carries this id_posty, and the query opens on it.
// written() reads the whole table, so it matches this record's rows because no other id is ever
// inserted.
const QString Record = QStringLiteral("A-240001-");

// Makes two protected pieces of state reachable: the data link's ReadOnly flag and the item view's
// editing state.
class View : public TDBFileListView {
public:
    // Sets the link's flag directly, so readOnly() can test a read-only link separately from the
    // list's own setReadOnly.
    void setLinkReadOnly(bool readOnly) { FDataLink.ReadOnly = readOnly; }
    // True while an item editor is open. refusedRenameClosesTheEditor samples it at the moment a
    // message would come up.
    bool editing() const { return state() == EditingState; }
};

// Folder keeps each file under RootDir/SubDir with its relative path in subor and data left null.
// Database puts the bytes in the data column and leaves RootDir empty, which is what folder()
// tests.
enum class Storage { Folder, Database };

// Lets a test look at the list at the moment a message comes up.
class ObservedDialogs : public widgets::ScriptedDialogService {
public:
    // Runs before the scripted answer is returned, so the test sees the view as it is while the
    // box would be open. When empty, only the scripted behaviour runs.
    std::function<void()> onMessage;
    MsgResult messageBox(const QString &title, const QString &text, MsgIcon icon, MsgButtons buttons) override
    {
        if (onMessage)
            onMessage();
        // The answer still comes from the queue, so watching a message never changes how it is
        // answered.
        return ScriptedDialogService::messageBox(title, text, icon, buttons);
    }
};

// The attachments of one record, in a temporary folder that is also the system's temporary
// folder for the test, so extracted copies can be checked and don't leak.
struct Attachments {
    // Members are built in declaration order, so dir exists before temp() is used in this body.
    // dialogs is constructed before scope takes its address.
    explicit Attachments(Storage storage)
        : db(schemaScript()), q(db.connection.get(), QStringLiteral("QKolvarPrilohy")), scope(&dialogs),
          oldTemp(qgetenv("TMPDIR"))
    {
        // The folder is created before TMPDIR points at it, so the first extraction has somewhere
        // to go.
        QDir().mkpath(temp());
        // QDir::tempPath() follows TMPDIR on Unix, so extracted copies land under dir/temp.
        // encodeName gives the bytes the environment expects.
        qputenv("TMPDIR", QFile::encodeName(temp()));
        q.setSQL({QStringLiteral("SELECT *"), QStringLiteral("FROM KolvarPrilohy"), QStringLiteral("WHERE id_posty=:id_posty")});
        q.ParamByName(QStringLiteral("id_posty")).setAsString(Record);
        // New rows get the record's key the moment they are created. That is why a row added by
        // AddFile reappears after Close and Open.
        q.OnNewRecord = [](Query &q) { q.FieldByName(QStringLiteral("id_posty")).setAsString(Record); };
        ds.setDataSet(&q);

        view.CaptionField = QStringLiteral("nazov");
        view.FileNameField = QStringLiteral("subor");
        // Folder storage roots the files at dir/Prilohy in the current year's subfolder. Database
        // storage only names the data column.
        if (storage == Storage::Folder) {
            view.setRootDir(dir.filePath(QStringLiteral("Prilohy")));
            view.setSubDir(TDBFileListView::yearSubDir(QDate::currentDate()));
        } else {
            view.FileField = QStringLiteral("data");
        }
        // Records the path instead of launching a program. Returning true reports the open as
        // done.
        view.shellOpen = [this](const QString &path) {
            opened << path;
            return true;
        };
        view.setDataSource(&ds);
        view.resize(400, 300);
        // Shown so the list loads as soon as the query opens. listFollowsTheDataset expects a
        // hidden list to stay empty.
        view.show();
    }
    // Runs before any member is destroyed, so TMPDIR is restored before dir and its temp folder
    // are removed.
    ~Attachments()
    {
        // qgetenv returns a null array when the variable was unset, so an unset TMPDIR is unset
        // again rather than set to empty.
        if (oldTemp.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", oldTemp);
    }

    bool folder() const { return !view.RootDir().isEmpty(); }
    QString temp() const { return dir.filePath(QStringLiteral("temp")); }
    QString tempFile(const QString &name) const { return temp() + QLatin1Char('/') + name; }
    // A copy the list extracted: inside a private folder of its own below the temporary folder.
    bool isExtractedCopy(const QString &path, const QString &name) const
    {
        // A copy written straight into temp, or anywhere else, fails the prefix test. For example
        // temp/sken.jpg is rejected, while a file named sken.jpg one folder below temp +
        // "/kolvar-prilohy-" passes.
        return path.startsWith(temp() + QStringLiteral("/kolvar-prilohy-")) && QFileInfo(path).fileName() == name;
    }
    // Joined without adding a separator, because SubDir already ends in one. In 2024 that makes
    // stored("a.pdf") = "2024/a.pdf" on Unix.
    QString stored(const QString &name) const { return view.SubDir() + name; }
    QString inFolder(const QString &name) const { return view.RootDir() + stored(name); }
    QString source(const QString &relative, const QByteArray &bytes)
    {
        // The relative part may contain a subfolder, so two sources can share one file name, as in
        // folderStorageUsesTheYearFolder.
        const QString path = dir.filePath(QStringLiteral("zdroj/") + relative);
        writeFile(path, bytes);
        return path;
    }

    // Rows already in the database: in folder storage with their files, else with their bytes.
    void seed(const QStringList &names)
    {
        Query ins(db.connection.get());
        ins.setSQLText(QStringLiteral("INSERT INTO KolvarPrilohy (id_posty, nazov, subor, data) VALUES (:id, :n, :s, :d)"));
        for (const QString &entry : names) {
            // "caption|file" when the shown name differs from the file's.
            const QString caption = entry.section(QLatin1Char('|'), 0, 0);
            const QString name = entry.contains(QLatin1Char('|')) ? entry.section(QLatin1Char('|'), 1) : entry;
            ins.ParamByName(QStringLiteral("id")).setAsString(Record);
            ins.ParamByName(QStringLiteral("n")).setAsString(caption);
            ins.ParamByName(QStringLiteral("s")).setAsString(folder() ? stored(name) : name);
            // In Database storage the stored bytes are the file name's UTF-8. So an extracted copy
            // of a.pdf must read "a.pdf", which the tests rely on when checking contents.
            ins.ParamByName(QStringLiteral("d")).setValue(folder() ? QVariant() : QVariant(name.toUtf8()));
            ins.ExecSQL();
            if (folder())
                writeFile(inFolder(name), name.toUtf8());
        }
        // Commits the seeded rows while keeping the transaction open. A later Rollback in
        // pendingRowsFollowTheRecord therefore cannot take them away.
        db.connection->SQLTransaction().CommitRetaining();
    }

    // "nazov|subor" of the query's rows as the list should show them.
    QStringList rows() const
    {
        QStringList out;
        const int n = q.FindField(QStringLiteral("nazov"))->Index();
        const int s = q.FindField(QStringLiteral("subor"))->Index();
        for (int i = 0; i < q.RecordCount(); ++i)
            out << q.valueAt(i, n).toString() + QLatin1Char('|') + q.valueAt(i, s).toString();
        return out;
    }

    // Uses a separate query on the same connection, so it sees only what was written, in insertion
    // order. Right after AddFile, rows() has the new row and written() does not.
    QStringList written() const
    {
        Query r(db.connection.get());
        r.setSQLText(QStringLiteral("SELECT nazov, subor FROM KolvarPrilohy ORDER BY id"));
        r.Open();
        QStringList out;
        for (r.First(); !r.Eof(); r.Next())
            out << r.Fields(0).AsString() + QLatin1Char('|') + r.Fields(1).AsString();
        return out;
    }

    // The files in the year folder.
    QStringList folderFiles() const
    {
        // Files only, sorted by name, so the result compares directly with the sorted name lists
        // in the tests.
        return QDir(view.RootDir() + view.SubDir()).entryList(QDir::Files, QDir::Name);
    }

    // For rows whose caption equals the file name. In Folder storage "a.pdf" becomes
    // "a.pdf|2024/a.pdf"; in Database storage it becomes "a.pdf|a.pdf".
    QStringList expectedRows(const QStringList &names) const
    {
        QStringList out;
        for (const QString &name : names)
            out << name + QLatin1Char('|') + (folder() ? stored(name) : name);
        return out;
    }

    // Members are destroyed in reverse order. view goes first, before the source, query and
    // database it reads; scope goes before dialogs; dir goes last.
    QTemporaryDir dir;
    TestDatabase db;
    Query q;
    db::DataSource ds;
    ObservedDialogs dialogs;
    widgets::DialogServiceScope scope;
    View view;
    QStringList opened;
    QByteArray oldTemp;
};

// Returns the message of an EDatabaseError thrown by the action, and an empty string when none is
// thrown. Other exception types propagate.
QString errorOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const EDatabaseError &e) {
        return e.message();
    }
    return QString();
}

}  // namespace

// QtTest runs the private slots in declaration order. Each _data slot feeds rows to the slot of
// the same name.
class TestDBFileListView : public QObject {
    Q_OBJECT

private slots:
    void listFollowsTheDataset();
    void databaseStorageRoundTrip();
    void extractedCopiesArePrivateAndPerItem();
    void folderStorageUsesTheYearFolder();
    void extractedCopiesStayInTheTemporaryFolder_data();
    void extractedCopiesStayInTheTemporaryFolder();
    void saveFromTheDatabase();
    void deleteAsksAndRemovesExactlyThatRow_data();
    void deleteAsksAndRemovesExactlyThatRow();
    void renameChangesThatRowOnly_data();
    void renameChangesThatRowOnly();
    void refusedRenameClosesTheEditor_data();
    void refusedRenameClosesTheEditor();
    void nothingSelectedTouchesNoRow_data();
    void nothingSelectedTouchesNoRow();
    void readOnly_data();
    void readOnly();
    void missingColumn_data();
    void missingColumn();
    void pendingRowsFollowTheRecord_data();
    void pendingRowsFollowTheRecord();
    void insertBySomeoneElseIsLeftAlone();
    void refusedRowLeavesNoItem_data();
    void refusedRowLeavesNoItem();
    void sourceGoingAwayDetaches();
};

void TestDBFileListView::listFollowsTheDataset()
{
    Attachments f(Storage::Database);
    f.seed({"a.pdf", "b.pdf", "c.pdf"});
    // Opening while hidden must not fill the list. Showing it loads all three rows, with the last
    // item selected.
    f.view.hide();
    f.q.Open();
    QCOMPARE(f.view.count(), 0);

    f.view.show();
    QCOMPARE(captions(f.view), (QStringList{"a.pdf", "b.pdf", "c.pdf"}));
    QCOMPARE(f.view.Selected(), f.view.item(2));

    // A scroll reloads the list; the dataset stays where it was put.
    f.q.setRecNo(2);
    QCOMPARE(f.q.RecNo(), 2);
    QCOMPARE(f.view.count(), 3);
    QCOMPARE(f.view.Selected(), f.view.item(2));

    f.q.Close();
    QCOMPARE(f.view.count(), 0);
    // The new key has no rows, so reopening leaves the list empty rather than holding a.pdf
    // through c.pdf.
    f.q.ParamByName(QStringLiteral("id_posty")).setAsString(QStringLiteral("B-240001-"));
    f.q.Open();
    QCOMPARE(f.view.count(), 0);
}

void TestDBFileListView::databaseStorageRoundTrip()
{
    Attachments f(Storage::Database);
    f.q.Open();
    const QString src = f.source(QStringLiteral("sken.jpg"), "JPEG bajty");

    // The bytes are read at add time; the removal just after shows the source is not needed again.
    // Until ApplyUpdates the row is only a pending change, so ChangeCount is 1 and written() is
    // empty.
    QVERIFY(f.view.AddFile(src));
    // Scanning and e-mail import delete their temporary file right away.
    QVERIFY(QFile::remove(src));
    QCOMPARE(f.rows(), QStringList{"sken.jpg|sken.jpg"});
    QCOMPARE(f.q.FieldByName(QStringLiteral("data")).AsBytes(), QByteArray("JPEG bajty"));
    QCOMPARE(f.q.ChangeCount(), 1);
    QCOMPARE(f.written(), QStringList());

    f.view.OpenFile();
    QCOMPARE(f.opened.size(), 1);
    const QString copy = f.opened.first();
    QVERIFY2(f.isExtractedCopy(copy, QStringLiteral("sken.jpg")), qPrintable(copy));
    QCOMPARE(readFile(copy), QByteArray("JPEG bajty"));

    // The copy is reused, not written again.
    writeFile(copy, "upravené");
    f.view.OpenFile();
    QCOMPARE(f.opened, (QStringList{copy, copy}));
    QCOMPARE(readFile(copy), QByteArray("upravené"));

    QVERIFY(f.q.ApplyUpdates());
    QCOMPARE(f.written(), QStringList{"sken.jpg|sken.jpg"});
}

void TestDBFileListView::extractedCopiesArePrivateAndPerItem()
{
    Attachments f(Storage::Database);
    // A link planted in the shared temporary folder under a stored name, and two items of one name.
    const QString victim = f.dir.filePath(QStringLiteral("cudzi.txt"));
    writeFile(victim, "POVODNY");
    QDir().mkpath(f.temp());
    // A symlink sits at temp/x.pdf pointing at victim. If the list wrote its copy straight to that
    // name, victim's content would change.
    QVERIFY(QFile::link(victim, f.tempFile(QStringLiteral("x.pdf"))));
    f.seed({"x.pdf", "druhy|x.pdf"});
    f.q.Open();
    // Edit and Post change only the cached second row, so the two x.pdf items carry different
    // bytes: "x.pdf" and "DRUHY".
    f.q.Last();
    f.q.Edit();
    f.q.FieldByName(QStringLiteral("data")).setAsBytes("DRUHY");
    f.q.Post();

    f.view.setCurrentRow(0);
    f.view.OpenFile();
    f.view.setCurrentRow(1);
    f.view.OpenFile();
    f.view.setCurrentRow(0);
    f.view.OpenFile();
    QCOMPARE(f.opened.size(), 3);
    QCOMPARE(readFile(f.opened[0]), QByteArray("x.pdf"));
    QCOMPARE(readFile(f.opened[1]), QByteArray("DRUHY"));
    // Reopening row 0 reuses its first copy, while row 1 of the same name gets its own path.
    QCOMPARE(f.opened[2], f.opened[0]);
    QVERIFY(f.opened[0] != f.opened[1]);
    QCOMPARE(readFile(victim), QByteArray("POVODNY"));

    // An item added in this session opens the stored bytes, not its source as it is now.
    const QString src = f.source(QStringLiteral("doc.txt"), "ULOZENE");
    QVERIFY(f.view.AddFile(src));
    // The source changes after the add. The opened copy must still hold "ULOZENE" and be a path
    // other than the source.
    writeFile(src, "ZMENENE");
    f.view.OpenFile();
    QCOMPARE(readFile(f.opened.last()), QByteArray("ULOZENE"));
    QVERIFY(f.opened.last() != src);
}

void TestDBFileListView::folderStorageUsesTheYearFolder()
{
    QCOMPARE(TDBFileListView::yearSubDir(QDate(2024, 3, 1)), QStringLiteral("2024"));
    Attachments f(Storage::Folder);
    const QString year = TDBFileListView::yearSubDir(QDate::currentDate()) + QDir::separator();
    QCOMPARE(f.view.SubDir(), year);
    f.q.Open();

    QVERIFY(f.view.AddFile(f.source(QStringLiteral("1/zmluva.pdf"), "prvá")));
    // The second zmluva.pdf finds the first in the year folder and becomes zmluva1.pdf, with
    // caption and subor following the new name. The added item becomes current, so OpenFile opens
    // zmluva1.pdf.
    QVERIFY(f.view.AddFile(f.source(QStringLiteral("2/zmluva.pdf"), "druhá")));

    QCOMPARE(f.rows(), (QStringList{"zmluva.pdf|" + year + "zmluva.pdf", "zmluva1.pdf|" + year + "zmluva1.pdf"}));
    QVERIFY(f.q.FieldByName(QStringLiteral("data")).IsNull());
    QCOMPARE(readFile(f.view.RootDir() + year + "zmluva.pdf"), QByteArray("prvá"));
    QCOMPARE(readFile(f.view.RootDir() + year + "zmluva1.pdf"), QByteArray("druhá"));
    QCOMPARE(captions(f.view), (QStringList{"zmluva.pdf", "zmluva1.pdf"}));

    f.view.OpenFile();
    QCOMPARE(f.opened, QStringList{f.view.RootDir() + year + "zmluva1.pdf"});
}

void TestDBFileListView::extractedCopiesStayInTheTemporaryFolder_data()
{
    QTest::addColumn<QString>("stored");  // "@" stands for the test's folder
    QTest::addColumn<QString>("copy");    // name in the temporary folder
    QTest::addColumn<QString>("decoy");   // a file that must not be opened instead; "@" as above

    // Each row stores a name that could resolve outside the temp folder. The copy must be named
    // after its last component only; an empty decoy means no decoy file.
    QTest::newRow("same name in the current folder") << "rovnaky.txt" << "rovnaky.txt" << "@/cwd/rovnaky.txt";
    QTest::newRow("parent folder") << "../zly.txt" << "zly.txt" << "@/zly.txt";
    QTest::newRow("Windows folder") << "sub\\x.txt" << "x.txt" << "";
    QTest::newRow("absolute path of a file") << "@/cudzi.txt" << "cudzi.txt" << "@/cudzi.txt";
}

void TestDBFileListView::extractedCopiesStayInTheTemporaryFolder()
{
    QFETCH(QString, stored);
    QFETCH(QString, copy);
    QFETCH(QString, decoy);
    Attachments f(Storage::Database);
    stored.replace(QLatin1Char('@'), f.dir.path());
    decoy.replace(QLatin1Char('@'), f.dir.path());
    // The decoy holds different bytes, so opening it instead would fail the content check.
    if (!decoy.isEmpty())
        writeFile(decoy, "návnada");
    const QString cwd = f.dir.filePath(QStringLiteral("cwd"));
    QDir().mkpath(cwd);
    const QString previous = QDir::currentPath();
    // The working directory becomes dir/cwd, so "rovnaky.txt" and "../zly.txt" would resolve to
    // the decoys if used as paths.
    QDir::setCurrent(cwd);

    f.seed({"príloha|" + stored});
    f.q.Open();
    f.view.OpenFile();
    // Restored before any check, so a failing comparison cannot leave the process in dir/cwd.
    QDir::setCurrent(previous);

    QCOMPARE(f.opened.size(), 1);
    QVERIFY2(f.isExtractedCopy(f.opened.first(), copy), qPrintable(f.opened.first()));
    // The copy holds the stored name's bytes. For "../zly.txt" the copy is named zly.txt and reads
    // "../zly.txt", while dir/zly.txt still reads "návnada".
    QCOMPARE(readFile(f.opened.first()), stored.toUtf8());
    if (!decoy.isEmpty())
        QCOMPARE(readFile(decoy), QByteArray("návnada"));
}

void TestDBFileListView::saveFromTheDatabase()
{
    Attachments f(Storage::Database);
    f.seed({"a.pdf"});
    f.q.Open();
    const QString target = f.dir.filePath(QStringLiteral("kopia"));
    // The queued path has no extension. The test expects the list to add .pdf from the stored name
    // and to report the full path in an information message.
    f.dialogs.queueSaveFile(target);

    f.view.SaveFile();

    const auto saves = f.dialogs.calls(Kind::SaveFile);
    QCOMPARE(saves.size(), 1);
    QCOMPARE(saves[0].title, QStringLiteral("Uložiť prílohu do"));
    QCOMPARE(saves[0].value, QStringLiteral("a.pdf"));
    QCOMPARE(readFile(target + ".pdf"), QByteArray("a.pdf"));
    const auto messages = f.dialogs.calls(Kind::Message);
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages[0].text, target + ".pdf");
    QCOMPARE(messages[0].icon, MsgIcon::Information);
}

void TestDBFileListView::deleteAsksAndRemovesExactlyThatRow_data()
{
    QTest::addColumn<Storage>("storage");
    QTest::addColumn<QString>("second");  // the second row as seeded
    QTest::addColumn<MsgResult>("answer");

    QTest::newRow("database") << Storage::Database << "b.pdf" << MsgResult::Yes;
    QTest::newRow("folder") << Storage::Folder << "b.pdf" << MsgResult::Yes;
    QTest::newRow("answered no") << Storage::Folder << "b.pdf" << MsgResult::No;
    // "|b.pdf" seeds a row with an empty caption, so the list must delete by row and not by shown
    // name.
    QTest::newRow("row without a name") << Storage::Database << "|b.pdf" << MsgResult::Yes;
}

void TestDBFileListView::deleteAsksAndRemovesExactlyThatRow()
{
    QFETCH(Storage, storage);
    QFETCH(QString, second);
    QFETCH(MsgResult, answer);
    Attachments f(storage);
    f.seed({"a.pdf", second, "c.pdf"});
    f.q.Open();
    const QStringList before = f.rows();
    f.view.setCurrentItem(f.view.item(1));
    // The answer is queued before DelFile because the list asks a Yes/No question first.
    f.dialogs.queueMessage(answer);

    f.view.DelFile();

    const auto calls = f.dialogs.calls(Kind::Message);
    QCOMPARE(calls.size(), 1);
    QCOMPARE(calls[0].title, QString());
    QCOMPARE(calls[0].text, QStringLiteral("Naozaj zmazať prílohu?"));
    QCOMPARE(calls[0].icon, MsgIcon::Question);
    QCOMPARE(calls[0].buttons, MsgButtons::YesNo);
    const bool deleted = answer == MsgResult::Yes;
    QCOMPARE(f.rows(), deleted ? f.expectedRows({"a.pdf", "c.pdf"}) : before);
    const QStringList shown = deleted ? QStringList{"a.pdf", "c.pdf"}
                                      : QStringList{"a.pdf", second.section(QLatin1Char('|'), 0, 0), "c.pdf"};
    QCOMPARE(captions(f.view), shown);
    // The file goes only when the deletion is written.
    if (f.folder())
        QCOMPARE(f.folderFiles(), (QStringList{"a.pdf", "b.pdf", "c.pdf"}));
    // Until this write the folder still holds b.pdf; after it, the file goes only if the row was
    // deleted.
    QVERIFY(f.q.ApplyUpdates());
    QCOMPARE(f.written(), f.rows());
    if (f.folder())
        QCOMPARE(f.folderFiles(), (deleted ? QStringList{"a.pdf", "c.pdf"} : QStringList{"a.pdf", "b.pdf", "c.pdf"}));
}

void TestDBFileListView::renameChangesThatRowOnly_data()
{
    QTest::addColumn<Storage>("storage");
    QTest::addColumn<QString>("newName");
    QTest::addColumn<bool>("renamed");

    QTest::newRow("database") << Storage::Database << "nova.pdf" << true;
    QTest::newRow("folder") << Storage::Folder << "nova.pdf" << true;
    // c.pdf already exists in the folder; "../" and a backslash would place the file outside the
    // year folder. Each of these is refused with one message and no change.
    QTest::newRow("folder, name of another file") << Storage::Folder << "c.pdf" << false;
    QTest::newRow("database, parent folder") << Storage::Database << "../nova.pdf" << false;
    QTest::newRow("folder, Windows folder") << Storage::Folder << "x\\nova.pdf" << false;
}

void TestDBFileListView::renameChangesThatRowOnly()
{
    QFETCH(Storage, storage);
    QFETCH(QString, newName);
    QFETCH(bool, renamed);
    Attachments f(storage);
    f.seed({"a.pdf", "b.pdf", "c.pdf"});
    f.q.Open();

    // Renaming item 1 is expected to change both nazov and subor of that row only. In Folder
    // storage it renames the file on disk while keeping its "b.pdf" bytes and the count of three
    // files.
    QVERIFY(editCaption(f.view, 1, newName));

    const QString kept = renamed ? newName : QStringLiteral("b.pdf");
    QCOMPARE(f.rows(), f.expectedRows({"a.pdf", kept, "c.pdf"}));
    QCOMPARE(captions(f.view), (QStringList{"a.pdf", kept, "c.pdf"}));
    QCOMPARE(f.q.ChangeCount(), renamed ? 1 : 0);
    QCOMPARE(f.dialogs.calls(Kind::Message).size(), renamed ? 0 : 1);
    if (f.folder()) {
        QCOMPARE(readFile(f.inFolder(kept)), QByteArray("b.pdf"));
        QCOMPARE(readFile(f.inFolder("c.pdf")), QByteArray("c.pdf"));
        QCOMPARE(QDir(f.view.RootDir() + f.view.SubDir()).entryList(QDir::Files).size(), 3);
    }
    // The renamed row's file opens under its new name.
    f.view.OpenFile();
    QCOMPARE(f.opened.size(), 1);
    if (f.folder())
        QCOMPARE(f.opened.first(), f.inFolder(kept));
    else
        QVERIFY2(f.isExtractedCopy(f.opened.first(), kept), qPrintable(f.opened.first()));
}

void TestDBFileListView::refusedRenameClosesTheEditor_data()
{
    QTest::addColumn<Storage>("storage");
    QTest::addColumn<bool>("columnMissing");  // else the row's post is refused

    // columnMissing false means BeforePost throws. True means CaptionField names a column the
    // query lacks, which fails with "Neexistujúce pole!" before any post.
    QTest::newRow("database, post refused") << Storage::Database << false;
    QTest::newRow("folder, post refused") << Storage::Folder << false;
    QTest::newRow("folder, column missing") << Storage::Folder << true;
}

// The error cannot go on into Qt's item view: the editor must close on the old name, and the
// user is told once.
void TestDBFileListView::refusedRenameClosesTheEditor()
{
    QFETCH(Storage, storage);
    QFETCH(bool, columnMissing);
    Attachments f(storage);
    f.seed({"a.pdf", "b.pdf"});
    // Held by reference, so the second half of the test can let posts through.
    bool refuse = true;
    f.q.BeforePost = [&refuse](Query &) {
        if (refuse)
            throw EDatabaseError(QStringLiteral("Premenovanie odmietnuté"));
    };
    f.q.Open();
    if (columnMissing)
        f.view.CaptionField = QStringLiteral("meno");
    // A real box takes the focus from an editor still open, and that commits the name again.
    bool editingAtMessage = false;
    f.dialogs.onMessage = [&] { editingAtMessage = f.view.editing(); };

    QVERIFY(editCaption(f.view, 1, QStringLiteral("nova.pdf")));

    // Besides the editing state, no QLineEdit may remain in the viewport. An editor left open
    // could commit the name again when it loses focus.
    QVERIFY(!f.view.viewport()->findChild<QLineEdit *>());
    QVERIFY(!f.view.editing());
    QCOMPARE(captions(f.view), (QStringList{"a.pdf", "b.pdf"}));
    QCOMPARE(f.rows(), f.expectedRows({"a.pdf", "b.pdf"}));
    // The item's stored name keeps its old value; in Folder storage that is "2024/b.pdf" in 2024.
    QCOMPARE(TFileListView::FileItem(f.view.item(1))->StoredName, f.folder() ? f.stored("b.pdf") : "b.pdf");
    // Browse state and no pending change mean the refused edit was cancelled, not left open on the
    // row.
    QCOMPARE(f.q.State(), db::DatasetState::Browse);
    QCOMPARE(f.q.ChangeCount(), 0);
    if (f.folder())
        QCOMPARE(QDir(f.view.RootDir() + f.view.SubDir()).entryList(QDir::Files), (QStringList{"a.pdf", "b.pdf"}));
    const auto messages = f.dialogs.calls(Kind::Message);
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages[0].text, columnMissing ? QStringLiteral("Neexistujúce pole!")
                                             : QStringLiteral("Premenovanie odmietnuté"));
    QVERIFY2(!editingAtMessage, "the error came up over the open editor");

    // The list takes the next edit as usual.
    refuse = false;
    // Resetting the column and the flag shows the same item can be renamed afterwards.
    f.view.CaptionField = QStringLiteral("nazov");
    QVERIFY(editCaption(f.view, 1, QStringLiteral("nova.pdf")));
    QCOMPARE(f.rows(), f.expectedRows({"a.pdf", "nova.pdf"}));
    QCOMPARE(captions(f.view), (QStringList{"a.pdf", "nova.pdf"}));
}

void TestDBFileListView::nothingSelectedTouchesNoRow_data()
{
    QTest::addColumn<QString>("operation");
    QTest::newRow("open") << "open";
    QTest::newRow("save") << "save";
    QTest::newRow("delete") << "delete";
    QTest::newRow("rename") << "rename";
}

void TestDBFileListView::nothingSelectedTouchesNoRow()
{
    QFETCH(QString, operation);
    Attachments f(Storage::Database);
    f.seed({"a.pdf", "b.pdf"});
    f.q.Open();
    // With nothing selected, none of the four operations may ask, open, extract, move the cursor
    // or change a row. RenameItemFile still returns true.
    f.view.clearSelection();
    const QStringList before = f.rows();

    if (operation == "open")
        f.view.OpenFile();
    else if (operation == "save")
        f.view.SaveFile();
    else if (operation == "delete")
        f.view.DelFile();
    else
        QVERIFY(f.view.RenameItemFile());

    QCOMPARE(f.rows(), before);
    QCOMPARE(f.q.ChangeCount(), 0);
    QCOMPARE(f.q.RecNo(), 1);
    QCOMPARE(f.view.count(), 2);
    QVERIFY(f.opened.isEmpty());
    QVERIFY(f.dialogs.calls().isEmpty());
    // No extracted copy was made, so the temp folder stays empty.
    QVERIFY(QDir(f.temp()).isEmpty());
}

void TestDBFileListView::readOnly_data()
{
    QTest::addColumn<bool>("listReadOnly");
    QTest::addColumn<bool>("linkReadOnly");
    QTest::newRow("list") << true << false;
    QTest::newRow("data link") << false << true;
}

void TestDBFileListView::readOnly()
{
    QFETCH(bool, listReadOnly);
    QFETCH(bool, linkReadOnly);
    Attachments f(Storage::Folder);
    f.seed({"a.pdf", "b.pdf"});
    f.q.Open();
    f.view.setReadOnly(listReadOnly);
    // Only one of the two flags is set per row, yet each alone must block adding, deleting and
    // renaming.
    f.view.setLinkReadOnly(linkReadOnly);
    const QStringList before = f.rows();

    QVERIFY(!f.view.AddFile(f.source(QStringLiteral("c.pdf"), "c")));
    f.view.DelFile();
    // Renaming the file without its row would lose the file.
    QTest::ignoreMessage(QtWarningMsg, "edit: editing failed");
    QVERIFY(!editCaption(f.view, 0, QStringLiteral("nova.pdf")));

    QCOMPARE(f.rows(), before);
    QCOMPARE(captions(f.view), (QStringList{"a.pdf", "b.pdf"}));
    QCOMPARE(QDir(f.view.RootDir() + f.view.SubDir()).entryList(QDir::Files), (QStringList{"a.pdf", "b.pdf"}));
    QVERIFY(f.dialogs.calls().isEmpty());
}

void TestDBFileListView::missingColumn_data()
{
    QTest::addColumn<QString>("captionField");
    QTest::addColumn<QString>("fileNameField");
    QTest::addColumn<QString>("fileField");

    QTest::newRow("caption") << "meno" << "subor" << "";
    QTest::newRow("file name") << "nazov" << "" << "";
    // Each row names one column the query lacks. An empty FileNameField counts as missing too.
    QTest::newRow("contents") << "nazov" << "subor" << "obsah";
}

void TestDBFileListView::missingColumn()
{
    QFETCH(QString, captionField);
    QFETCH(QString, fileNameField);
    QFETCH(QString, fileField);
    Attachments f(Storage::Folder);
    f.seed({"a.pdf"});
    f.view.CaptionField = captionField;
    f.view.FileNameField = fileNameField;
    f.view.FileField = fileField;
    const QString missing = QStringLiteral("Neexistujúce pole!");

    // Opening reports the missing column, and the list shows nothing even though the query holds
    // a.pdf.
    QCOMPARE(errorOf([&] { f.q.Open(); }), missing);
    QCOMPARE(f.view.count(), 0);
    const QString src = f.source(QStringLiteral("b.pdf"), "b");
    QCOMPARE(errorOf([&] { f.view.AddFile(src); }), missing);
    QCOMPARE(f.view.count(), 0);
    // The failed add leaves only the seeded row and copies nothing into the year folder.
    QCOMPARE(f.q.RecordCount(), 1);
    QVERIFY(!QFileInfo::exists(f.inFolder("b.pdf")));
}

void TestDBFileListView::pendingRowsFollowTheRecord_data()
{
    QTest::addColumn<QString>("change");  // what the user does in the record dialog
    QTest::addColumn<int>("outcome");     // 0 OK, 1 Cancel, 2 the write is rolled back, then Cancel
    QTest::addColumn<QStringList>("afterOk");

    const QStringList seeded{"a.pdf", "b.pdf"};
    // Six changes times three outcomes make 18 rows, named like "rename, Cancel". In "delete, add
    // one of its name", b.pdf is still on disk while its deletion is pending, so the new file
    // becomes b1.pdf.
    const struct {
        const char *change;
        QStringList afterOk;
    } changes[] = {
        {"delete", {"a.pdf"}},
        {"rename", {"a.pdf", "nova.pdf"}},
        {"add", {"a.pdf", "b.pdf", "zmluva.pdf"}},
        {"rename then delete", {"a.pdf"}},
        {"add, rename, delete it", {"a.pdf", "b.pdf"}},
        {"delete, add one of its name", {"a.pdf", "b1.pdf"}},
    };
    const char *outcomes[] = {"OK", "Cancel", "rolled back"};
    for (const auto &c : changes) {
        for (int outcome = 0; outcome < 3; ++outcome)
            QTest::addRow("%s, %s", c.change, outcomes[outcome]) << QString(c.change) << outcome << c.afterOk;
    }
}

// After OK the folder holds exactly the listed files; after Cancel the record's attachments
// are as they were and every one of them opens.
void TestDBFileListView::pendingRowsFollowTheRecord()
{
    QFETCH(QString, change);
    QFETCH(int, outcome);
    QFETCH(QStringList, afterOk);
    Attachments f(Storage::Folder);
    f.seed({"a.pdf", "b.pdf"});
    f.q.Open();
    // Queues Yes first, because DelFile asks before deleting.
    auto deleteRow = [&](int row) {
        f.view.setCurrentItem(f.view.item(row));
        f.dialogs.queueMessage(MsgResult::Yes);
        f.view.DelFile();
    };

    if (change == "delete") {
        deleteRow(1);
    } else if (change == "rename") {
        QVERIFY(editCaption(f.view, 1, QStringLiteral("nova.pdf")));
    } else if (change == "add") {
        QVERIFY(f.view.AddFile(f.source(QStringLiteral("zmluva.pdf"), "zmluva.pdf")));
    } else if (change == "rename then delete") {
        QVERIFY(editCaption(f.view, 1, QStringLiteral("nova.pdf")));
        deleteRow(1);
    } else if (change == "add, rename, delete it") {
        QVERIFY(f.view.AddFile(f.source(QStringLiteral("zmluva.pdf"), "zmluva.pdf")));
        QVERIFY(editCaption(f.view, 2, QStringLiteral("nova.pdf")));
        deleteRow(2);
    } else {
        deleteRow(1);
        QVERIFY(f.view.AddFile(f.source(QStringLiteral("b.pdf"), "b1.pdf")));
    }
    // No change reaches the database before the outcome is chosen.
    QCOMPARE(f.written(), f.expectedRows({"a.pdf", "b.pdf"}));

    // What the record dialog's OK and Cancel do to the attachments query.
    if (outcome == 0) {
        QVERIFY(f.q.ApplyUpdates());
    } else if (outcome == 2) {
        // Outcome 2 writes the changes, drops the query's record of them, then rolls the
        // transaction back. The committed seed is all that remains.
        QVERIFY(f.q.WriteUpdates());
        f.q.ForgetWrites();
        f.db.connection->SQLTransaction().Rollback();
    }
    // Close empties the list, and reopening reloads it from the database. Any pending change not
    // applied is expected gone.
    f.q.Close();
    QCOMPARE(f.view.count(), 0);
    f.q.Open();

    const QStringList listed = outcome == 0 ? afterOk : QStringList{"a.pdf", "b.pdf"};
    QCOMPARE(f.written(), f.expectedRows(listed));
    QCOMPARE(captions(f.view), listed);
    // After Cancel, added copies are removed, renamed files carry their old names and deleted
    // files are still there. After OK only the listed files remain.
    QCOMPARE(f.folderFiles(), listed);
    for (int i = 0; i < listed.size(); ++i) {
        f.view.setCurrentItem(f.view.item(i));
        f.view.OpenFile();
        QCOMPARE(f.opened.size(), i + 1);
        QCOMPARE(f.opened.last(), f.inFolder(listed[i]));
        // Each file still holds what it was added or seeded with.
        const QString content = listed[i] == "nova.pdf" ? "b.pdf" : listed[i];
        QCOMPARE(readFile(f.opened.last()), content.toUtf8());
    }
}

void TestDBFileListView::insertBySomeoneElseIsLeftAlone()
{
    Attachments f(Storage::Database);
    f.seed({"a.pdf", "b.pdf"});
    f.q.Open();

    // The list reloads while the row is being inserted; the insert must survive that.
    f.q.Append();
    QCOMPARE(f.q.State(), db::DatasetState::Insert);
    f.q.FieldByName(QStringLiteral("nazov")).setAsString(QStringLiteral("c.pdf"));
    f.q.FieldByName(QStringLiteral("subor")).setAsString(QStringLiteral("c.pdf"));
    f.q.Post();

    QCOMPARE(f.q.RecordCount(), 3);
    QCOMPARE(captions(f.view), (QStringList{"a.pdf", "b.pdf", "c.pdf"}));
}

void TestDBFileListView::refusedRowLeavesNoItem_data()
{
    QTest::addColumn<Storage>("storage");
    // A foreign file in the year folder under the added name. It forces the copy to another name,
    // such as zly1.pdf, whose caption still starts with zly and is refused.
    QTest::addColumn<QString>("taken");  // a file already in the year folder under the added name
    QTest::addColumn<bool>("bareName");  // added as a name without folder: nothing is copied

    QTest::newRow("database") << Storage::Database << "" << false;
    QTest::newRow("folder") << Storage::Folder << "" << false;
    QTest::newRow("folder, name taken") << Storage::Folder << "zly.pdf" << false;
    QTest::newRow("folder, bare name of a file there") << Storage::Folder << "zly.pdf" << true;
}

void TestDBFileListView::refusedRowLeavesNoItem()
{
    QFETCH(Storage, storage);
    QFETCH(QString, taken);
    QFETCH(bool, bareName);
    Attachments f(storage);
    f.seed({"a.pdf"});
    if (!taken.isEmpty())
        writeFile(f.inFolder(taken), "cudzí");
    // Any caption starting with "zly" is refused, so an add renamed because of a clash is refused
    // too.
    f.q.BeforePost = [](Query &q) {
        if (q.FieldByName(QStringLiteral("nazov")).AsString().startsWith(QLatin1String("zly")))
            throw EDatabaseError(QStringLiteral("Príloha odmietnutá"));
    };
    f.q.Open();

    const QString src = bareName ? QStringLiteral("zly.pdf") : f.source(QStringLiteral("zly.pdf"), "z");
    // The error comes out of AddFile itself, and no item, pending row or open edit may remain.
    QCOMPARE(errorOf([&] { f.view.AddFile(src); }), QStringLiteral("Príloha odmietnutá"));
    QCOMPARE(captions(f.view), QStringList{"a.pdf"});
    QCOMPARE(f.rows(), f.expectedRows({"a.pdf"}));
    QCOMPARE(f.q.State(), db::DatasetState::Browse);
    if (f.folder()) {
        // Only the copy made for the refused row goes.
        QStringList left{"a.pdf"};
        if (!taken.isEmpty())
            left << taken;
        // Only the refused copy is removed. The foreign zly.pdf stays with its "cudzí" bytes.
        QCOMPARE(QDir(f.view.RootDir() + f.view.SubDir()).entryList(QDir::Files, QDir::Name), left);
        if (!taken.isEmpty())
            QCOMPARE(readFile(f.inFolder(taken)), QByteArray("cudzí"));
    }

    // The list still hears the dataset afterwards.
    QVERIFY(f.view.AddFile(f.source(QStringLiteral("dobry.pdf"), "d")));
    // RecNo 1 is a.pdf. Editing it straight on the query must show up as prva.pdf in the list.
    f.q.setRecNo(1);
    f.q.Edit();
    f.q.FieldByName(QStringLiteral("nazov")).setAsString(QStringLiteral("prva.pdf"));
    f.q.Post();
    QCOMPARE(captions(f.view), (QStringList{"prva.pdf", "dobry.pdf"}));
}

void TestDBFileListView::sourceGoingAwayDetaches()
{
    Attachments f(Storage::Database);
    f.seed({"a.pdf"});
    f.q.Open();
    auto other = std::make_unique<db::DataSource>();
    // A second source on the same query replaces f.ds as the list's source.
    other->setDataSet(&f.q);
    f.view.setDataSource(other.get());
    QCOMPARE(f.view.count(), 1);

    // Destroying the source must clear the list's pointer and empty it. Reopening the query then
    // fills nothing, so the list no longer hears it.
    other.reset();
    QCOMPARE(f.view.DataSource(), nullptr);
    QCOMPARE(f.view.count(), 0);
    f.q.Close();
    f.q.Open();
    QCOMPARE(f.view.count(), 0);
}

// The moc include below is needed because the Q_OBJECT class is declared in this .cpp file.
KOLVAR_TEST_MAIN(TestDBFileListView)
#include "tst_dbfilelistview.moc"
