#pragma once

#include "db/DataSource.h"

#include <QDate>
#include <QHash>
#include <QListWidget>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QMenu;

namespace db {
class Field;
class Query;
}  // namespace db

// What an item of the file list knows about its file.
struct TFileItem {
    QString Caption;     // the name shown when the item was made
    QString StoredName;  // relative to RootDir: SubDir + name; the database keeps this
    QString LocalPath;   // a copy on disk: where it was added from, the stored name, or an extracted copy
};

enum TViewStyle { vsIcon, vsSmallIcon };

// A list of files shown with icons of their type. Added files are copied into
// RootDir + SubDir under a name that is not taken yet; with RootDir empty nothing is copied and
// each item remembers where its file came from. Storage operations are virtual so the
// database-bound list can carry them out on its rows as well.
class TFileListView : public QListWidget {
    Q_OBJECT

public:
    explicit TFileListView(QWidget *parent = nullptr);
    ~TFileListView() override;

    // Both keep a trailing separator; RootDir also creates the folder. Empty stays empty.
    QString RootDir() const { return m_rootDir; }
    void setRootDir(const QString &dir);
    QString SubDir() const { return m_subDir; }
    void setSubDir(const QString &dir);

    bool ReadOnly() const { return m_readOnly; }
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }

    TViewStyle ViewStyle() const { return m_viewStyle; }
    void setViewStyle(TViewStyle style);

    // The built-in menu unless the host set its own (then the built-in one is gone for good).
    QMenu *PopupMenu() const;
    void setPopupMenu(QMenu *menu);
    // A new entry at the top of the built-in menu ("-" makes a separator); null when the host
    // set its own menu.
    QAction *AddMenuItem(const QString &Name, const QString &Caption, std::function<void()> Handler = {});

    // Adds one file; false when nothing was added (missing file, failed copy, or refused by a subclass).
    virtual bool AddFile(const QString &FileName);
    // A new item that becomes the only selected one.
    QListWidgetItem *AddItem(const QString &Caption, const QString &StoredName, const QString &LocalPath);
    // Where the item's file is expected on disk; empty for no item.
    QString ItemFilePath(const QListWidgetItem *Item) const;
    // The open dialog (files must exist, several at once); returns the last file chosen.
    QString AddFilesFromDialog();
    // Save-as dialog proposing Path's name; on OK Path becomes the chosen file.
    bool ChooseSaveName(QString &Path);

    // These act on the selected item and do nothing without one.
    virtual void OpenFile();
    virtual void SaveFile();
    virtual void DelFile();
    // Gives the selected item's file its caption as name; false when refused or failed (reported).
    virtual bool RenameItemFile();

    QListWidgetItem *Selected() const;
    // Null for an item that was not made by AddItem.
    static TFileItem *FileItem(const QListWidgetItem *item);

    // Double-click opens the file unless the host handles it.
    std::function<void()> OnDblClick;
    // After an in-place edit, before the file is renamed; may change the caption.
    std::function<void(QListWidgetItem *item, QString &caption)> OnEdited;
    // How a file is opened with its default application (QDesktopServices when not set).
    std::function<bool(const QString &path)> shellOpen;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

    QRect visualRect(const QModelIndex &index) const override;

    using QListWidget::edit;
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    void commitData(QWidget *editor) override;
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;

    // Whether the user may start editing a caption now.
    virtual bool CanEditCaption() const { return !m_readOnly; }
    // The user gave item a new caption (already shown); oldCaption is what it had.
    virtual void ItemEdited(QListWidgetItem *item, const QString &oldCaption);

    void showInfo(const QString &text) const;
    void runShellOpen(const QString &path);

    // AddFile of this list; copiedTo gets the file this call copied into the folder, empty when
    // nothing was copied (a bare name, or no RootDir).
    bool addFileCopy(const QString &FileName, QString *copiedTo);

private:
    void buildPopup();
    void restoreDropTarget();
    // The caption the editor holds goes to the item and its file.
    void applyEditedCaption(QWidget *editor, QListWidgetItem *item);

    QMenu *m_popup = nullptr;  // built-in menu, owned; null once the host set its own
    QPointer<QMenu> m_popupMenu;
    struct OpenDialogState;
    std::unique_ptr<OpenDialogState> m_openDialog;  // made on first use; remembers the folder
    QString m_rootDir;
    QString m_subDir;
    bool m_readOnly = false;
    TViewStyle m_viewStyle = vsIcon;
    QPersistentModelIndex m_editIndex;
    QHash<QString, int> m_nextNumber;  // see uniqueName
    bool m_scrollPending = false;
    bool m_addingItem = false;  // see AddItem
};

class TDBFileListView;

// Forwards the dataset's notifications to its list.
class TDBFileListViewDataLink : public db::DataLink {
public:
    explicit TDBFileListViewDataLink(TDBFileListView &control) : m_control(control) {}

protected:
    void ActiveChanged() override;
    void DataSetChanged() override;
    void RecordChanged(db::Field *field) override;
    void UpdatesConfirmed() override;

private:
    TDBFileListView &m_control;
};

// The file list bound to a dataset: one item per row, in row order, and every add, delete and
// rename is done on the row too. Rows are kept as the dataset keeps them (pending until the
// host writes them). With FileField set the file's bytes live in that column and are extracted
// to the temporary folder to be opened.
// In the attachments folder the files follow their rows: a deleted row's file stays until the
// deletion is written; a copy made for a new row and a rename are undone when the row's change
// is given up (the dataset cancels its updates or is closed with them pending).
class TDBFileListView : public TFileListView {
    Q_OBJECT

public:
    explicit TDBFileListView(QWidget *parent = nullptr);
    ~TDBFileListView() override;

    db::DataSource *DataSource() const { return FDataLink.dataSource(); }
    void setDataSource(db::DataSource *source);

    QString CaptionField;   // the name shown
    QString FileNameField;  // the stored name
    QString FileField;      // the file's bytes; empty for folder storage

    // The year folder new files go to in folder storage ("2024").
    static QString yearSubDir(const QDate &date);

    void LoadFromDataSet();
    // Moves the dataset to the selected item's row; false when there is no such row.
    bool SyncRecord();

    bool AddFile(const QString &FileName) override;
    void OpenFile() override;
    void SaveFile() override;
    void DelFile() override;

    virtual void ActiveChanged(bool Active);
    virtual void RecordChanged();
    virtual void DataSetChanged();

    // The folder catches up with the rows whose changes are written: deleted rows' files go.
    void applyWrittenFileChanges();
    // File changes whose rows no longer wait to be written, and all of them when the dataset is
    // gone, are undone, the last first.
    void undoGivenUpFileChanges(bool all);
protected:
    void showEvent(QShowEvent *event) override;
    bool CanEditCaption() const override;
    void ItemEdited(QListWidgetItem *item, const QString &oldCaption) override;

    bool DataLinkActive() const;
    // Raises "Neexistujúce pole!" when the dataset lacks a configured column.
    void CheckFields() const;
    bool HasBlobField() const;
    bool HasCaptionedSelection() const;

    TDBFileListViewDataLink FDataLink;
    int FLockCount = 0;

private:
    bool windowExists() const;
    db::Query *query() const { return FDataLink.dataSet(); }
    // The item's file as a path on disk; empty when it is only a name kept in the database.
    QString diskPath(const QListWidgetItem *item) const;
    // A fresh path for a copy of the item's bytes: in a folder of its own inside this control's
    // private temporary folder, so no other user's file or link is written through and two
    // items of the same name never share a copy.
    QString extractionPath(const QString &name);
    // A change in the attachments folder made for a pending change of a row.
    struct FileChange {
        enum Kind { Copied, Renamed, Deleted } kind;
        quint32 row;   // the row's bookmark
        QString path;  // the file as it is now (Deleted: the file still to go)
        QString from;  // Renamed: the name before
    };
    void recordFileChange(FileChange::Kind kind, const QString &path, const QString &from = QString());
    std::vector<FileChange> m_fileChanges;
    bool m_destroying = false;
    std::unique_ptr<QTemporaryDir> m_extractDir;
    int m_extracted = 0;
};
