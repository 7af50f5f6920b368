/*
 * Shows a dataset's rows in a table view through a DatasetModel and edits cells in place, with a
 * line edit or, for a column with a pick list, an editable combo box. Nothing reaches the dataset
 * until the user changes an editor: cellEditorChanged marks it and opens the row, and setModelData
 * writes only marked editors. The view and the dataset follow each other's current row:
 * currentChanged moves the dataset with GotoRow, and followDataSet moves the view back after a
 * dataset change or a refused post. measureColumns samples up to SampleRows rows, and
 * layoutColumns spreads the viewport width over the columns, keeping the widths the user dragged.
 */
#include "widgets/DBGrid.h"

#include "db/DatasetModel.h"
#include "db/Field.h"
#include "db/Query.h"
#include "util/ErrorText.h"
#include "util/Errors.h"
#include "widgets/DBEdit.h"
#include "widgets/DialogService.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QStyle>
#include <QStyledItemDelegate>
#include <algorithm>
#include <numeric>

namespace widgets {

namespace {

// Set on a cell editor once the user changed it; an untouched editor writes nothing.
const char *const TouchedProperty = "kolvarTouched";

// An editor without the property reads false, because an invalid QVariant converts to false.
bool isTouched(const QWidget *editor)
{
    return editor->property(TouchedProperty).toBool();
}

// Edits every cell as text (in the locale's formats, as the cell shows it), a column with a
// pick list in a combo box, and lets the grid's hook colour each cell.
class GridDelegate : public QStyledItemDelegate {
public:
    // The grid is the delegate's QObject parent, so the delegate goes with it.
    explicit GridDelegate(DBGrid *grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    // A column beyond the definitions, or one with an empty pick list, gets a line edit. Both
    // editors report their first user change to cellEditorChanged with a persistent index, so the
    // cell is still found if rows shift before then.
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        DBGrid *grid = m_grid;
        const QPersistentModelIndex cell(index);
        const QList<DBGridColumn> &columns = grid->columns();
        const QStringList picks = index.column() < columns.size() ? columns[index.column()].pickList : QStringList();
        if (picks.isEmpty()) {
            auto *line = new QLineEdit(parent);
            line->setFrame(false);
            fitMaxLength(line, grid->datasetModel()->fieldAt(index.column()));
            // textEdited comes only from the user and not from setText in setEditorData, so
            // filling the editor does not mark it.
            QObject::connect(line, &QLineEdit::textEdited, line, [grid, line, cell] { grid->cellEditorChanged(line, cell); });
            return line;
        }
        auto *combo = new QComboBox(parent);
        combo->setEditable(true);
        // The typed text is the value: no completion, and no item matched without case in its place.
        combo->setCompleter(nullptr);
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->setFrame(false);
        combo->addItems(picks);
        fitMaxLength(combo->lineEdit(), grid->datasetModel()->fieldAt(index.column()));
        auto changed = [grid, combo, cell] { grid->cellEditorChanged(combo, cell); };
        QObject::connect(combo->lineEdit(), &QLineEdit::textEdited, combo, changed);
        // activated covers a pick from the list, which emits no textEdited.
        QObject::connect(combo, &QComboBox::activated, combo, changed);
        return combo;
    }

    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        // Opening the row repaints it; what the user typed must stay.
        if (isTouched(editor))
            return;
        const QString text = index.data(Qt::DisplayRole).toString();
        if (auto *combo = qobject_cast<QComboBox *>(editor)) {
            // Only an exact, case-sensitive match becomes the current item; otherwise the index is
            // -1, and setEditText still shows the cell's text.
            combo->setCurrentIndex(combo->findText(text, Qt::MatchFixedString | Qt::MatchCaseSensitive));
            combo->setEditText(text);
            combo->lineEdit()->selectAll();  // the first key typed replaces the cell, as in a line edit
        } else if (auto *line = qobject_cast<QLineEdit *>(editor)) {
            line->setText(text);
        } else {
            QStyledItemDelegate::setEditorData(editor, index);
        }
    }

    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        // An untouched editor must not put the row into edit mode.
        if (!isTouched(editor))
            return;
        // For an editable combo box currentText is the edit text, so text that is not in the pick
        // list is written as typed.
        if (auto *combo = qobject_cast<QComboBox *>(editor))
            model->setData(index, combo->currentText(), Qt::EditRole);
        else if (auto *line = qobject_cast<QLineEdit *>(editor))
            model->setData(index, line->text(), Qt::EditRole);
        else
            QStyledItemDelegate::setModelData(editor, model, index);
    }

protected:
    // Works out the cell's colours as the style would draw them and lets DBGrid::styleCell change
    // them through the hook. The result goes back through the highlight roles for a selected cell
    // and through the background brush and text colour for any other.
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // The colour group follows the cell's state: disabled, else the active or the inactive
        // window.
        const QPalette::ColorGroup group = !(option->state & QStyle::State_Enabled) ? QPalette::Disabled
                                           : (option->state & QStyle::State_Active) ? QPalette::Active
                                                                                    : QPalette::Inactive;
        CellStyle style;
        style.selected = option->state & QStyle::State_Selected;
        if (style.selected) {
            style.background = option->palette.color(group, QPalette::Highlight);
            style.foreground = option->palette.color(group, QPalette::HighlightedText);
        } else {
            const QColor alternate = m_grid->alternateRowColor();
            // Rows 1, 3, 5 and so on take the alternate colour when one is set; an invalid colour
            // leaves every row on Base.
            style.background = alternate.isValid() && index.row() % 2 == 1 ? alternate
                                                                           : option->palette.color(group, QPalette::Base);
            style.foreground = option->palette.color(group, QPalette::Text);
        }
        style.font = option->font;
        m_grid->styleCell(index, style);
        option->font = style.font;
        // The metrics follow the font the hook chose, so the text is measured in the font it is
        // drawn in.
        option->fontMetrics = QFontMetrics(style.font);
        if (style.selected) {
            option->palette.setColor(QPalette::Highlight, style.background);
            option->palette.setColor(QPalette::HighlightedText, style.foreground);
        } else {
            option->backgroundBrush = style.background;
            option->palette.setColor(QPalette::Text, style.foreground);
        }
    }

private:
    DBGrid *m_grid;
};

}  // namespace

// The model is a child of the grid. A dataset row change moves the current cell, a failed edit is
// counted and shown, and a post request commits the open editor first unless the grid is opening a
// row itself.
DBGrid::DBGrid(QWidget *parent) : QTableView(parent), m_model(new db::DatasetModel(this))
{
    setModel(m_model);
    setItemDelegate(new GridDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setAlternatingRowColors(false);  // the delegate paints the alternate colour
    horizontalHeader()->setStretchLastSection(false);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    // Sets the edit triggers and the model's read-only flag before any data source is attached.
    updateEditing();

    connect(m_model, &db::DatasetModel::currentRowChanged, this, &DBGrid::followDataSet);
    connect(m_model, &db::DatasetModel::editFailed, this, [this](const QString &message) {
        // The counter only grows; commitOpenEditor and storePendingEdit compare it before and
        // after a commit to learn whether that commit failed.
        ++m_editErrors;
        showError(message);
        // After a refused edit the view goes back to the row the dataset stayed on.
        followDataSet(m_model->currentRow());
    });
    // The row is about to be posted, by the grid or by anyone else: the open editor's text goes in first.
    connect(m_model, &db::DatasetModel::updateRecordRequested, this, [this] {
        if (!m_startingEdit)
            commitOpenEditor();
    });
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        measureColumns();
        layoutColumns();
        updateSortIndicator();
    });
    // A short list grows or changes from its first rows: the widths follow (after the change).
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(m_model, signal, this, &DBGrid::scheduleMeasure);
    connect(m_model, &QAbstractItemModel::dataChanged, this, &DBGrid::scheduleMeasure);
    connect(horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int section, int, int newSize) { sectionResizedByUser(section, newSize); });
    // Clicks sort only while the grid is sortable; setSortable also makes the sections clickable.
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        if (m_sortable)
            sortByHeader(section);
    });
}

// Disconnecting first keeps the signals that detaching the data source may raise away from a grid
// that is being destroyed.
DBGrid::~DBGrid()
{
    m_model->disconnect(this);
    m_model->setDataSource(nullptr);
}

void DBGrid::setDataSource(db::DataSource *source)
{
    m_model->setDataSource(source);
}

// Read-only with whole-row selection; the data source comes last, once the editing state is fixed.
void DBGrid::showReadOnlyList(db::DataSource *source)
{
    setReadOnly(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setDataSource(source);
}

int DBGrid::widthFor(const char *sample) const
{
    return QFontMetrics(font()).horizontalAdvance(QString::fromUtf8(sample)) + 16;
}

db::DataSource *DBGrid::dataSource() const
{
    return m_model->dataSource();
}

db::Query *DBGrid::dataSet() const
{
    return m_model->dataSet();
}

// Replaces every column definition. The model gets names, titles, formats and read-only flags in
// the same order, and dragged widths are forgotten because their indexes may no longer match.
void DBGrid::setColumns(const QList<DBGridColumn> &columns)
{
    m_columns = columns;
    QStringList names, titles, formats;
    std::vector<bool> readOnly;
    for (const DBGridColumn &c : columns) {
        names << c.fieldName;
        titles << c.title;
        formats << c.displayFormat;
        readOnly.push_back(c.readOnly);
    }
    m_userWidths.clear();
    m_model->setColumns(names, titles, formats);
    m_model->setReadOnlyColumns(readOnly);
    layoutColumns();
}

void DBGrid::setEditCheck(EditCheck check)
{
    m_model->setEditCheck(std::move(check));
}

// Goes through setColumns so that the model's title changes too; this also drops every dragged
// width.
void DBGrid::setColumnTitle(int column, const QString &title)
{
    if (column < 0 || column >= m_columns.size())
        return;
    QList<DBGridColumn> columns = m_columns;
    columns[column].title = title;
    setColumns(columns);
}

// Only this column's dragged width is dropped, so the new width counts; measuring again is needed
// because a fixed column's least width is its definition width.
void DBGrid::setColumnDefinitionWidth(int column, int width)
{
    if (column < 0 || column >= m_columns.size())
        return;
    m_columns[column].width = width;
    m_userWidths.remove(column);
    measureColumns();
    layoutColumns();
}

// Created on the first call and owned by the grid.
QObject *DBGrid::columnsObject()
{
    if (!m_columnsObject)
        m_columnsObject = new DBGridColumns(this);
    return m_columnsObject;
}

// Holds only the grid and a column index, so after the columns change it stands for whatever
// column has that index; beyond the last column it reads empty.
DBGridColumnTitle::DBGridColumnTitle(DBGrid *grid, int column, QObject *parent) : QObject(parent), m_grid(grid), m_column(column) {}

QString DBGridColumnTitle::caption() const
{
    return m_column < m_grid->columns().size() ? m_grid->columns().at(m_column).title : QString();
}

void DBGridColumnTitle::setCaption(const QString &caption)
{
    m_grid->setColumnTitle(m_column, caption);
}

DBGridColumnItem::DBGridColumnItem(DBGrid *grid, int column, QObject *parent)
    : QObject(parent), m_grid(grid), m_column(column), m_title(new DBGridColumnTitle(grid, column, this))
{
}

int DBGridColumnItem::width() const
{
    return m_column < m_grid->columns().size() ? m_grid->columns().at(m_column).width : 0;
}

void DBGridColumnItem::setWidth(int width)
{
    m_grid->setColumnDefinitionWidth(m_column, width);
}

QString DBGridColumnItem::fieldName() const
{
    return m_column < m_grid->columns().size() ? m_grid->columns().at(m_column).fieldName : QString();
}

DBGridColumns::DBGridColumns(DBGrid *grid) : QObject(grid), m_grid(grid) {}

int DBGridColumns::count() const
{
    return int(m_grid->columns().size());
}

// Creates items for every index up to the one asked for and keeps them, so later calls for an
// index return the same object.
QObject *DBGridColumns::item(int index)
{
    if (index < 0 || index >= count())
        return nullptr;
    while (m_items.size() <= index)
        m_items << new DBGridColumnItem(m_grid, int(m_items.size()), this);
    return m_items.at(index);
}

// The delegate reads the colour at paint time, so repainting is enough.
void DBGrid::setAlternateRowColor(const QColor &color)
{
    m_alternateColor = color;
    viewport()->update();
}

void DBGrid::setDrawCellHook(DrawCellHook hook)
{
    m_drawCell = std::move(hook);
    viewport()->update();
}

// Read-only and allow-edit both feed updateEditing, which sets the triggers and the model's
// read-only flag together.
void DBGrid::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    updateEditing();
}

void DBGrid::setAllowEdit(bool allow)
{
    m_allowEdit = allow;
    updateEditing();
}

// Insert and delete are checked when their key is pressed, so nothing else needs updating here.
void DBGrid::setAllowInsert(bool allow)
{
    m_allowInsert = allow;
}

void DBGrid::setAllowDelete(bool allow)
{
    m_allowDelete = allow;
}

bool DBGrid::booleanCheckBoxes() const
{
    return m_model->booleanCheckBoxes();
}

void DBGrid::setBooleanCheckBoxes(bool on)
{
    m_model->setBooleanCheckBoxes(on);
}

// Only a key opens an editor; with these triggers a click or a double-click does not.
void DBGrid::updateEditing()
{
    setEditTriggers(canEdit() ? QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed
                              : QAbstractItemView::NoEditTriggers);
    m_model->setReadOnly(!canEdit());
}

// False also without an active dataset.
bool DBGrid::canInsert() const
{
    const db::Query *q = dataSet();
    return !m_readOnly && m_allowInsert && q && q->Active();
}

bool DBGrid::canDelete() const
{
    const db::Query *q = dataSet();
    return !m_readOnly && m_allowDelete && q && q->Active();
}

// The hook gets the row, the column's field (null where the model has none), the dataset and the
// style to change; without a hook or an active dataset the delegate's colours stand.
void DBGrid::styleCell(const QModelIndex &index, CellStyle &style) const
{
    db::Query *q = dataSet();
    if (!m_drawCell || !q || !q->Active())
        return;
    // Painting must go on whatever the hook does; an error box per painted cell would be worse.
    try {
        m_drawCell(index.row(), m_model->fieldAt(index.column()), *q, style);
    } catch (const std::exception &e) {
        qWarning("DBGrid %s: cell drawing failed: %s", qPrintable(objectName()), e.what());
    }
}

// Returns what showingErrors returns; when that is false the view is moved back to the dataset's
// current row.
bool DBGrid::runAction(const std::function<void()> &action)
{
    if (showingErrors(action))
        return true;
    followDataSet(m_model->currentRow());
    return false;
}

QWidget *DBGrid::openEditor() const
{
    // Editors open only on the current cell; moving off it commits and closes them.
    return indexWidget(currentIndex());
}

// Writes the open editor's text and closes it. A write that raised editFailed shows up as a change
// of m_editErrors and makes the result false; with no editor open the result is true.
bool DBGrid::commitOpenEditor()
{
    QWidget *editor = openEditor();
    if (!editor)
        return true;
    const int errors = m_editErrors;
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
    return m_editErrors == errors;
}

void DBGrid::cellEditorChanged(QWidget *editor, const QModelIndex &index)
{
    if (isTouched(editor))
        return;
    // Marked first: opening the row repaints it, which would put the old text back.
    editor->setProperty(TouchedProperty, true);
    bool opened = false;
    {
        // Moving the dataset to the row posts the row left, which must not close this editor.
        QScopedValueRollback<bool> guard(m_startingEdit, true);
        opened = index.isValid() && m_model->beginEdit(index.row(), index.column());
    }
    if (!opened) {
        // Beginning the edit was refused: the mark goes, and RevertModelCache closes the editor
        // without writing its text.
        editor->setProperty(TouchedProperty, false);
        closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
    }
}

// Needs delete allowed, an active dataset and at least one row; a delete hook takes the place of
// both the confirmation and the delete itself.
bool DBGrid::deleteCurrentRow()
{
    db::Query *q = dataSet();
    // canDelete comes first, so q is not null by the time RecordCount is called.
    if (!canDelete() || q->RecordCount() == 0)
        return false;
    if (m_deleteHook)
        return runAction(m_deleteHook);
    if (!confirm(QStringLiteral("Zmazať záznam?")))
        return false;
    return runAction([q] { q->Delete(); });
}

// Only with an active dataset: Ctrl+Delete deletes, Insert inserts, Down on the last row appends,
// and Escape cancels editing. The first three commit the open editor first and go no further when
// that commit fails. Every other key goes to QTableView.
void DBGrid::keyPressEvent(QKeyEvent *event)
{
    db::Query *q = dataSet();
    if (q && q->Active()) {
        // The keypad modifier is masked out, so the keypad's Delete, Insert and Down keys act like
        // the others.
        const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
        switch (event->key()) {
        case Qt::Key_Delete:
            if (mods == Qt::ControlModifier) {
                if (commitOpenEditor())
                    deleteCurrentRow();
                event->accept();
                return;
            }
            break;
        case Qt::Key_Insert:
            if (mods == Qt::NoModifier && canInsert()) {
                if (commitOpenEditor())
                    runAction([q] { q->Insert(); });
                event->accept();
                return;
            }
            break;
        case Qt::Key_Down:
            if (mods == Qt::NoModifier && canInsert()) {
                const int n = q->RecordCount();
                // n == 0 covers an empty dataset, which has no last row; with 5 rows, Down appends
                // only from row 4.
                if (n == 0 || q->currentRow() == n - 1) {
                    // The text in the cell makes the row a changed one; an untouched new row is
                    // already the one to fill in.
                    if (commitOpenEditor() && !(q->State() == db::DatasetState::Insert && !q->Modified()))
                        runAction([q] { q->Append(); });
                    event->accept();
                    return;
                }
            }
            break;
        case Qt::Key_Escape:
            // While the dataset is not editing, Escape goes to the view.
            if (q->IsEditing()) {
                runAction([q] { q->Cancel(); });
                event->accept();
                return;
            }
            break;
        default:
            break;
        }
    }
    QTableView::keyPressEvent(event);
}

void DBGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    QTableView::mouseDoubleClickEvent(event);
    // Over empty space indexAt gives an invalid index, so the signal then carries row -1.
    emit rowDoubleClicked(indexAt(event->position().toPoint()).row());
}

void DBGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    // The base class commits an open editor to the row being left.
    QTableView::currentChanged(current, previous);
    // Skips the moves that followDataSet makes and those made while the model handles a dataset
    // notification, so that view and dataset do not chase each other.
    if (m_following || m_model->isHandlingNotification() || !current.isValid())
        return;
    db::Query *q = dataSet();
    if (!q || !q->Active() || current.row() == q->currentRow())
        return;
    // Posts the row being left (or drops an untouched new one, which may shift the rows).
    const int row = current.row();
    runAction([q, row] { q->GotoRow(row); });
    // A refused post keeps the dataset on its row; show that row.
    followDataSet(m_model->currentRow());
}

void DBGrid::followDataSet(int row)
{
    if (row < 0 || row >= m_model->rowCount() || m_model->columnCount() == 0)
        return;
    const QModelIndex cur = currentIndex();
    if (cur.isValid() && cur.row() == row)
        return;
    // The column stays where it was when possible: column 7 in a grid of 5 columns becomes 4, and
    // with nothing current it is 0.
    const int column = cur.isValid() ? std::min(cur.column(), m_model->columnCount() - 1) : 0;
    const QModelIndex target = m_model->index(row, std::max(column, 0));
    QScopedValueRollback<bool> guard(m_following, true);
    QItemSelectionModel::SelectionFlags how = QItemSelectionModel::ClearAndSelect;
    if (selectionBehavior() == SelectRows)
        how |= QItemSelectionModel::Rows;
    // A row-selecting grid selects the whole row along with the current cell.
    selectionModel()->setCurrentIndex(target, how);
    scrollTo(target);
}

bool DBGrid::viewportEvent(QEvent *event)
{
    // Every resize of the viewport spreads the columns over the new width.
    if (event->type() == QEvent::Resize)
        layoutColumns();
    return QTableView::viewportEvent(event);
}

namespace {

// How many rows tell a column's usual content; a date always shows whole.
constexpr int SampleRows = 100;
// The sample date whose display text sets the width every date column needs.
const QDateTime WidestDate(QDate(2028, 12, 28), QTime(23, 58, 58));

}  // namespace

void DBGrid::scheduleMeasure()
{
    // Long lists keep what their first rows gave; one measure for a burst of changes.
    if (m_measurePending || m_model->rowCount() > SampleRows)
        return;
    m_measurePending = true;
    // The queued call runs after the change that raised the signal has reached the model.
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_measurePending = false;
            // An open cell editor keeps its column as it is.
            if (openEditor())
                return;
            const std::vector<int> before = m_contentWidths;
            measureColumns();
            if (m_contentWidths != before)
                layoutColumns();
        },
        Qt::QueuedConnection);
}

// Fills four per-column vectors for layoutColumns. They hold the title width and the content
// width, which is the widest of the title, the widest date, the check box, or the text that nine
// in ten sampled rows fit. They also hold the full width for the longest sampled text, and whether
// the column holds dates.
void DBGrid::measureColumns()
{
    const int n = std::min(int(m_columns.size()), m_model->columnCount());
    m_contentWidths.assign(std::size_t(std::max(n, 0)), 0);
    m_titleWidths.assign(std::size_t(std::max(n, 0)), 0);
    m_fullWidths.assign(std::size_t(std::max(n, 0)), 0);
    m_dateColumns.assign(std::size_t(std::max(n, 0)), false);
    const QFontMetrics cellFont(font());
    // The title of the current cell's column is drawn bold.
    QFont bold = horizontalHeader()->font();
    bold.setBold(true);
    const QFontMetrics titleFont(bold);
    QStyle *st = style();
    // Room around a cell's text and a title's text, as the style draws them.
    const int cellPadding = 2 * (st->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1) + 4;
    const int titlePadding = 2 * st->pixelMetric(QStyle::PM_HeaderMargin, nullptr, this) + 4;
    // The column sorted by shows its mark beside the title.
    const db::Query *q = dataSet();
    const QString sortedBy = m_sortable && q ? q->SortField() : QString();
    const int markWidth = st->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, this) + 6;
    const int rows = std::min(m_model->rowCount(), SampleRows);
    for (int c = 0; c < n; ++c) {
        const db::Field *field = m_model->fieldAt(c);
        // Room for the sort mark is kept only for the column whose field name matches the sort
        // field (compared without case), and only while the grid is sortable.
        const bool marked = field && !sortedBy.isEmpty() && field->FieldName().compare(sortedBy, Qt::CaseInsensitive) == 0;
        int width = titleFont.horizontalAdvance(m_model->headerData(c, Qt::Horizontal).toString()) + titlePadding
                    + (marked ? markWidth : 0);
        m_titleWidths[std::size_t(c)] = width;
        // A date column is at least as wide as the sample date in its display format;
        // layoutColumns then gives it exactly its content width.
        if (field && db::isDateKind(field->DataType())) {
            m_dateColumns[std::size_t(c)] = true;
            width = std::max(width, cellFont.horizontalAdvance(m_model->displayTextOf(c, WidestDate)) + cellPadding);
        }
        // A boolean column shown as check boxes needs only the indicator, so its text is not
        // sampled and its full width is its content width.
        if (field && field->DataType() == db::FieldKind::Boolean && booleanCheckBoxes()) {
            width = std::max(width, st->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, this) + cellPadding);
        } else if (rows > 0) {
            std::vector<int> texts;
            texts.reserve(std::size_t(rows));
            for (int r = 0; r < rows; ++r)
                texts.push_back(cellFont.horizontalAdvance(m_model->data(m_model->index(r, c)).toString()));
            // The usual text, not the one long exception: nine in ten rows show whole.
            std::sort(texts.begin(), texts.end());
            // rows > 0 keeps texts non-empty. With 100 widths the index is (900 + 9) / 10 - 1 =
            // 89, the 90th narrowest; with 3 it is (27 + 9) / 10 - 1 = 2, the widest; with 1 it is
            // 0.
            const int usual = texts[(texts.size() * 9 + 9) / 10 - 1];
            // The full width is what a filling column wants in layoutColumns.
            m_fullWidths[std::size_t(c)] = std::max(width, texts.back() + cellPadding);
            width = std::max(width, usual + cellPadding);
        }
        m_contentWidths[std::size_t(c)] = width;
        m_fullWidths[std::size_t(c)] = std::max(m_fullWidths[std::size_t(c)], width);
    }
}

// Every column starts at its content width, within limits. Spare room goes first to the filling
// columns (not fixed, not dragged) in proportion to what they lack of their full width, and what
// is left goes to one column. A shortage is taken from the filling columns down to a floor.
// m_layingOut keeps the resizes this makes from counting as the user's.
void DBGrid::layoutColumns()
{
    if (m_columns.isEmpty() || m_layingOut)
        return;
    QScopedValueRollback<bool> guard(m_layingOut, true);
    const int n = std::min(int(m_columns.size()), m_model->columnCount());
    if (int(m_contentWidths.size()) != n)
        measureColumns();
    const int available = viewport()->width();
    // A text column may take up to two fifths of the grid before its text is cut.
    const int cap = std::max(available * 2 / 5, 60);
    const std::size_t count = std::size_t(n);
    std::vector<int> widths(count, 0), wanted(count, 0);
    std::vector<bool> filling(count, false);
    for (int i = 0; i < n; ++i) {
        const std::size_t k = std::size_t(i);
        const DBGridColumn &def = m_columns[i];
        // A fixed column never goes below its definition width, and any other never below
        // minimumFillWidth.
        const int least = def.fixed ? def.width : minimumFillWidth;
        wanted[k] = std::max(least, m_fullWidths[k]);
        // A dragged column keeps its width exactly and neither fills nor gives way.
        if (m_userWidths.contains(i)) {
            widths[k] = m_userWidths.value(i);
            continue;
        }
        filling[k] = !def.fixed;
        // A date whole; a text cut at the cap, a fixed column's title never.
        widths[k] = m_dateColumns[k] ? m_contentWidths[k]
                                     : std::max({least, std::min(m_contentWidths[k], cap), def.fixed ? m_titleWidths[k] : 0});
    }
    int total = std::accumulate(widths.begin(), widths.end(), 0);
    if (total < available) {
        int extra = available - total;
        // Filling columns first get what their longest text wants...
        int deficit = 0;
        for (int i = 0; i < n; ++i)
            deficit += filling[std::size_t(i)] ? wanted[std::size_t(i)] - widths[std::size_t(i)] : 0;
        if (deficit > 0) {
            const int share = std::min(extra, deficit);
            int given = 0;
            for (int i = 0; i < n; ++i) {
                const std::size_t k = std::size_t(i);
                if (!filling[k] || wanted[k] <= widths[k])
                    continue;
                // With 100 spare pixels and shortfalls of 150 and 50, the shares are 100 * 150 /
                // 200 = 75 and 100 * 50 / 200 = 25.
                const int part = int(qint64(share) * (wanted[k] - widths[k]) / deficit);
                widths[k] += part;
                given += part;
            }
            // What rounding kept back stays in extra for the receiver.
            extra -= given;
        }
        // ... and the widest of them takes the rest; without filling columns, the widest text.
        int receiver = -1;
        for (int pass = 0; pass < 2 && receiver < 0; ++pass) {
            for (int i = 0; i < n; ++i) {
                const std::size_t k = std::size_t(i);
                // The second pass runs only when no column fills; it chooses among columns that
                // are not dates and not dragged, and if none qualifies the spare pixels stay
                // unused.
                const bool candidate = pass == 0 ? filling[k] : !m_dateColumns[k] && !m_userWidths.contains(i);
                if (candidate && (receiver < 0 || wanted[k] > wanted[std::size_t(receiver)]))
                    receiver = i;
            }
        }
        if (receiver >= 0)
            widths[std::size_t(receiver)] += extra;
    } else if (total > available) {
        // Too narrow: the filling columns give way down to their titles; then the grid scrolls.
        int room = 0;
        std::vector<int> floors(count, 0);
        for (int i = 0; i < n; ++i) {
            const std::size_t k = std::size_t(i);
            // A column of width 300 with content 120 has a floor of max(minimumFillWidth, 80); a
            // column with no content width has minimumFillWidth.
            floors[k] = std::max(minimumFillWidth, std::min(widths[k], m_contentWidths[k] > 0 ? std::min(m_contentWidths[k], 80) : 0));
            if (filling[k])
                room += widths[k] - floors[k];
        }
        // The cut never exceeds the room, so no filling column goes below its floor.
        const int cut = std::min(room, total - available);
        int taken = 0;
        if (room > 0) {
            for (int i = 0; i < n; ++i) {
                const std::size_t k = std::size_t(i);
                if (!filling[k])
                    continue;
                // A cut of 50 over columns with 30 and 70 pixels of room takes 15 and 35.
                const int part = int(qint64(cut) * (widths[k] - floors[k]) / room);
                widths[k] -= part;
                taken += part;
            }
        }
        // What the shares left over in rounding, a pixel from each.
        for (bool more = true; taken < cut && more;) {
            more = false;
            for (int i = 0; i < n && taken < cut; ++i) {
                const std::size_t k = std::size_t(i);
                if (filling[k] && widths[k] > floors[k]) {
                    --widths[k];
                    ++taken;
                    more = true;
                }
            }
        }
    }
    QHeaderView *header = horizontalHeader();
    // These resizes emit sectionResized; m_layingOut is still set, so none of them is recorded as
    // dragged.
    for (int i = 0; i < n; ++i)
        header->resizeSection(i, widths[std::size_t(i)]);
}

// Ignored during layoutColumns' own resizes and for sections without a definition. The layout is
// queued, so it runs after the header has finished handling this resize.
void DBGrid::sectionResizedByUser(int section, int newSize)
{
    if (m_layingOut || section < 0 || section >= m_columns.size())
        return;
    // A column the user sized keeps that width; the others make room.
    m_userWidths.insert(section, newSize);
    QMetaObject::invokeMethod(this, &DBGrid::layoutColumns, Qt::QueuedConnection);
}

// Measures again, because a sortable grid keeps room beside the sorted column's title for the
// mark.
void DBGrid::setSortable(bool sortable)
{
    m_sortable = sortable;
    QHeaderView *header = horizontalHeader();
    header->setSectionsClickable(sortable);
    header->setSortIndicatorShown(sortable);
    measureColumns();
    layoutColumns();
    updateSortIndicator();
}

// A click on the column sorted ascending sorts it descending; any other click, including one on a
// column sorted descending, sorts ascending. Nothing is sorted if the open editor cannot be
// committed.
bool DBGrid::sortByHeader(int column)
{
    db::Query *q = dataSet();
    const db::Field *field = m_model->fieldAt(column);
    if (!q || !q->Active() || !field)
        return false;
    const QString name = field->FieldName();
    const bool descending = name.compare(q->SortField(), Qt::CaseInsensitive) == 0 && !q->SortDescending();
    if (!commitOpenEditor())
        return false;
    const bool sorted = runAction([q, name, descending] { q->setSort(name, descending); });
    updateSortIndicator();
    return sorted;
}

void DBGrid::updateSortIndicator()
{
    if (!m_sortable)
        return;
    const db::Query *q = dataSet();
    // With no active dataset or no sort field the section is -1, which leaves no section marked.
    const int column = q && !q->SortField().isEmpty() ? m_model->columnOf(q->SortField()) : -1;
    horizontalHeader()->setSortIndicator(column, q && q->SortDescending() ? Qt::DescendingOrder : Qt::AscendingOrder);
}

// Commits the open editor, then posts a row in editing with CheckBrowseMode. It returns true only
// with nothing left pending. On failure it returns false, sets *error when one is given, and puts
// the typed values back in a new edit when the row has left editing.
bool DBGrid::storePendingEdit(QString *error)
{
    db::Query *q = dataSet();
    if (!q || !q->Active())
        return true;
    // A commit that raised editFailed returns before closeEditor, so the editor stays open with
    // its text.
    if (QWidget *editor = openEditor()) {
        const int errors = m_editErrors;
        commitData(editor);
        if (m_editErrors != errors) {
            if (error)
                *error = QStringLiteral("Text v bunke nie je možné zapísať do záznamu.");
            return false;
        }
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
    // A row not in editing passes unless the dataset still holds updates it has not applied.
    if (!q->IsEditing())
        return !q->UpdatesPending();
    // What was typed, so that a row refused on its way to the database is in editing again with
    // it: the clerk corrects it or lets it go, nothing typed goes by itself.
    std::vector<std::pair<int, QVariant>> typed;
    for (int i = 0; i < q->FieldCount(); ++i) {
        const db::Field &field = q->Fields(i);
        // Only values that differ from the stored ones are kept.
        if (field.Value() != field.OldValue())
            typed.emplace_back(i, field.Value());
    }
    auto refused = [&](const QString &reason) {
        if (error)
            *error = reason;
        // A row still in editing has kept its values, so they are put back only when the refusal
        // took it out of editing.
        if (!q->IsEditing() && !typed.empty()) {
            try {
                q->Edit();
                for (const auto &[i, value] : typed)
                    q->Fields(i).setValue(value);
            } catch (...) {
                // The row takes the text no more (its rules changed meanwhile): it stays as stored.
                if (q->IsEditing())
                    q->Cancel();
            }
        }
        return false;
    };
    try {
        // An exception from the post becomes the reason for the refusal.
        q->CheckBrowseMode();
    } catch (...) {
        return refused(util::currentErrorText());
    }
    // A row the database refused, with its reason already shown.
    if (q->UpdatesPending())
        return refused(QStringLiteral("Zmeny záznamu sa nepodarilo zapísať do databázy."));
    return true;
}

}  // namespace widgets
