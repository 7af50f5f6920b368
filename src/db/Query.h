#pragma once

#include "db/Connection.h"
#include "db/DataSource.h"
#include "db/Field.h"
#include "db/FilterExpression.h"
#include "db/RowStore.h"
#include "db/Types.h"
#include "util/Errors.h"

#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace db {

class Param {
public:
    explicit Param(QString name) : m_name(std::move(name)) {}
    const QString &Name() const { return m_name; }
    const QVariant &Value() const { return m_value; }
    void setValue(const QVariant &value) { m_value = value; }
    void setAsString(const QString &value) { m_value = value; }
    void setAsInteger(qlonglong value) { m_value = value; }
    void setAsFloat(double value) { m_value = value; }
    void setAsDateTime(const QDateTime &value) { m_value = value; }
    void setAsDate(const QDate &value) { m_value = value; }
    QString AsString() const { return m_value.toString(); }
    bool IsNull() const { return !m_value.isValid() || m_value.isNull(); }
    void Clear() { m_value = QVariant(); }

private:
    QString m_name;
    QVariant m_value;
};

class Query;

// A pending row the database refused: the query, the engine's error, what was being written.
struct UpdateRefusal {
    Query *query = nullptr;
    EDatabaseError error;
    UpdateKind kind = UpdateKind::Insert;
};

struct LocateOptions {
    bool caseInsensitive = false;
    bool partialKey = false;  // a text value matches when the field begins with it
};

// A query with the semantics of the desktop datasets the rules rely on: Open fetches every
// row into memory; Append/Insert/Edit put the current row into an edit buffer; Post runs
// BeforePost and keeps the row as a pending change; ApplyUpdates writes pending rows in the
// order they were posted, stopping at the first one the database refuses.
class Query {
public:
    explicit Query(Connection *connection = nullptr, QString name = QString());
    ~Query();
    Query(const Query &) = delete;
    Query &operator=(const Query &) = delete;

    QString Name;
    Connection *Database = nullptr;

    // SQL text; lines are joined by CR LF. Changing it closes the query and keeps the values
    // of parameters whose names stay.
    QStringList SQL() const { return m_sql; }
    void setSQL(const QStringList &lines);
    QString SQLText() const { return m_sql.join(QStringLiteral("\r\n")); }
    void setSQLText(const QString &text);
    // Own INSERT statement with ":field" parameters; empty: generated from the table.
    QString InsertSQL;
    // The table pending rows are written to; empty: the first table after FROM.
    QString UpdateTableName;

    // The order of the rows when the statement has no ORDER BY of its own: the sort column
    // (setSort) first, then these columns, e.g. "c_podatelne, d_posty, c_posty". Neither is part
    // of the SQL text, so a text that conditions are appended to stays valid.
    QString DefaultOrder;
    QString SortField() const { return m_sortField; }
    bool SortDescending() const { return m_sortDescending; }
    // Sorts by a field of the result (empty: DefaultOrder alone). An open query reads its rows
    // again in the new order and stays on the same record when its table has a key; refused
    // (and the order kept) while changes wait to be written. A name that is not a plain column
    // name is refused.
    void setSort(const QString &field, bool descending);
    // What Open runs: the SQL text and, when it takes one, the ORDER BY of the sort.
    QString StatementText() const;

    std::vector<Param> &Params() { return m_params; }
    Param &ParamByName(const QString &name);
    Param *FindParam(const QString &name);

    void Open();
    void Close();
    bool Active() const { return m_state != DatasetState::Inactive; }
    void setActive(bool active) { active ? Open() : Close(); }
    // Runs a statement that returns no rows; returns the number of rows changed.
    int ExecSQL();
    // Closes and opens again, staying on the same row when it is still there. Refused while
    // changes wait to be written.
    void Refresh();
    DatasetState State() const { return m_state; }
    // The current row is in edit or insert state.
    bool IsEditing() const { return m_state == DatasetState::Edit || m_state == DatasetState::Insert; }

    int FieldCount() const { return int(m_fields.size()); }
    Field &Fields(int index) const { return *m_fields.at(std::size_t(index)); }
    // Field names compare without case. FieldByName raises for an unknown name.
    Field &FieldByName(const QString &name) const;
    Field *FindField(const QString &name) const;

    void First();
    void Last();
    void Next();
    void Prior();
    int MoveBy(int distance);
    bool Eof() const { return m_eof; }
    bool Bof() const { return m_bof; }
    bool IsEmpty() const { return RecordCount() == 0; }
    int RecordCount() const;
    // 1-based; 0 when there is no current row.
    int RecNo() const;
    void setRecNo(int recNo);

    using Bookmark = quint32;  // 0: none
    Bookmark GetBookmark() const;
    bool BookmarkValid(Bookmark bookmark) const;
    void GotoBookmark(Bookmark bookmark);
    // Leaves edit mode (CheckBrowseMode) and moves to what was visible row `row` before, found
    // again by its bookmark when posting or dropping the edited row shifted the rows. False when
    // that row is gone. Takes the same time on a long result as on a short one.
    bool GotoRow(int row);

    // keyFields are separated by ";" and matched by the values in order.
    bool Locate(const QString &keyFields, const QVariantList &values, LocateOptions options = {});

    void Append();
    void Insert();
    // On an empty result, appends.
    void Edit();
    void Post();
    void Cancel();
    void Delete();
    bool Modified() const { return m_modified; }
    // Leaves edit or insert mode: posts a changed row, cancels an untouched one.
    void CheckBrowseMode();

    // Writes the pending rows; returns false when a row was refused (reported through
    // OnUpdateError, which must be set; otherwise the error is raised). The refused row and
    // the rows after it stay pending.
    bool ApplyUpdates();
    void CancelUpdates();
    int ChangeCount() const { return int(m_pending.size()); }
    // Two-step writing for changes that must reach the database together with other queries'
    // changes: WriteUpdates writes the pending rows like ApplyUpdates but keeps them pending;
    // after the caller's commit ConfirmUpdates marks the written ones as done, after its
    // rollback ForgetWrites leaves them pending to be written again.
    bool WriteUpdates();
    // Writes like WriteUpdates but hands a refused row back instead of reporting it; empty when
    // every pending row was written.
    std::optional<UpdateRefusal> TryWriteUpdates();
    // Reports a refusal through OnUpdateError, or raises its error when there is none.
    void ReportUpdateError(const UpdateRefusal &refusal);
    void ConfirmUpdates();
    void ForgetWrites()
    {
        m_written = 0;
        m_assignedKeys.clear();
    }
    // Pending state of the current row: Unchanged, Changed (written later) or Inserted (never written).
    enum class RowUpdateStatus { Unchanged, Changed, Inserted };
    RowUpdateStatus UpdateStatus() const;
    bool UpdatesPending() const { return !m_pending.empty(); }
    // Whether a change of the row (deleted ones included) still waits to be written.
    bool UpdatePending(Bookmark bookmark) const;

    QString Filter() const { return m_filterText; }
    void setFilter(const QString &text);
    bool Filtered() const { return m_filtered; }
    void setFiltered(bool filtered);
    bool FilterCaseInsensitive() const { return m_filterCaseInsensitive; }
    void setFilterCaseInsensitive(bool value);

    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return m_disableCount > 0; }

    // Value of a field on visible row `row` (0-based) without moving the current row.
    QVariant valueAt(int row, int fieldIndex) const;
    // Whether that value is missing, told without decoding it (a date decodes through the time
    // zone): for what is drawn cell by cell. True outside the rows and fields, like valueAt.
    bool isNullAt(int row, int fieldIndex) const;
    // The cells of visible row `row` as stored, for readers that walk many rows (the export);
    // null while that row is being edited, whose values only valueAt knows.
    PackedRow storedRow(int row) const;
    FieldKind fieldKind(int fieldIndex) const { return m_kinds[std::size_t(fieldIndex)]; }
    // Which visible row is current (0-based), -1 when none.
    int currentRow() const { return m_cur; }
    // Identity of a visible row, for bookmarks.
    Bookmark bookmarkAt(int row) const;

    std::function<void(Query &)> BeforeOpen, AfterOpen, BeforeClose, AfterClose;
    std::function<void(Query &)> BeforeInsert, AfterInsert, OnNewRecord;
    std::function<void(Query &)> BeforeEdit, AfterEdit;
    std::function<void(Query &)> BeforePost, AfterPost, BeforeCancel, AfterCancel;
    std::function<void(Query &)> BeforeDelete, AfterDelete, AfterScroll;
    std::function<void(Query &, const EDatabaseError &, UpdateKind)> OnUpdateError;

    // For Field.
    QVariant currentValue(int fieldIndex) const;
    QVariant oldValue(int fieldIndex) const;
    // The current row's value as last posted, whatever an edit in progress changed.
    QVariant postedValue(int fieldIndex) const;
    void setCurrentValue(Field &field, const QVariant &canonical);

private:
    friend class DataSource;
    struct Row {
        PackedRow cur;
        PackedRow orig;  // as last read from or written to the database; null for a new row
        quint32 id = 0;
        std::uint8_t status = 0;  // RowStatus
    };
    enum RowStatus : std::uint8_t { Unchanged = 0, Changed = 1, Inserted = 2 };
    struct PendingUpdate {
        UpdateKind kind;
        quint32 id;
    };
    class Loader;

    void checkActive() const;
    void checkBrowseForEdit();
    int rowIndex(int viewPos) const { return m_useView ? m_view[std::size_t(viewPos)] : viewPos; }
    // The visible row holding the bookmark, -1 when none. The search starts at near (-1: the
    // current row), where the row was last seen, and spreads outwards.
    int rowOfBookmark(Bookmark bookmark, int near) const;
    Row &currentRowData() { return m_rows[std::size_t(rowIndex(m_cur))]; }
    const Row *rowById(quint32 id, int *index = nullptr) const;
    void beginInsertNew(bool append);
    // Takes visible row pos out, with the notices controls need; the current row stays at pos.
    Row removeVisibleRow(int pos);
    bool isAutoKey(const Field &field) const;
    QString updateTable() const;
    void storeBuffer(Row &row);
    // A text longer than its column's declared length is refused before it reaches a database,
    // whether the engine enforces the length (MariaDB refuses the row) or not (SQLite keeps it).
    // Only changed values count: an older over-long text does not block the rest of its row.
    void checkTextLengths() const;
    void rebuildView();
    bool rowMatchesFilter(const Row &row) const;
    void moveTo(int viewPos, bool bof, bool eof);
    void notify(DataEvent event, Field *field = nullptr, int first = 0, int count = 0);
    void applyOne(const PendingUpdate &update);
    std::vector<QVariant> bindValues(const std::vector<QVariant> &values, const QStringList &names) const;
    void reparams();
    void clearData();

    std::vector<DataSource *> m_sources;

    QStringList m_sql;
    std::vector<Param> m_params;
    DatasetState m_state = DatasetState::Inactive;
    std::vector<std::unique_ptr<Field>> m_fields;
    std::vector<FieldKind> m_kinds;

    RowArena m_arena;
    RowBuilder m_builder;
    std::vector<Row> m_rows;
    struct DeletedRow {
        Row row;
        int at;  // its place among the rows when it was deleted
    };
    std::vector<DeletedRow> m_deleted;
    std::vector<PendingUpdate> m_pending;
    std::size_t m_written = 0;  // pending updates already written by WriteUpdates
    // Keys the database numbered for rows written by WriteUpdates; they reach the rows only
    // when the writes are confirmed, since a rollback gives the numbers back.
    struct AssignedKey {
        quint32 id;
        int field;
        qlonglong value;
    };
    std::vector<AssignedKey> m_assignedKeys;
    std::vector<int> m_view;
    bool m_useView = false;
    quint32 m_nextId = 1;

    int m_cur = -1;
    bool m_bof = true;
    bool m_eof = true;

    std::vector<QVariant> m_buffer;  // edit buffer of the current row
    bool m_modified = false;

    QString m_filterText;
    bool m_filtered = false;
    bool m_filterCaseInsensitive = false;
    FilterExpression m_filter;

    QString m_sortField;
    bool m_sortDescending = false;

    int m_disableCount = 0;
    bool m_changedWhileDisabled = false;
};

}  // namespace db
