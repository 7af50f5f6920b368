#pragma once

#include "db/DataSource.h"

#include <QAbstractTableModel>
#include <QStringList>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

namespace db {

class Field;
class Query;

// A grid's view of a data source. The row count follows the dataset's notifications (not
// RecordCount() at the time of asking), so the model stays consistent for the views while rows
// come and go underneath. Cells are read with Query::valueAt, which never moves the current row.
//
// Editing in place moves the dataset to the edited row and puts it into edit mode through the
// data source on the first real change; the row stays in edit mode until the grid leaves it
// (CheckBrowseMode), as desktop data grids do. Errors of the dataset never reach Qt: setData
// reports them through editFailed().
class DatasetModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit DatasetModel(QObject *parent = nullptr);
    ~DatasetModel() override;

    void setDataSource(DataSource *source);
    DataSource *dataSource() const;
    Query *dataSet() const;  // null without a source or dataset
    bool isActive() const;   // the source has an open dataset

    // Columns by field name (matched without case); an empty list shows every field of the
    // dataset in its order. A title left empty falls back to the field's DisplayLabel, then to
    // its name. A name the dataset does not have gives an empty column.
    // A display format (FormatSettings' classic formats) changes how a date, time or number
    // column shows its values; empty: the field's own text.
    void setColumns(const QStringList &fieldNames, const QStringList &titles = QStringList(),
                    const QStringList &displayFormats = QStringList());
    QStringList columnFieldNames() const { return m_columnNames; }
    // The field shown in a column; null when inactive or when the dataset lacks it.
    Field *fieldAt(int column) const;
    // The column showing a field (matched without case), -1 when none.
    int columnOf(const QString &fieldName) const;
    // The text a value would show as in a column (its field's kind and the column's format);
    // empty when the column has no field. For sizing columns to values not in the rows.
    QString displayTextOf(int column, const QVariant &value) const;

    // No cell can be edited (check boxes included).
    bool isReadOnly() const { return m_readOnly; }
    void setReadOnly(bool readOnly);
    // Columns never edited in place, by column; missing entries are editable.
    void setReadOnlyColumns(std::vector<bool> readOnly);
    // Asked before a row is opened for a change of a cell (the dataset on that row); throwing
    // refuses the change (reported through editFailed).
    void setEditCheck(std::function<void(const Field &)> check) { m_editCheck = std::move(check); }
    // Boolean fields: a check box without text (true) or their text (false).
    bool booleanCheckBoxes() const { return m_checkBoxes; }
    void setBooleanCheckBoxes(bool on);

    // The dataset's current row, 0-based; -1 when none.
    int currentRow() const;
    // True while the model handles a notification of the dataset; views must not move the
    // dataset then (it is in the middle of an operation).
    bool isHandlingNotification() const { return m_notifying > 0; }
    // Puts the dataset on the row and opens it for editing, as the first change in a cell does.
    // False when the row cannot be edited (read-only, the source does not edit, a rule refused).
    bool beginEdit(int row, int column = -1);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // EditRole: a QString goes through Field::setAsString (the locale's formats), anything
    // else through Field::setValue. CheckStateRole toggles a boolean field.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

signals:
    // The dataset's current row is (now) row; sent after moves, resets and state changes so a
    // view can follow. -1: no current row.
    void currentRowChanged(int row);
    // The dataset refused an edit made through setData.
    void editFailed(const QString &message);
    // The current row is about to be posted: a view hands over what an open cell editor holds.
    void updateRecordRequested();

private:
    class Link;
    friend class Link;

    void onActiveChanged();
    void onDataSetChanged();
    void onScrolled();
    void onRecordChanged(Field *field);
    void onStateChanged();
    void onRowsAboutToBeInserted(int first, int count);
    void onRowsInserted();
    void onRowsAboutToBeRemoved(int first, int count);
    void onRowsRemoved();
    void onUpdateData();

    void resetFromDataSet();
    void resolveColumns();
    void currentRowDataChanged();
    Field *editableField(const QModelIndex &index) const;
    bool applyEdit(int row, Field &field, const QVariant &value, int role);

    std::unique_ptr<Link> m_link;
    QStringList m_columnNames;
    QStringList m_columnTitles;
    QStringList m_displayFormats;
    std::vector<int> m_fieldIndexes;  // per column; -1 when the dataset lacks the field
    std::vector<bool> m_readOnlyColumns;
    std::function<void(const Field &)> m_editCheck;
    int m_rowCount = 0;
    int m_pendingCount = 0;           // rows announced by an "about to" notification
    int m_notifying = 0;
    bool m_flushing = false;  // an open editor is handing its text to the row being posted
    std::exception_ptr m_flushError;
    bool m_resetAfterRemove = false;
    bool m_readOnly = false;
    bool m_checkBoxes = true;
    bool m_destroying = false;
};

}  // namespace db
