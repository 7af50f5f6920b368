#pragma once

#include "db/Types.h"

#include <QObject>
#include <vector>

namespace db {

class Query;
class Field;
class DataSource;

// What a dataset tells the controls bound to it.
enum class DataEvent {
    ActiveChanged,   // opened or closed
    DataSetChanged,  // rows may all be different (reopen, filter, enable controls)
    Scrolled,        // the current row moved
    RecordChanged,   // a value of the current row changed
    StateChanged,    // browse / edit / insert
    RowsAboutToBeInserted,
    RowsInserted,
    RowsAboutToBeRemoved,
    RowsRemoved,
    UpdateRecord,    // the row is about to be posted: controls write what the user typed
    UpdatesConfirmed,  // pending changes are now in the database (ConfirmUpdates)
};

// A control's connection to a data source. Override the notifications you need.
class DataLink {
public:
    DataLink() = default;
    virtual ~DataLink();
    DataLink(const DataLink &) = delete;
    DataLink &operator=(const DataLink &) = delete;

    void setDataSource(DataSource *source);
    DataSource *dataSource() const { return m_source; }
    Query *dataSet() const;
    // The data source has an open dataset.
    bool Active() const;
    bool ReadOnly = false;
    // A visual link is silenced by DisableControls (a non-visual one is not).
    bool VisualControl = true;
    // Puts the dataset into edit mode if its source allows; false when it cannot be edited.
    bool Edit();

protected:
    friend class DataSource;
    virtual void ActiveChanged() {}
    virtual void DataSetChanged() {}
    // The current row moved by distance rows (0 when unknown); by default the same as DataSetChanged.
    virtual void DataSetScrolled(int distance);
    // field is null when the whole row changed.
    virtual void RecordChanged(Field *field);
    virtual void StateChanged() {}
    // Write a value the user typed but the control has not handed to its field yet.
    virtual void UpdateData() {}
    // Rows [first, first + count) of the visible rows, 0-based.
    virtual void RowsAboutToBeInserted(int /*first*/, int /*count*/) {}
    virtual void RowsInserted() {}
    virtual void RowsAboutToBeRemoved(int /*first*/, int /*count*/) {}
    virtual void RowsRemoved() {}
    // Some pending changes are now in the database; Query::UpdatePending tells which rows still wait.
    virtual void UpdatesConfirmed() {}

private:
    DataSource *m_source = nullptr;
};

// Connects a dataset to any number of data links.
class DataSource : public QObject {
    Q_OBJECT
public:
    explicit DataSource(QObject *parent = nullptr) : QObject(parent) {}
    ~DataSource() override;

    Query *DataSet() const { return m_dataSet; }
    void setDataSet(Query *dataSet);
    // Typing into a bound control puts the dataset into edit mode.
    bool AutoEdit = true;
    bool Enabled = true;
    DatasetState State() const;

    // Called by the dataset.
    void notify(DataEvent event, Field *field = nullptr, int first = 0, int count = 0);

signals:
    void stateChanged();
    void dataChanged();

private:
    friend class DataLink;
    friend class Query;
    void addLink(DataLink *link);
    void removeLink(DataLink *link);
    Query *m_dataSet = nullptr;
    std::vector<DataLink *> m_links;
};

}  // namespace db
