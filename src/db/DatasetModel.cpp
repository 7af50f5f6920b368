/*
 * Presents a Query to Qt views as a QAbstractTableModel. A private non-visual DataLink forwards
 * dataset events to on* handlers, which turn them into model resets, row insert and remove
 * brackets, and dataChanged signals. Edits from a view go back through the same link into the
 * dataset. Columns are field names, or every field when none are given, and are resolved to field
 * indexes on each reset. m_rowCount is the model's own row count and changes only inside the
 * begin/end pairs Qt requires. m_notifying marks code running inside a notification; setData then
 * refuses input unless m_flushing is handing an open editor's text over for a post.
 */
#include "db/DatasetModel.h"

#include "db/Field.h"
#include "db/Query.h"
#include "platform/FormatSettings.h"
#include "util/ErrorText.h"

#include <QScopedValueRollback>
#include <algorithm>

namespace db {

// Not a visual link: the model must see every structural change even while controls are
// disabled, or its row count would drift from the dataset. It ignores moves meanwhile itself.
class DatasetModel::Link : public DataLink {
public:
    explicit Link(DatasetModel &model) : m_model(model) { VisualControl = false; }

protected:
    void ActiveChanged() override { m_model.onActiveChanged(); }
    void DataSetChanged() override { m_model.onDataSetChanged(); }
    void DataSetScrolled(int) override { m_model.onScrolled(); }
    void RecordChanged(Field *field) override { m_model.onRecordChanged(field); }
    void StateChanged() override { m_model.onStateChanged(); }
    void RowsAboutToBeInserted(int first, int count) override { m_model.onRowsAboutToBeInserted(first, count); }
    void RowsInserted() override { m_model.onRowsInserted(); }
    void RowsAboutToBeRemoved(int first, int count) override { m_model.onRowsAboutToBeRemoved(first, count); }
    void RowsRemoved() override { m_model.onRowsRemoved(); }
    void UpdateData() override { m_model.onUpdateData(); }

private:
    DatasetModel &m_model;
};

DatasetModel::DatasetModel(QObject *parent) : QAbstractTableModel(parent), m_link(std::make_unique<Link>(*this)) {}

DatasetModel::~DatasetModel()
{
    // Set before detaching: detaching sends ActiveChanged, and the handlers then return early
    // instead of resetting a model that is being destroyed.
    m_destroying = true;
    m_link->setDataSource(nullptr);
}

void DatasetModel::setDataSource(DataSource *source)
{
    m_link->setDataSource(source);
}

DataSource *DatasetModel::dataSource() const
{
    return m_link->dataSource();
}

Query *DatasetModel::dataSet() const
{
    return m_link->dataSet();
}

bool DatasetModel::isActive() const
{
    return m_link->Active();
}

void DatasetModel::setColumns(const QStringList &fieldNames, const QStringList &titles, const QStringList &displayFormats)
{
    beginResetModel();
    m_columnNames = fieldNames;
    m_columnTitles = titles;
    m_displayFormats = displayFormats;
    // Resolved between begin and end of the reset, so views never read a column count that is
    // halfway changed.
    resolveColumns();
    endResetModel();
}

void DatasetModel::resolveColumns()
{
    m_fieldIndexes.clear();
    const Query *q = isActive() ? dataSet() : nullptr;
    // With no names, every field of the open query becomes a column. With names, each name gets a
    // slot even when it is not found, so the column count matches the name list even while the
    // dataset is closed.
    if (m_columnNames.isEmpty()) {
        if (q) {
            for (int i = 0; i < q->FieldCount(); ++i)
                m_fieldIndexes.push_back(i);
        }
        return;
    }
    for (const QString &name : m_columnNames) {
        const Field *f = q ? q->FindField(name.trimmed()) : nullptr;
        // -1 marks a name that did not resolve; fieldAt returns null for it, and the cells stay
        // empty.
        m_fieldIndexes.push_back(f ? f->Index() : -1);
    }
}

Field *DatasetModel::fieldAt(int column) const
{
    const Query *q = dataSet();
    if (!q || !q->Active() || column < 0 || column >= int(m_fieldIndexes.size()))
        return nullptr;
    const int fi = m_fieldIndexes[std::size_t(column)];
    // Checked against the current field count, since indexes resolved earlier may outlive a change
    // of fields.
    if (fi < 0 || fi >= q->FieldCount())
        return nullptr;
    return &q->Fields(fi);
}

int DatasetModel::columnOf(const QString &fieldName) const
{
    for (int c = 0; c < columnCount(); ++c) {
        if (const Field *f = fieldAt(c)) {
            if (f->FieldName().compare(fieldName, Qt::CaseInsensitive) == 0)
                return c;
        } else if (c < m_columnNames.size() && m_columnNames[c].compare(fieldName, Qt::CaseInsensitive) == 0) {
            return c;
        }
    }
    return -1;
}

void DatasetModel::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    m_link->ReadOnly = readOnly;
}

void DatasetModel::setReadOnlyColumns(std::vector<bool> readOnly)
{
    m_readOnlyColumns = std::move(readOnly);
}

void DatasetModel::setBooleanCheckBoxes(bool on)
{
    if (on == m_checkBoxes)
        return;
    m_checkBoxes = on;
    // Check rendering changes for every cell, so the whole table is marked changed rather than
    // reset.
    if (m_rowCount > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(m_rowCount - 1, columnCount() - 1));
}

int DatasetModel::currentRow() const
{
    const Query *q = dataSet();
    if (!q || !q->Active())
        return -1;
    const int row = q->currentRow();
    // A dataset row beyond the model's count, such as one the model has not yet been told was
    // inserted, reports -1 instead of an index the view does not have.
    return row >= 0 && row < m_rowCount ? row : -1;
}

int DatasetModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rowCount;
}

int DatasetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_fieldIndexes.size());
}

namespace {

QString displayText(const Field &f, const QVariant &value, const QString &format)
{
    if (format.isEmpty() || !value.isValid() || value.isNull())
        return f.textOf(value);
    const auto &fs = platform::FormatSettings::current();
    if (isDateKind(f.DataType()))
        return fs.formatDateTime(format, value.toDateTime());
    if (f.DataType() == FieldKind::Integer || f.DataType() == FieldKind::Float)
        return fs.formatFloat(format, value.toDouble());
    return f.textOf(value);
}

}  // namespace

QString DatasetModel::displayTextOf(int column, const QVariant &value) const
{
    const Field *f = fieldAt(column);
    // The value is first brought to the field's canonical form, so the format sees the type the
    // dataset stores.
    return f ? displayText(*f, f->toCanonical(value), m_displayFormats.value(column)) : QString();
}

QVariant DatasetModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rowCount)
        return QVariant();
    const Field *f = fieldAt(index.column());
    if (!f)
        return QVariant();
    const Query &q = f->DataSet();
    // A stale row (the dataset changed while the model was not told) reads as empty.
    if (index.row() >= q.RecordCount())
        return QVariant();
    // In checkbox mode a Boolean cell has no display text and answers CheckStateRole; otherwise it
    // shows text and has no check state.
    const bool check = m_checkBoxes && f->DataType() == FieldKind::Boolean;
    switch (role) {
    case Qt::DisplayRole:
        if (check)
            return QVariant();
        return displayText(*f, q.valueAt(index.row(), f->Index()), m_displayFormats.value(index.column()));
    case Qt::EditRole:
        return q.valueAt(index.row(), f->Index());
    case Qt::CheckStateRole:
        if (!check)
            return QVariant();
        return q.valueAt(index.row(), f->Index()).toBool() ? Qt::Checked : Qt::Unchecked;
    case Qt::TextAlignmentRole:
        if (f->DataType() == FieldKind::Integer || f->DataType() == FieldKind::Float)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant();
    default:
        return QVariant();
    }
}

QVariant DatasetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role != Qt::DisplayRole || section < 0 || section >= columnCount())
        return QVariant();
    if (section < m_columnTitles.size() && !m_columnTitles[section].isEmpty())
        return m_columnTitles[section];
    if (const Field *f = fieldAt(section))
        return f->DisplayLabel.isEmpty() ? f->FieldName() : f->DisplayLabel;
    return section < m_columnNames.size() ? m_columnNames[section] : QString();
}

Field *DatasetModel::editableField(const QModelIndex &index) const
{
    if (m_readOnly || !index.isValid() || index.row() >= m_rowCount)
        return nullptr;
    Field *f = fieldAt(index.column());
    if (!f || f->ReadOnly || f->DataType() == FieldKind::Blob)
        return nullptr;
    if (std::size_t(index.column()) < m_readOnlyColumns.size() && m_readOnlyColumns[std::size_t(index.column())])
        return nullptr;
    // fieldAt returns a field only when the link has a source with an open dataset, so source is
    // not null here.
    const DataSource *source = dataSource();
    // Without AutoEdit only the row already being edited takes input.
    if (!source->AutoEdit && !((dataSet() && dataSet()->IsEditing()) && index.row() == dataSet()->currentRow()))
        return nullptr;
    return f;
}

Qt::ItemFlags DatasetModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags result = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    if (const Field *f = editableField(index))
        result |= (m_checkBoxes && f->DataType() == FieldKind::Boolean) ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable;
    return result;
}

bool DatasetModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Never from inside a notification (the dataset is in the middle of an operation), except
    // the text of an open editor handed over for the row being posted.
    if (m_notifying > 0 && !m_flushing)
        return false;
    Field *f = editableField(index);
    if (!f)
        return false;
    // During a flush only the current row, the one being posted, takes the handed-over text.
    if (m_flushing && index.row() != f->DataSet().currentRow())
        return false;
    const bool check = m_checkBoxes && f->DataType() == FieldKind::Boolean;
    // The role must fit the cell: EditRole for ordinary cells, CheckStateRole for checkbox
    // Booleans. A CheckStateRole set on a text cell returns false.
    if (!(role == Qt::EditRole && !check) && !(role == Qt::CheckStateRole && check))
        return false;
    try {
        return applyEdit(index.row(), *f, value, role);
    } catch (...) {
        // Handed over for a post: the post must stop with the error, which leaves Qt's code first.
        if (m_flushing) {
            // onUpdateData rethrows this once the signal has returned.
            m_flushError = std::current_exception();
            return false;
        }
        emit editFailed(util::currentErrorText());
    }
    return false;
}

bool DatasetModel::applyEdit(int row, Field &field, const QVariant &value, int role)
{
    Query &q = field.DataSet();
    // Qt sends a check state as an int; only Qt::Checked becomes true, anything else false.
    const QVariant wanted = role == Qt::CheckStateRole ? QVariant(value.toInt() == Qt::Checked)
                                                       : field.toCanonical(value);
    // Leaving the current row posts its change or drops an untouched new row, which may shift
    // the rows; GotoRow still finds the edited one.
    if (row != q.currentRow() && !q.GotoRow(row))
        return false;
    // An unchanged value returns true without entering edit mode, so a view committing an
    // untouched editor starts no edit.
    if (sameValue(wanted, field.Value()))
        return true;
    // The text of an open editor handed over for a post was checked when its change began.
    if (m_editCheck && !m_flushing)
        m_editCheck(field);
    // When the dataset cannot enter edit mode (read-only link, AutoEdit off), nothing is written
    // and false is returned.
    if (!q.IsEditing() && !m_link->Edit())
        return false;
    field.setValue(wanted);
    return true;
}

void DatasetModel::onUpdateData()
{
    if (m_destroying)
        return;
    // m_flushing opens setData for calls made while updateRecordRequested is being emitted; it is
    // cleared again before any rethrow.
    m_flushing = true;
    m_flushError = nullptr;
    emit updateRecordRequested();
    m_flushing = false;
    // std::exchange clears the stored error as it is thrown, so the next flush starts clean.
    if (m_flushError)
        std::rethrow_exception(std::exchange(m_flushError, nullptr));
}

bool DatasetModel::beginEdit(int row, int column)
{
    Query *q = dataSet();
    // Refused while a notification runs, since moving the row then would re-enter the dataset in
    // the middle of its operation.
    if (m_notifying > 0 || !q || !q->Active() || m_readOnly || row < 0 || row >= q->RecordCount())
        return false;
    try {
        if (row != q->currentRow() && !q->GotoRow(row))
            return false;
        // A negative column only moves to the row and enters edit mode, with no cell checked.
        if (column >= 0) {
            const Field *f = editableField(index(row, column));
            if (!f)
                return false;
            // m_editCheck may throw to veto the edit; the catch below reports that through
            // editFailed.
            if (m_editCheck)
                m_editCheck(*f);
        }
        return q->IsEditing() || m_link->Edit();
    } catch (...) {
        emit editFailed(util::currentErrorText());
    }
    return false;
}

void DatasetModel::onActiveChanged()
{
    if (m_destroying)
        return;
    // QScopedValueRollback restores the counter even when the reset throws, so m_notifying cannot
    // stay raised.
    const QScopedValueRollback notifying(m_notifying, m_notifying + 1);
    resetFromDataSet();
}

void DatasetModel::onDataSetChanged()
{
    if (m_destroying)
        return;
    const QScopedValueRollback notifying(m_notifying, m_notifying + 1);
    resetFromDataSet();
}

void DatasetModel::resetFromDataSet()
{
    beginResetModel();
    resolveColumns();
    const Query *q = dataSet();
    // Any half-finished insert or remove is dropped by the reset, so its pending count goes too.
    m_rowCount = isActive() ? q->RecordCount() : 0;
    m_pendingCount = 0;
    endResetModel();
    // A reset loses the view's current index, so the current row is announced again.
    emit currentRowChanged(currentRow());
}

void DatasetModel::onScrolled()
{
    // This link is non-visual and still gets moves while controls are disabled, so the model drops
    // them itself.
    if (m_destroying || dataSet()->ControlsDisabled())
        return;
    const QScopedValueRollback notifying(m_notifying, m_notifying + 1);
    emit currentRowChanged(currentRow());
}

void DatasetModel::onRecordChanged(Field *field)
{
    if (m_destroying || dataSet()->ControlsDisabled())
        return;
    const QScopedValueRollback notifying(m_notifying, m_notifying + 1);
    const int row = currentRow();
    if (row < 0)
        return;
    if (field) {
        for (int col = 0; col < columnCount(); ++col) {
            // A field may sit in several columns, so each one is refreshed; a field in columns 1
            // and 4 sends two dataChanged signals.
            if (m_fieldIndexes[std::size_t(col)] == field->Index())
                emit dataChanged(index(row, col), index(row, col));
        }
        return;
    }
    // A null field means the whole row changed.
    currentRowDataChanged();
    emit currentRowChanged(row);
}

void DatasetModel::onStateChanged()
{
    if (m_destroying || dataSet()->ControlsDisabled())
        return;
    const QScopedValueRollback notifying(m_notifying, m_notifying + 1);
    currentRowDataChanged();
    // Cancelling a new row moves the current row without a scroll notification.
    emit currentRowChanged(currentRow());
}

void DatasetModel::currentRowDataChanged()
{
    const int row = currentRow();
    if (row >= 0 && columnCount() > 0)
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void DatasetModel::onRowsAboutToBeInserted(int first, int count)
{
    if (m_destroying || count <= 0)
        return;
    const QScopedValueRollback notifying(m_notifying, m_notifying + 1);
    // A first beyond the model's rows appends: with m_rowCount 7, first 10 becomes 7, and count 2
    // inserts rows 7 and 8.
    first = std::clamp(first, 0, m_rowCount);
    beginInsertRows(QModelIndex(), first, first + count - 1);
    // Kept until RowsInserted; m_rowCount grows only then, as Qt's insert bracket closes.
    m_pendingCount = count;
}

void DatasetModel::onRowsInserted()
{
    // No begin was made (count was not positive, or the model is being destroyed), so there is no
    // bracket to close.
    if (m_destroying || m_pendingCount <= 0)
        return;
    const QScopedValueRollback notifying(m_notifying, m_notifying + 1);
    m_rowCount += m_pendingCount;
    m_pendingCount = 0;
    endInsertRows();
}

void DatasetModel::onRowsAboutToBeRemoved(int first, int count)
{
    if (m_destroying || count <= 0)
        return;
    const QScopedValueRollback notifying(m_notifying, m_notifying + 1);
    // Example: with m_rowCount 6, first 5 and count 3 reach row 7, which the model never had, so
    // no remove bracket is opened.
    if (first < 0 || first + count > m_rowCount) {
        // Rows the model never showed: start over once they are gone.
        m_resetAfterRemove = true;
        return;
    }
    beginRemoveRows(QModelIndex(), first, first + count - 1);
    m_pendingCount = count;
}

void DatasetModel::onRowsRemoved()
{
    if (m_destroying)
        return;
    const QScopedValueRollback notifying(m_notifying, m_notifying + 1);
    // No beginRemoveRows was called for these rows, so the model resets instead of closing a
    // bracket.
    if (m_resetAfterRemove) {
        m_resetAfterRemove = false;
        resetFromDataSet();
        return;
    }
    if (m_pendingCount <= 0)
        return;
    m_rowCount -= m_pendingCount;
    m_pendingCount = 0;
    endRemoveRows();
}

}  // namespace db
