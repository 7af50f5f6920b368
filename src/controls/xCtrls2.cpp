/*
 * A file list widget for attachments. TFileListView shows items that each carry a TFileItem
 * (caption, stored name, local path) and copies added files into RootDir plus SubDir under a free
 * name. It opens, saves, deletes and renames them from a popup menu, keys, double clicks and
 * drops. TDBFileListView binds the list to a dataset through TDBFileListViewDataLink: rows load
 * into items, and added or renamed items are written to rows. File copies, renames and deletions
 * are logged in m_fileChanges, undone when row changes are given up and deleted once updates are
 * confirmed. FLockCount, held through LockScope, keeps the list from reloading while it moves or
 * writes the dataset itself.
 */
#include "controls/xCtrls2.h"

#include "db/Field.h"
#include "db/Query.h"
#include "platform/SharedFiles.h"
#include "platform/Shell.h"
#include "util/DateUtil.h"
#include "util/ErrorText.h"
#include "util/Errors.h"
#include "util/FilePaths.h"
#include "widgets/DialogService.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QSaveFile>
#include <QShowEvent>
#include <QStyle>
#include <QUrl>
#include <algorithm>

namespace {

// Marks FileListItem, so FileItem can tell these items from plain QListWidgetItems before its
// static_cast.
const int FileItemType = QListWidgetItem::UserType + 1;

class FileListItem : public QListWidgetItem {
public:
    FileListItem() : QListWidgetItem(nullptr, FileItemType) {}
    TFileItem file;
};

using util::fileNamePart;
using util::folderPart;
using util::isPlainName;

// An empty folder stays empty, so an unset RootDir is still recognised as unset by the callers
// that test isEmpty.
QString withTrailingSeparator(const QString &dir)
{
    if (dir.isEmpty() || util::isPathSeparator(dir.back()))
        return dir;
    return dir + QDir::separator();
}

bool isFile(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isFile();
}

// The first free name: zmluva.pdf, zmluva1.pdf, zmluva2.pdf; notes, notes1. nextNumber remembers,
// per folder and name, the number to try first, so that adding many files of one name does not
// try every number taken so far again; a number freed since is not reused.
QString uniqueName(const QString &folder, const QString &name, QHash<QString, int> &nextNumber)
{
    // A name not yet taken is returned as it is and leaves nextNumber untouched.
    if (!QFileInfo::exists(folder + name))
        return name;
    // The number goes before the last dot, so archive.tar.gz becomes archive.tar1.gz; a name
    // without a dot gets it at the end.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString base = dot < 0 ? name : name.left(dot);
    const QString ext = dot < 0 ? QString() : name.mid(dot);
    int &next = nextNumber[folder + name];
    // The folder holds zmluva.pdf and zmluva1.pdf, and next starts at 0, so 1 is tried first.
    // zmluva1.pdf is taken, so next becomes 2. zmluva2.pdf is free, next is left at 3 and
    // zmluva2.pdf is returned. The next call for that name starts at 3.
    for (next = std::max(next, 1);; ++next) {
        const QString candidate = base + QString::number(next) + ext;
        if (!QFileInfo::exists(folder + candidate)) {
            ++next;
            return candidate;
        }
    }
}

bool copyBytes(QIODevice &in, QIODevice &out)
{
    // One 1 MiB buffer is allocated for the whole copy.
    QByteArray buffer(qsizetype(1) << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 n = in.read(buffer.data(), buffer.size());
        // Zero bytes at the end of the input is success. Zero bytes before the end, a read error
        // (-1) or a short write is failure.
        if (n == 0 && in.atEnd())
            return true;
        if (n <= 0 || out.write(buffer.constData(), n) != n)
            return false;
    }
}

bool replaceWithCopy(const QString &source, const QString &target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    // QSaveFile writes to a temporary file and replaces the target only on commit.
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    // After cancelWriting, commit returns false and the target keeps its old contents.
    if (!copyBytes(in, out))
        out.cancelWriting();
    return out.commit();
}

// Only local-file URLs are taken; any other URL in the drop is silently left out.
QStringList droppedFiles(const QMimeData *data)
{
    QStringList files;
    if (!data)
        return files;
    for (const QUrl &url : data->urls()) {
        if (url.isLocalFile())
            files << url.toLocalFile();
    }
    return files;
}

// Dropped files are copied, never moved: a file manager deletes the source of a move.
bool acceptCopy(QDropEvent *event)
{
    // A drag without local files, or one whose source cannot offer a copy, is ignored, so the view
    // shows no drop cursor for it.
    if (droppedFiles(event->mimeData()).isEmpty() || !(event->possibleActions() & Qt::CopyAction)) {
        event->ignore();
        return false;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    return true;
}

// Raises the shared count for the scope's lifetime. The guard in the destructor keeps the count
// from going below zero.
class LockScope {
public:
    explicit LockScope(int &count) : m_count(count) { ++m_count; }
    ~LockScope()
    {
        if (m_count > 0)
            --m_count;
    }
    LockScope(const LockScope &) = delete;
    LockScope &operator=(const LockScope &) = delete;

private:
    int &m_count;
};

}  // namespace

// TFileListView

struct TFileListView::OpenDialogState {
    QString title;
    QString initialDir;
};

// Single selection, because every action works on Selected(). Captions are edited by the edit key
// or a click on a selected item, and that edit renames the file.
TFileListView::TFileListView(QWidget *parent) : QListWidget(parent)
{
    setSelectionMode(SingleSelection);
    setEditTriggers(EditKeyPressed | SelectedClicked);
    setViewStyle(vsIcon);
    buildPopup();
    // While the view's own menu exists, its object name follows the view's as "popup" plus the
    // view's name.
    connect(this, &QObject::objectNameChanged, this, [this](const QString &name) {
        if (m_popup)
            m_popup->setObjectName(QStringLiteral("popup") + name);
    });
}

TFileListView::~TFileListView() = default;

void TFileListView::buildPopup()
{
    // Parented to the view, so Qt deletes the menu with it.
    m_popup = new QMenu(this);
    m_popup->setObjectName(QStringLiteral("popup") + objectName());
    // Each goes to the top, so they are added bottom first.
    AddMenuItem(QStringLiteral("mnuView2"), QStringLiteral("&Malé ikony"), [this] { setViewStyle(vsSmallIcon); });
    AddMenuItem(QStringLiteral("mnuView1"), QStringLiteral("&Veľké ikony"), [this] { setViewStyle(vsIcon); });
    AddMenuItem(QStringLiteral("mnuSep1"), QStringLiteral("-"));
    AddMenuItem(QStringLiteral("mnuDelFile"), QStringLiteral("&Zmaž súbor"), [this] {
        if (!ReadOnly())
            DelFile();
    });
    AddMenuItem(QStringLiteral("mnuSaveFile"), QStringLiteral("&Ulož súbor"), [this] { SaveFile(); });
    AddMenuItem(QStringLiteral("mnuOpenFile"), QStringLiteral("&Otvor súbor"), [this] { OpenFile(); });
    AddMenuItem(QStringLiteral("mnuAddFile"), QStringLiteral("&Pridaj súbor ..."), [this] {
        if (!ReadOnly())
            AddFilesFromDialog();
    });
    // m_popup is the menu the view built and owns; m_popupMenu is the one shown, which
    // setPopupMenu can replace.
    m_popupMenu = m_popup;
}

QMenu *TFileListView::PopupMenu() const
{
    return m_popupMenu;
}

void TFileListView::setPopupMenu(QMenu *menu)
{
    if (menu == m_popupMenu)
        return;
    // Replacing the menu, or setting none, deletes the built one. AddMenuItem then returns
    // nullptr, and with no menu contextMenuEvent falls back to QListWidget.
    if (m_popup && menu != m_popup) {
        delete m_popup;
        m_popup = nullptr;
    }
    m_popupMenu = menu;
}

// Each action is inserted before the current first one, so it lands on top. The caption "-" makes
// a separator. The menu owns the action, and the handler is moved into the connection.
QAction *TFileListView::AddMenuItem(const QString &Name, const QString &Caption, std::function<void()> Handler)
{
    if (!m_popup)
        return nullptr;
    auto *action = new QAction(m_popup);
    action->setObjectName(Name);
    if (Caption == QLatin1String("-"))
        action->setSeparator(true);
    else
        action->setText(Caption);
    if (Handler)
        connect(action, &QAction::triggered, this, [handler = std::move(Handler)] { handler(); });
    const QList<QAction *> actions = m_popup->actions();
    m_popup->insertAction(actions.isEmpty() ? nullptr : actions.first(), action);
    return action;
}

void TFileListView::setRootDir(const QString &dir)
{
    m_rootDir = withTrailingSeparator(dir);
    // A folder that cannot be made shows later as a failed copy, with the reason.
    if (!m_rootDir.isEmpty())
        platform::makeSharedFolder(m_rootDir);
}

void TFileListView::setSubDir(const QString &dir)
{
    m_subDir = withTrailingSeparator(dir);
}

void TFileListView::setViewStyle(TViewStyle style)
{
    m_viewStyle = style;
    // The icon grid is three icon widths wide and one icon plus three text lines high, so captions
    // wrap under their icon. List mode drops the fixed grid.
    if (style == vsIcon) {
        setViewMode(IconMode);
        const int size = this->style()->pixelMetric(QStyle::PM_LargeIconSize, nullptr, this);
        setIconSize(QSize(size, size));
        setGridSize(QSize(size * 3, size + fontMetrics().height() * 3));
    } else {
        setViewMode(ListMode);
        const int size = this->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
        setIconSize(QSize(size, size));
        setGridSize(QSize());
    }
    setFlow(LeftToRight);
    setWrapping(true);
    setWordWrap(true);
    setResizeMode(Adjust);
    setMovement(Static);
    // Called after every mode setter above.
    restoreDropTarget();
}

// Switching the view mode or movement turns the viewport's drops off again.
void TFileListView::restoreDropTarget()
{
    // The list takes drops but never drags its own items. No drop indicator is shown because
    // dropped files are appended, not placed at the cursor.
    setDragEnabled(false);
    setDragDropMode(DropOnly);
    setDropIndicatorShown(false);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
}

QListWidgetItem *TFileListView::Selected() const
{
    const QList<QListWidgetItem *> items = selectedItems();
    return items.isEmpty() ? nullptr : items.first();
}

// Returns null for items of any other type. The const_cast lets a const item pointer give back a
// writable TFileItem.
TFileItem *TFileListView::FileItem(const QListWidgetItem *item)
{
    if (!item || item->type() != FileItemType)
        return nullptr;
    return &const_cast<FileListItem *>(static_cast<const FileListItem *>(item))->file;
}

QListWidgetItem *TFileListView::AddItem(const QString &Caption, const QString &StoredName, const QString &LocalPath)
{
    auto *item = new FileListItem;
    item->setText(Caption);
    // The icon comes from the local path when there is one, otherwise from the stored name.
    item->setIcon(platform::fileIcon(LocalPath.isEmpty() ? StoredName : LocalPath));
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable);
    item->file = TFileItem{Caption, StoredName, LocalPath};
    addItem(item);
    // Finding where an item is on screen lays out every item again, and selecting or scrolling
    // to an item asks that: with many items added at once, it is done once, when the events are
    // next handled (the whole list is repainted then anyway).
    const bool scrolls = hasAutoScroll();
    setAutoScroll(false);
    // While this flag is set, visualRect answers with the whole viewport, so setCurrentItem does
    // not force a full layout.
    m_addingItem = true;
    clearSelection();
    setCurrentItem(item);
    m_addingItem = false;
    setAutoScroll(scrolls);
    // m_scrollPending folds many AddItem calls into one queued scroll to whichever item is current
    // when it runs.
    if (scrolls && !m_scrollPending) {
        m_scrollPending = true;
        QMetaObject::invokeMethod(this, [this] {
            m_scrollPending = false;
            if (QListWidgetItem *current = currentItem())
                scrollToItem(current);
        }, Qt::QueuedConnection);
    }
    return item;
}

QRect TFileListView::visualRect(const QModelIndex &index) const
{
    if (m_addingItem)
        return viewport()->rect();
    return QListWidget::visualRect(index);
}

// Without RootDir a file item's LocalPath is used as it is. With RootDir the path is RootDir plus
// attachmentPath(StoredName), or empty when that is empty. Items without a TFileItem use RootDir,
// SubDir and the name part of their caption.
QString TFileListView::ItemFilePath(const QListWidgetItem *Item) const
{
    if (!Item)
        return QString();
    if (const TFileItem *file = FileItem(Item)) {
        if (m_rootDir.isEmpty())
            return file->LocalPath;
        const QString relative = util::attachmentPath(file->StoredName);
        return relative.isEmpty() ? QString() : m_rootDir + relative;
    }
    const QString name = fileNamePart(Item->text());
    return name.isEmpty() ? QString() : m_rootDir + m_subDir + name;
}

bool TFileListView::AddFile(const QString &FileName)
{
    return addFileCopy(FileName, nullptr);
}

// copiedTo receives the target only when a copy was made into RootDir. Bare names and additions
// without RootDir leave it empty, so the caller knows no file of its own needs removing.
bool TFileListView::addFileCopy(const QString &FileName, QString *copiedTo)
{
    if (copiedTo)
        copiedTo->clear();
    QString name;
    if (util::lastPathSeparator(FileName) < 0) {
        // A bare name is taken as already in place.
        name = fileNamePart(FileName);
        if (name.isEmpty())
            return false;
    } else {
        if (!isFile(FileName))
            return false;
        name = fileNamePart(FileName);
        if (!m_rootDir.isEmpty()) {
            const QString folder = m_rootDir + m_subDir;
            // If the folder could not be made, the loop breaks on its first pass and that failure
            // is reported with the name just chosen.
            platform::FileResult result = platform::makeSharedFolder(folder);
            QString target;
            // Another clerk may take the free name between the look and the copy: the next one.
            for (int attempt = 0; attempt < 100; ++attempt) {
                name = uniqueName(folder, fileNamePart(FileName), m_nextNumber);
                target = folder + name;
                if (!result.ok())
                    break;
                result = platform::copyToNewFile(FileName, target);
                if (result.failure != platform::FileFailure::Exists)
                    break;
            }
            if (!result.ok()) {
                showInfo(QStringLiteral("Súbor %1 sa nepodarilo prekopírovať do %2 !\n%3")
                             .arg(FileName, target, result.reason(QDir::toNativeSeparators(QDir::cleanPath(folder)), FileName)));
                return false;
            }
            if (copiedTo)
                *copiedTo = target;
        }
    }
    // StoredName is relative to RootDir (SubDir plus name), while LocalPath is the file the user
    // chose, not the copy.
    AddItem(name, m_subDir + name, FileName);
    return true;
}

QString TFileListView::AddFilesFromDialog()
{
    if (ReadOnly())
        return QString();
    // The state is created on first use and kept, so the next dialog opens in the folder of the
    // last file chosen.
    if (!m_openDialog) {
        m_openDialog = std::make_unique<OpenDialogState>();
        m_openDialog->title = QStringLiteral("Pridaj súbor ...");
    }
    const QStringList files = widgets::DialogService::instance().openFiles(m_openDialog->title,
                                                                            m_openDialog->initialDir, QString(), true);
    if (files.isEmpty())
        return QString();
    m_openDialog->initialDir = QFileInfo(files.last()).absolutePath();
    for (const QString &file : files)
        AddFile(file);
    // Returns the last chosen path, or empty when the list is read-only or the dialog was
    // cancelled.
    return files.last();
}

bool TFileListView::ChooseSaveName(QString &Path)
{
    const QString name = fileNamePart(Path);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString defaultExt = dot < 0 ? QString() : name.mid(dot + 1);
    QString chosen = widgets::DialogService::instance().saveFile(QStringLiteral("Uložiť prílohu do"), name, QString());
    if (chosen.isEmpty())
        return false;
    // Saving report.pdf as "copy" gives copy.pdf. A chosen name with any suffix of its own is left
    // as it is.
    if (!defaultExt.isEmpty() && QFileInfo(chosen).suffix().isEmpty())
        chosen += QLatin1Char('.') + defaultExt;
    Path = chosen;
    return true;
}

void TFileListView::OpenFile()
{
    const QString path = ItemFilePath(Selected());
    if (isFile(path))
        runShellOpen(path);
}

void TFileListView::SaveFile()
{
    const QString path = ItemFilePath(Selected());
    if (!isFile(path))
        return;
    QString target = path;
    if (!ChooseSaveName(target))
        return;
    // The save dialog has asked whether to replace a file that is there. Written through a
    // temporary file, so a failed copy leaves that file as it was, and saving onto the
    // attachment itself does not destroy it.
    if (!replaceWithCopy(path, target))
        showInfo(QStringLiteral("Súbor %1 sa nepodarilo uložiť do %2 !").arg(path, target));
}

void TFileListView::DelFile()
{
    QListWidgetItem *item = Selected();
    if (!item)
        return;
    const QString path = ItemFilePath(item);
    // Without RootDir the file is the user's own: only the item goes.
    if (!m_rootDir.isEmpty() && !path.isEmpty() && QFileInfo::exists(path) && !QFile::remove(path))
        showInfo(QStringLiteral("Nepodarilo sa zmazať súbor %1 !").arg(path));
    delete item;
}

// Returns true when there is nothing to rename: an item without TFileItem, no RootDir, or no path.
// Returns false after a reported failure. The new path keeps the old folder and takes the caption
// as its whole file name.
bool TFileListView::RenameItemFile()
{
    QListWidgetItem *item = Selected();
    TFileItem *file = FileItem(item);
    if (!file)
        return true;
    const QString caption = item->text();
    const QString oldPath = ItemFilePath(item);
    const QString newPath = folderPart(oldPath) + caption;
    // A caption that isPlainName refuses is reported before anything on disk changes.
    if (!isPlainName(caption)) {
        showInfo(QStringLiteral("Nepodarilo sa premenovať súbor %1 na %2!").arg(oldPath, newPath));
        return false;
    }
    if (m_rootDir.isEmpty() || oldPath.isEmpty())
        return true;
    if (!QFile::rename(oldPath, newPath)) {
        showInfo(QStringLiteral("Nepodarilo sa premenovať súbor %1 na %2!").arg(oldPath, newPath));
        return false;
    }
    // Only the name part of StoredName changes; its sub-folder stays.
    file->StoredName = folderPart(file->StoredName) + caption;
    return true;
}

void TFileListView::ItemEdited(QListWidgetItem *item, const QString &oldCaption)
{
    // A refused rename puts the caption back as it was.
    if (!RenameItemFile())
        item->setText(oldCaption);
}

void TFileListView::showInfo(const QString &text) const
{
    widgets::inform(text);
}

void TFileListView::runShellOpen(const QString &path)
{
    if (shellOpen)
        shellOpen(path);
    else
        platform::shellOpen(path);
}

void TFileListView::keyPressEvent(QKeyEvent *event)
{
    // The base handles the key first, for navigation. Delete and Insert are then accepted whatever
    // the base did with them.
    QListWidget::keyPressEvent(event);
    switch (event->key()) {
    case Qt::Key_Delete:
        event->accept();
        if (!ReadOnly())
            DelFile();
        break;
    case Qt::Key_Insert:
        event->accept();
        if (!ReadOnly())
            AddFilesFromDialog();
        break;
    default:
        break;
    }
}

void TFileListView::mouseDoubleClickEvent(QMouseEvent *event)
{
    QListWidget::mouseDoubleClickEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    // An OnDblClick handler replaces opening the file; the right button does neither.
    if (OnDblClick)
        OnDblClick();
    else
        OpenFile();
}

void TFileListView::contextMenuEvent(QContextMenuEvent *event)
{
    if (!m_popupMenu) {
        QListWidget::contextMenuEvent(event);
        return;
    }
    event->accept();
    m_popupMenu->popup(event->globalPos());
}

void TFileListView::dragEnterEvent(QDragEnterEvent *event)
{
    acceptCopy(event);
}

void TFileListView::dragMoveEvent(QDragMoveEvent *event)
{
    acceptCopy(event);
}

void TFileListView::dropEvent(QDropEvent *event)
{
    if (!acceptCopy(event))
        return;
    for (const QString &file : droppedFiles(event->mimeData()))
        AddFile(file);
}

bool TFileListView::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    // CanEditCaption is asked only when an edit starts. m_editIndex remembers the edited item, so
    // commitData finds it even if the selection moves.
    const bool wasEditing = state() == EditingState;
    if (!wasEditing && !CanEditCaption())
        return false;
    const bool result = QListWidget::edit(index, trigger, event);
    if (!wasEditing && state() == EditingState)
        m_editIndex = index;
    return result;
}

void TFileListView::commitData(QWidget *editor)
{
    // Commits for edits that edit did not start go to the base unchanged.
    QListWidgetItem *item = m_editIndex.isValid() ? itemFromIndex(m_editIndex) : nullptr;
    if (!item) {
        QListWidget::commitData(editor);
        return;
    }
    const QPersistentModelIndex index = m_editIndex;
    const QString oldCaption = item->text();
    QString error;
    try {
        // Returns for an accepted or unchanged caption; any exception thrown inside becomes the
        // message shown below.
        applyEditedCaption(editor, item);
        return;
    } catch (...) {
        error = util::currentErrorText();
    }
    // Qt's item view cannot take an exception, so a refused rename ends here. The editor goes
    // before the box: it would keep showing the refused name, and losing its focus to the box
    // would commit it again.
    if (QListWidgetItem *edited = itemFromIndex(index))
        edited->setText(oldCaption);
    closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
    showInfo(error);
}

void TFileListView::applyEditedCaption(QWidget *editor, QListWidgetItem *item)
{
    const QString oldCaption = item->text();
    // The base writes the editor's text into the item; reading it back gives the new caption.
    QListWidget::commitData(editor);
    QString caption = item->text();
    if (caption == oldCaption)
        return;
    if (OnEdited) {
        // OnEdited may change caption through its reference. Setting it back to the old caption
        // refuses the rename with no file touched.
        OnEdited(item, caption);
        item->setText(caption);
        if (caption == oldCaption)
            return;
    }
    // The rename works on the selected item.
    if (Selected() != item) {
        clearSelection();
        setCurrentItem(item);
    }
    ItemEdited(item, oldCaption);
}

void TFileListView::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    // Cleared first, so any commit after the editor closes takes the base path in commitData.
    m_editIndex = QPersistentModelIndex();
    QListWidget::closeEditor(editor, hint);
}

// TDBFileListViewDataLink

void TDBFileListViewDataLink::ActiveChanged()
{
    m_control.ActiveChanged(Active());
}

void TDBFileListViewDataLink::DataSetChanged()
{
    m_control.DataSetChanged();
}

void TDBFileListViewDataLink::RecordChanged(db::Field *)
{
    m_control.RecordChanged();
}

void TDBFileListViewDataLink::UpdatesConfirmed()
{
    // Written updates are the point where logged deletions may touch the disk.
    m_control.applyWrittenFileChanges();
}

// TDBFileListView

TDBFileListView::TDBFileListView(QWidget *parent) : TFileListView(parent), FDataLink(*this)
{
}

TDBFileListView::~TDBFileListView()
{
    // Set before detaching, because ActiveChanged, DataSetChanged and RecordChanged check it and
    // return at once.
    m_destroying = true;
    FDataLink.setDataSource(nullptr);
}

void TDBFileListView::setDataSource(db::DataSource *source)
{
    if (source == DataSource())
        return;
    // A source that goes away detaches its links itself.
    FDataLink.setDataSource(source);
}

QString TDBFileListView::yearSubDir(const QDate &date)
{
    // The year is padded to four digits, so year 987 gives "0987".
    return QStringLiteral("%1").arg(util::yearOf(date), 4, 10, QLatin1Char('0'));
}

bool TDBFileListView::windowExists() const
{
    // Before the native window exists, loading is skipped; showEvent loads later.
    return testAttribute(Qt::WA_WState_Created);
}

bool TDBFileListView::DataLinkActive() const
{
    return FDataLink.Active();
}

void TDBFileListView::CheckFields() const
{
    // Throws when there is no query or a named field is absent. FileField is checked only when it
    // is set.
    const db::Query *q = query();
    if (!q || !q->FindField(CaptionField) || !q->FindField(FileNameField)
        || (!FileField.isEmpty() && !q->FindField(FileField)))
        throw EDatabaseError(QStringLiteral("Neexistujúce pole!"));
}

bool TDBFileListView::HasBlobField() const
{
    // A blob needs FileField set, an active link and a field whose IsBlob is true.
    if (FileField.isEmpty() || !DataLinkActive())
        return false;
    const db::Field *field = query()->FindField(FileField);
    return field && field->IsBlob();
}

bool TDBFileListView::HasCaptionedSelection() const
{
    const QListWidgetItem *item = Selected();
    return item && !item->text().isEmpty();
}

void TDBFileListView::ActiveChanged(bool Active)
{
    if (m_destroying)
        return;
    if (Active) {
        LoadFromDataSet();
    } else {
        // Closed with its changes pending: they are given up.
        undoGivenUpFileChanges(true);
        clear();
    }
}

void TDBFileListView::DataSetChanged()
{
    // While FLockCount is raised, the change comes from the view's own work and must not reload
    // the list under it.
    if (m_destroying || FLockCount > 0)
        return;
    // Only changes whose rows no longer have a pending update are undone.
    undoGivenUpFileChanges(false);
    if (windowExists())
        LoadFromDataSet();
}

void TDBFileListView::recordFileChange(FileChange::Kind kind, const QString &path, const QString &from)
{
    // The change is tied to the current row's bookmark, so it must be recorded while the dataset
    // stands on that row.
    if (RootDir().isEmpty() || path.isEmpty() || !DataLinkActive())
        return;
    m_fileChanges.push_back(FileChange{kind, query()->GetBookmark(), path, from});
}

void TDBFileListView::applyWrittenFileChanges()
{
    const db::Query *q = query();
    std::vector<FileChange> waiting;
    // Changes whose row still has a pending update wait for a later confirmation. For written
    // rows, Deleted entries remove the file now. Copied and Renamed entries simply leave the log.
    for (const FileChange &change : m_fileChanges) {
        if (q && q->Active() && q->UpdatePending(change.row)) {
            waiting.push_back(change);
            continue;
        }
        if (change.kind == FileChange::Deleted && QFileInfo::exists(change.path) && !QFile::remove(change.path))
            showInfo(QStringLiteral("Nepodarilo sa zmazať súbor %1 !").arg(change.path));
    }
    m_fileChanges = std::move(waiting);
}

void TDBFileListView::undoGivenUpFileChanges(bool all)
{
    const db::Query *q = query();
    const bool active = q && q->Active();
    std::vector<FileChange> kept;
    // Walked newest first. For a file that was copied and then renamed, the rename is undone
    // before the copy is removed at its original path. Inserting at the front keeps the kept
    // entries in their order.
    for (auto change = m_fileChanges.rbegin(); change != m_fileChanges.rend(); ++change) {
        if (!all && active && q->UpdatePending(change->row)) {
            kept.insert(kept.begin(), *change);
            continue;
        }
        switch (change->kind) {
        case FileChange::Copied:
            QFile::remove(change->path);
            break;
        case FileChange::Renamed:
            if (!QFile::rename(change->path, change->from))
                showInfo(QStringLiteral("Nepodarilo sa premenovať súbor %1 na %2!").arg(change->path, change->from));
            break;
        // A deletion is only logged until it is written, so nothing on disk needs undoing.
        case FileChange::Deleted:
            break;
        }
    }
    m_fileChanges = std::move(kept);
}

void TDBFileListView::RecordChanged()
{
    if (m_destroying || !windowExists() || FLockCount > 0 || !DataLinkActive())
        return;
    const db::Query &q = *query();
    // RecNo is 1-based and items follow the rows in order, so row RecNo - 1 is the item to
    // refresh.
    const int index = q.RecNo() - 1;
    QListWidgetItem *item = this->item(index);
    const db::Field *caption = q.FindField(CaptionField);
    const db::Field *fileName = q.FindField(FileNameField);
    if (index < 0 || !item || !caption || !fileName)
        return;
    const QString text = caption->AsString();
    const QString stored = fileName->AsString();
    item->setText(text);
    item->setIcon(platform::fileIcon(stored));
    // LocalPath set to the stored value is the mark diskPath reads as a loaded item.
    if (TFileItem *file = FileItem(item))
        *file = TFileItem{text, stored, stored};
}

void TDBFileListView::showEvent(QShowEvent *event)
{
    TFileListView::showEvent(event);
    // Only a show made by the application reloads, not one the window system sends, such as
    // restoring a minimised window.
    if (!event->spontaneous())
        LoadFromDataSet();
}

void TDBFileListView::LoadFromDataSet()
{
    if (m_destroying || !windowExists() || !isVisible() || !DataLinkActive())
        return;
    CheckFields();
    // Holding the lock keeps the dataset notifications during the load from starting another load.
    LockScope lock(FLockCount);
    const db::Query &q = *query();
    const db::Field &caption = q.FieldByName(CaptionField);
    const db::Field &fileName = q.FieldByName(FileNameField);
    // Rows are read where they are: the dataset never leaves its current row, so a row that
    // someone else is inserting or editing is neither posted nor cancelled by a reload.
    setUpdatesEnabled(false);
    clear();
    const int count = q.RecordCount();
    for (int i = 0; i < count; ++i) {
        // Each value is read by row index with valueAt, so item i matches row i.
        const QString stored = fileName.textOf(q.valueAt(i, fileName.Index()));
        AddItem(caption.textOf(q.valueAt(i, caption.Index())), stored, stored);
    }
    setUpdatesEnabled(true);
}

// Moves the dataset to the selected item's row; item 0 is RecNo 1. Returns false with no selection
// or inactive link, past RecordCount, or when the move did not land there.
bool TDBFileListView::SyncRecord()
{
    QListWidgetItem *item = Selected();
    if (!item || !DataLinkActive())
        return false;
    db::Query &q = *query();
    const int index = row(item);
    if (index >= q.RecordCount())
        return false;
    LockScope lock(FLockCount);
    q.setRecNo(index + 1);
    return q.RecNo() == index + 1;
}

QString TDBFileListView::diskPath(const QListWidgetItem *item) const
{
    const TFileItem *file = FileItem(item);
    // With the bytes in the database only our own extracted copy is the attachment: a loaded
    // item's stored name is no path of ours (it would pick a file from the current folder), and
    // the file an item was added from may have changed since.
    if (RootDir().isEmpty() && HasBlobField()) {
        if (!file || !m_extractDir || !file->LocalPath.startsWith(m_extractDir->path() + QLatin1Char('/')))
            return QString();
        return file->LocalPath;
    }
    // Without RootDir, LocalPath equal to StoredName marks an item loaded from a row, whose name
    // is no path of ours.
    if (RootDir().isEmpty() && file && file->LocalPath == file->StoredName)
        return QString();
    return ItemFilePath(item);
}

QString TDBFileListView::extractionPath(const QString &name)
{
    // A private temporary folder is made on first need, or again when the old one is no longer
    // valid.
    if (!m_extractDir || !m_extractDir->isValid())
        m_extractDir = util::makePrivateTemporaryFolder(QStringLiteral("prilohy"));
    // Each extraction gets its own numbered subfolder (1, 2, ...), so two attachments with one
    // name never overwrite each other.
    const QString folder = m_extractDir->path() + QLatin1Char('/') + QString::number(++m_extracted);
    if (!QDir().mkdir(folder))
        throw EKolvarError(QStringLiteral("Nemožno vytvoriť dočasný priečinok: %1").arg(folder));
    return folder + QLatin1Char('/') + name;
}

bool TDBFileListView::AddFile(const QString &FileName)
{
    // Refused when either the list or its data link is read-only.
    if (ReadOnly() || FDataLink.ReadOnly)
        return false;
    const bool bound = DataLinkActive();
    // Before anything is copied.
    if (bound)
        CheckFields();
    QString copied;
    if (!addFileCopy(FileName, &copied))
        return false;
    if (!bound)
        return true;
    QListWidgetItem *item = Selected();
    // AddItem has just selected the new item, and its TFileItem is copied before the dataset
    // moves.
    const TFileItem file = *FileItem(item);
    LockScope lock(FLockCount);
    db::Query &q = *query();
    try {
        q.Append();
        q.FieldByName(CaptionField).setAsString(file.Caption);
        q.FieldByName(FileNameField).setAsString(file.StoredName);
        // The blob is loaded from the file the user chose, not from the copy in RootDir.
        if (HasBlobField())
            q.FieldByName(FileField).LoadFromFile(file.LocalPath);
        q.Post();
        // Logged only after Post, so giving up the insert later removes the copy.
        recordFileChange(FileChange::Copied, copied);
    } catch (...) {
        // No item without its row.
        if (q.State() == db::DatasetState::Insert)
            q.Cancel();
        delete item;
        // No file in the folder without its row; a file that was there before is not ours.
        if (!copied.isEmpty())
            QFile::remove(copied);
        throw;
    }
    return true;
}

void TDBFileListView::OpenFile()
{
    QListWidgetItem *item = Selected();
    if (!item)
        return;
    if (isFile(diskPath(item))) {
        TFileListView::OpenFile();
        return;
    }
    if (!HasBlobField())
        return;
    // With RootDir the blob is written to the item's place under RootDir. Without it, it goes to a
    // fresh extraction path.
    QString path = ItemFilePath(item);
    if (RootDir().isEmpty()) {
        const QString name = fileNamePart(FileItem(item)->StoredName);
        if (name.isEmpty() || !SyncRecord())
            return;
        path = extractionPath(name);
    }
    if (path.isEmpty() || !SyncRecord())
        return;
    query()->FieldByName(FileField).SaveToFile(path);
    // Without RootDir, the extracted copy becomes LocalPath, which diskPath accepts from then on.
    if (RootDir().isEmpty())
        FileItem(item)->LocalPath = path;
    // Opened from disk from now on, also the next time.
    TFileListView::OpenFile();
}

void TDBFileListView::SaveFile()
{
    QListWidgetItem *item = Selected();
    if (!item)
        return;
    if (isFile(diskPath(item))) {
        TFileListView::SaveFile();
        return;
    }
    if (!HasBlobField())
        return;
    QString target = ItemFilePath(item);
    if (!ChooseSaveName(target) || !SyncRecord())
        return;
    // The blob goes straight from the row to the chosen file, and the path is then shown.
    query()->FieldByName(FileField).SaveToFile(target);
    showInfo(target);
}

void TDBFileListView::DelFile()
{
    if (!Selected() || ReadOnly() || FDataLink.ReadOnly)
        return;
    // The question has no caption of its own, as the list's other questions.
    if (!widgets::confirm(QStringLiteral("Naozaj zmazať prílohu?"), QString()))
        return;
    if (!DataLinkActive()) {
        TFileListView::DelFile();
        return;
    }
    QListWidgetItem *item = Selected();
    // The path is taken before the row is deleted, while the item still matches the row.
    const QString path = ItemFilePath(item);
    {
        LockScope lock(FLockCount);
        // A row that cannot be found is not guessed at: nothing is deleted.
        if (!SyncRecord())
            return;
        db::Query &q = *query();
        const quint32 row = q.GetBookmark();
        // Inserted means the row exists only in the pending updates.
        const bool written = q.UpdateStatus() != db::Query::RowUpdateStatus::Inserted;
        q.Delete();
        if (written) {
            // The file goes when the deletion is written; a Cancel brings the row back to it.
            recordFileChange(FileChange::Deleted, path);
            delete item;
            return;
        }
        // A row never written: its file was copied for it and nothing else names it.
        m_fileChanges.erase(std::remove_if(m_fileChanges.begin(), m_fileChanges.end(),
                                           [row](const FileChange &c) { return c.row == row; }),
                            m_fileChanges.end());
    }
    // Runs after the lock is released; the base removes the file under RootDir and the item.
    TFileListView::DelFile();
}

bool TDBFileListView::CanEditCaption() const
{
    // A name that could not reach the row would leave the row naming a file that is gone.
    return TFileListView::CanEditCaption() && !(DataLinkActive() && FDataLink.ReadOnly);
}

void TDBFileListView::ItemEdited(QListWidgetItem *item, const QString &oldCaption)
{
    TFileItem *file = FileItem(item);
    // A row is written only for a file item with a non-empty caption while the link is active.
    const bool writeRow = file && HasCaptionedSelection() && DataLinkActive();
    if (writeRow) {
        try {
            CheckFields();
        } catch (...) {
            // commitData catches the rethrown error and shows it; the caption is reverted first.
            item->setText(oldCaption);
            throw;
        }
    }
    const TFileItem before = file ? *file : TFileItem();
    const QString originalPath = ItemFilePath(item);
    if (!RenameItemFile()) {
        item->setText(oldCaption);
        return;
    }
    if (!writeRow)
        return;

    // Puts the file, the item and the row back as they were.
    auto undo = [&] {
        // Both paths are computed from the item, first with the new name and then with before
        // restored, and the file is moved back.
        if (!RootDir().isEmpty()) {
            const QString renamed = ItemFilePath(item);
            *file = before;
            const QString original = ItemFilePath(item);
            if (renamed != original)
                QFile::rename(renamed, original);
        }
        *file = before;
        item->setText(oldCaption);
    };

    LockScope lock(FLockCount);
    db::Query &q = *query();
    try {
        if (!SyncRecord() || !FDataLink.Edit()) {
            undo();
            return;
        }
        db::Field &fileName = q.FieldByName(FileNameField);
        // The row's folder part is kept and the caption becomes the name: "sub/a.pdf" renamed to
        // "b.pdf" gives "sub/b.pdf".
        const QString stored = folderPart(fileName.AsString()) + item->text();
        q.FieldByName(CaptionField).setAsString(item->text());
        fileName.setAsString(stored);
        q.Post();
        file->StoredName = stored;
        // An item loaded from the row keeps its mark by taking the new stored name as LocalPath
        // too.
        if (RootDir().isEmpty() && file->LocalPath == before.StoredName)
            file->LocalPath = stored;
        // Logged only when the path actually changed, so giving up the edit moves the file back.
        if (ItemFilePath(item) != originalPath)
            recordFileChange(FileChange::Renamed, ItemFilePath(item), originalPath);
    } catch (...) {
        // Cancel is called only in Edit state, so a failed Post does not leave the row being
        // edited.
        if (q.State() == db::DatasetState::Edit)
            q.Cancel();
        undo();
        throw;
    }
}
