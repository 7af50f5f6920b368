#pragma once

#include <QColor>
#include <QFont>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTableView>
#include <functional>
#include <vector>

namespace db {
class DataSource;
class DatasetModel;
class Field;
class Query;
}  // namespace db

namespace widgets {

struct DBGridColumn {
    QString title;      // empty: the field's DisplayLabel, else its name
    QString fieldName;  // matched without case
    // The least width. Every column is as wide as its title and its usual content need (a date
    // always whole); a text column at most a good part of the grid.
    int width = 64;
    // A fixed column keeps that width; the widest filling column takes what the others leave
    // of the grid's width, and the filling ones give way first when the grid is too narrow.
    bool fixed = true;
    // Not empty: the cell is edited in a combo box offering these texts; any other typed text
    // is taken as it is. (The initialiser lets a column list leave it out without a warning.)
    QStringList pickList = {};
    // Not empty: how a date, time or number is shown, e.g. "dd.mm.yy hh:nn" or "#,##0.00".
    QString displayFormat = {};
    // Shown but never edited in place (a column that identifies the row or that rules set).
    bool readOnly = false;
};

// How one cell is drawn. The grid fills it in (selection colours for a selected cell, the
// alternate colour on every second row) and the drawing hook may change it.
struct CellStyle {
    QColor background;
    QColor foreground;
    QFont font;
    bool selected = false;
};

class DBGrid;

// The grid's columns as objects with properties, so a translation can reach
// Columns[i].Title.Caption and Columns[i].Width. A collection: count() and item(i).
class DBGridColumnTitle : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ caption WRITE setCaption)

public:
    DBGridColumnTitle(DBGrid *grid, int column, QObject *parent);
    QString caption() const;
    void setCaption(const QString &caption);

private:
    DBGrid *m_grid;
    int m_column;
};

class DBGridColumnItem : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject *Title READ title)
    Q_PROPERTY(int Width READ width WRITE setWidth)
    Q_PROPERTY(QString FieldName READ fieldName)

public:
    DBGridColumnItem(DBGrid *grid, int column, QObject *parent);
    QObject *title() const { return m_title; }
    int width() const;
    void setWidth(int width);
    QString fieldName() const;

private:
    DBGrid *m_grid;
    int m_column;
    DBGridColumnTitle *m_title;
};

class DBGridColumns : public QObject {
    Q_OBJECT

public:
    explicit DBGridColumns(DBGrid *grid);
    Q_INVOKABLE int count() const;
    // Null outside the columns.
    Q_INVOKABLE QObject *item(int index);

private:
    DBGrid *m_grid;
    QList<DBGridColumnItem *> m_items;
};

// A grid over a data source. Its current row and the dataset's current row follow each other;
// leaving a row posts its change (CheckBrowseMode). Cells are edited in place (a column with a
// pick list in a combo box): the first change opens the row for editing, and whatever posts or
// leaves the row takes the open cell's text first. Boolean fields show as check boxes,
// Ctrl+Delete deletes the current row after asking, Insert inserts a row, Down on the last row
// appends one, Esc cancels the row's edit. Errors of the dataset are shown in the error box and
// never leave the grid. A sortable grid sorts through its dataset's statement when a column
// title is clicked (again: the other way round) and marks that column.
class DBGrid : public QTableView {
    Q_OBJECT
    Q_PROPERTY(QObject *Columns READ columnsObject)

public:
    // field is null for a column whose field the dataset lacks.
    using DrawCellHook = std::function<void(int row, const db::Field *field, db::Query &query, CellStyle &style)>;

    static constexpr int minimumFillWidth = 16;

    explicit DBGrid(QWidget *parent = nullptr);
    ~DBGrid() override;

    void setDataSource(db::DataSource *source);
    // A list to look at: bound to the source, read only, one whole row selected at a time.
    void showReadOnlyList(db::DataSource *source);
    // A column width that fits the sample text in the grid's font.
    int widthFor(const char *sample) const;
    db::DataSource *dataSource() const;
    db::Query *dataSet() const;
    db::DatasetModel *datasetModel() const { return m_model; }

    // No definitions: every field of the dataset with the default width.
    void setColumns(const QList<DBGridColumn> &columns);
    const QList<DBGridColumn> &columns() const { return m_columns; }
    void setColumnTitle(int column, const QString &title);
    void setColumnDefinitionWidth(int column, int width);
    QObject *columnsObject();

    // Invalid: every row in the base colour.
    QColor alternateRowColor() const { return m_alternateColor; }
    void setAlternateRowColor(const QColor &color);
    void setDrawCellHook(DrawCellHook hook);

    bool isReadOnly() const { return m_readOnly; }
    void setReadOnly(bool readOnly);
    bool allowEdit() const { return m_allowEdit; }
    void setAllowEdit(bool allow);
    bool allowInsert() const { return m_allowInsert; }
    void setAllowInsert(bool allow);
    bool allowDelete() const { return m_allowDelete; }
    void setAllowDelete(bool allow);
    bool booleanCheckBoxes() const;
    void setBooleanCheckBoxes(bool on);
    bool isSortable() const { return m_sortable; }
    void setSortable(bool sortable);
    // Sorts the dataset by the field of a column: ascending, or the other way round when it is
    // already sorted by that field. False when it could not (the error was shown).
    bool sortByHeader(int column);
    // Hands an open cell editor's text to its row and stores a changed row through the
    // dataset's rules. False when the row was refused; the reason is then in error and the row
    // is still being edited.
    bool storePendingEdit(QString *error = nullptr);

    // Asked when the user starts to change a cell, with the dataset on the cell's row: throwing
    // (a rule's Slovak error) refuses the change, the message is shown and the cell keeps its value.
    using EditCheck = std::function<void(const db::Field &field)>;
    void setEditCheck(EditCheck check);

    // Ctrl+Delete: asks "Zmazať záznam?" and deletes the current row on Yes. False when nothing
    // was deleted (not allowed, empty, answered No, or refused by the dataset).
    bool deleteCurrentRow();
    // A window whose deletions have rules of their own takes Ctrl+Delete over: when deleting is
    // allowed and there is a row, the hook runs instead of the grid's question and deletion
    // (its errors go to the error box; deleteCurrentRow then says whether it ran without one).
    // An empty hook gives the key back to the grid.
    using DeleteHook = std::function<void()>;
    void setDeleteHook(DeleteHook hook) { m_deleteHook = std::move(hook); }

    // For the delegate.
    void styleCell(const QModelIndex &index, CellStyle &style) const;
    // The user changed the text of the cell editor for the first time: the row is opened for
    // editing, or the editor is closed unchanged when the dataset refuses.
    void cellEditorChanged(QWidget *editor, const QModelIndex &index);

signals:
    // A double click in the grid; row is -1 outside the rows.
    void rowDoubleClicked(int row);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    bool viewportEvent(QEvent *event) override;

private:
    bool canEdit() const { return !m_readOnly && m_allowEdit; }
    bool canInsert() const;
    bool canDelete() const;
    void updateEditing();
    void followDataSet(int row);
    void layoutColumns();
    // The width each column's title and usual content need, read from the first rows.
    void measureColumns();
    void scheduleMeasure();
    void updateSortIndicator();
    void sectionResizedByUser(int section, int newSize);
    // Runs an action on the dataset; an error goes to the error box. False when it failed.
    bool runAction(const std::function<void()> &action);
    // Hands what an open cell editor holds to its row and closes the editor. False when the
    // dataset refused the text (the error was shown).
    bool commitOpenEditor();
    QWidget *openEditor() const;

    db::DatasetModel *m_model;
    QList<DBGridColumn> m_columns;
    DBGridColumns *m_columnsObject = nullptr;
    QColor m_alternateColor;
    DrawCellHook m_drawCell;
    DeleteHook m_deleteHook;
    std::vector<int> m_contentWidths;  // per column, from measureColumns: title and usual text
    std::vector<int> m_titleWidths;
    std::vector<int> m_fullWidths;     // the widest text of the first rows, for room to spare
    std::vector<bool> m_dateColumns;
    QHash<int, int> m_userWidths;      // columns the user resized
    bool m_measurePending = false;
    bool m_sortable = false;
    bool m_readOnly = false;
    bool m_allowEdit = true;
    bool m_allowInsert = true;
    bool m_allowDelete = true;
    bool m_following = false;
    bool m_layingOut = false;
    bool m_startingEdit = false;
    int m_editErrors = 0;
};

}  // namespace widgets
