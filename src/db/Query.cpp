/*
 * Keeps a query's result set in memory and lets callers browse, filter, sort, edit and write back
 * its rows. Open runs the statement through Database and a Loader, which packs each fetched row
 * into m_arena and appends it to m_rows with a fresh id that doubles as its bookmark. Browsing
 * moves m_cur over visible positions, which go through m_view when a filter is on. Edits live in
 * m_buffer until Post packs them into the row and queues a PendingUpdate. WriteUpdates or
 * ApplyUpdates later turn the queue into SQL, and ConfirmUpdates or CancelUpdates settle it. Every
 * change is reported to the attached DataSource objects through notify.
 */
#include "db/Query.h"

#include "db/SqlParams.h"
#include "util/Errors.h"

#include <QDate>
#include <QRegularExpression>
#include <algorithm>

namespace db {

namespace {

QString notInEditMode()
{
    return QStringLiteral("Údaje nie sú v režime úprav");
}

}  // namespace

// Feeds fetched rows straight into the query's packed storage.
class Query::Loader final : public ResultSink {
public:
    // Writes straight into the query's private members, so it lives only for one select call
    // inside Open.
    explicit Loader(Query &q) : m_q(q) {}
    // Rebuilds the field list and the parallel kind list in column order, so field index i matches
    // column i of every packed row.
    void columns(const std::vector<ColumnInfo> &cols) override
    {
        m_q.m_fields.clear();
        m_q.m_kinds.clear();
        for (std::size_t i = 0; i < cols.size(); ++i) {
            m_q.m_fields.push_back(std::make_unique<Field>(m_q, int(i), cols[i]));
            m_q.m_kinds.push_back(m_q.m_fields.back()->DataType());
        }
    }
    RowBuilder &rowBuilder() override { return m_q.m_builder; }
    void rowDone() override
    {
        // The builder holds the bytes of the row just fetched; they are copied into the arena
        // before the next row reuses the builder.
        const PackedRow stored = m_q.m_arena.store(m_q.m_builder.bytes());
        // The original and current images start as the same packed row, and each row gets the next
        // id, which GetBookmark later returns.
        m_q.m_rows.push_back(Row{stored, stored, m_q.m_nextId++, Unchanged});
    }

private:
    Query &m_q;
};

Query::Query(Connection *connection, QString name) : Name(std::move(name)), Database(connection) {}

Query::~Query()
{
    // Iterates over a copy, so the loop still works if setDataSet changes m_sources.
    const auto sources = m_sources;
    for (DataSource *s : sources)
        s->setDataSet(nullptr);
}

void Query::setSQL(const QStringList &lines)
{
    // A new statement makes the fetched rows meaningless, so an open query is closed first.
    if (Active())
        Close();
    m_sql = lines;
    reparams();
}

void Query::setSQLText(const QString &text)
{
    // Only CRLF separates lines, so a text with bare LF line ends becomes a single element.
    setSQL(text.split(QStringLiteral("\r\n")));
}

// Rebuilds the parameter list from the names in the SQL text, one entry per distinct name. A
// parameter whose name was already present, compared without case, keeps its value, while names no
// longer in the text are dropped.
void Query::reparams()
{
    std::vector<Param> fresh;
    for (const QString &name : distinctParamNames(SQLText())) {
        Param p(name);
        if (const Param *old = FindParam(name))
            p.setValue(old->Value());
        fresh.push_back(std::move(p));
    }
    m_params = std::move(fresh);
}

Param *Query::FindParam(const QString &name)
{
    // Names compare without case, so "ID" finds a parameter named "id".
    for (Param &p : m_params) {
        if (p.Name().compare(name, Qt::CaseInsensitive) == 0)
            return &p;
    }
    return nullptr;
}

Param &Query::ParamByName(const QString &name)
{
    if (Param *p = FindParam(name))
        return *p;
    throw EDatabaseError(QStringLiteral("Parameter \"%1\" neexistuje").arg(name));
}

void Query::checkActive() const
{
    if (!Active())
        throw EDatabaseError(QStringLiteral("Operáciu nie je možné vykonať so zatvorenými údajmi (%1)").arg(Name));
}

// Empties the rows and all edit and update bookkeeping but leaves the field list alone, which
// callers clear separately when the columns go too.
void Query::clearData()
{
    m_rows.clear();
    m_rows.shrink_to_fit();
    m_deleted.clear();
    m_pending.clear();
    m_written = 0;
    m_view.clear();
    m_useView = false;
    m_arena.clear();
    m_buffer.clear();
    m_modified = false;
    m_cur = -1;
    // With no rows both ends count as reached and no record is current.
    m_bof = m_eof = true;
}

void Query::Open()
{
    if (Active())
        return;
    if (!Database)
        throw EDatabaseError(QStringLiteral("Dotaz %1 nemá pripojenie k databáze").arg(Name));
    if (BeforeOpen)
        BeforeOpen(*this);
    // Parameter values are gathered before anything is cleared, so a missing parameter throws from
    // ParamByName with nothing changed.
    const ParsedSql parsed = parseSqlParams(StatementText());
    std::vector<QVariant> values;
    values.reserve(std::size_t(parsed.names.size()));
    for (const QString &name : parsed.names)
        values.push_back(ParamByName(name).Value());
    clearData();
    Loader loader(*this);
    try {
        Database->select(parsed.sql, values, loader);
    } catch (...) {
        clearData();
        m_fields.clear();
        m_kinds.clear();
        throw;
    }
    m_state = DatasetState::Browse;
    // A filter set while closed takes effect here, once the field names it refers to can be
    // resolved to indexes.
    if (m_filtered && !m_filterText.trimmed().isEmpty()) {
        try {
            m_filter = FilterExpression::parse(
                m_filterText, [this](const QString &n) { Field *f = FindField(n); return f ? f->Index() : -1; },
                m_filterCaseInsensitive);
        } catch (...) {
            // A filter that cannot be parsed leaves the query closed and empty rather than open
            // and unfiltered.
            m_state = DatasetState::Inactive;
            clearData();
            m_fields.clear();
            m_kinds.clear();
            throw;
        }
        rebuildView();
    }
    // Opening lands on the first row with BOF set; EOF is set only when nothing came back.
    m_cur = RecordCount() > 0 ? 0 : -1;
    m_bof = true;
    m_eof = RecordCount() == 0;
    notify(DataEvent::ActiveChanged);
    if (AfterOpen)
        AfterOpen(*this);
}

void Query::Close()
{
    if (!Active())
        return;
    if (BeforeClose)
        BeforeClose(*this);
    // An open edit is discarded, not posted, when the query closes.
    if (IsEditing())
        Cancel();
    m_state = DatasetState::Inactive;
    clearData();
    m_fields.clear();
    m_kinds.clear();
    // The parsed filter is dropped but its text and the filtered flag stay, so the next Open
    // parses it again.
    m_filter = FilterExpression();
    notify(DataEvent::ActiveChanged);
    if (AfterClose)
        AfterClose(*this);
}

int Query::ExecSQL()
{
    if (!Database)
        throw EDatabaseError(QStringLiteral("Dotaz %1 nemá pripojenie k databáze").arg(Name));
    // Uses the plain SQL text, so the sort ORDER BY that StatementText adds is never part of an
    // executed command.
    const ParsedSql parsed = parseSqlParams(SQLText());
    std::vector<QVariant> values;
    for (const QString &name : parsed.names)
        values.push_back(ParamByName(name).Value());
    return Database->execute(parsed.sql, values);
}

// Builds the ORDER BY from the chosen sort column first, then the DefaultOrder columns not equal
// to it ignoring case. For example, sort "Name" descending with DefaultOrder "id, name" gives
// "ORDER BY Name DESC, id". Nothing is appended when the list is empty or acceptsOrderBy rejects
// the statement.
QString Query::StatementText() const
{
    const QString sql = SQLText();
    QStringList columns;
    if (!m_sortField.isEmpty())
        columns << m_sortField + (m_sortDescending ? QStringLiteral(" DESC") : QString());
    for (const QString &part : DefaultOrder.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString column = part.trimmed();
        if (!column.isEmpty() && column.compare(m_sortField, Qt::CaseInsensitive) != 0)
            columns << column;
    }
    if (columns.isEmpty() || !acceptsOrderBy(sql))
        return sql;
    return sql + QStringLiteral("\r\nORDER BY ") + columns.join(QStringLiteral(", "));
}

void Query::setSort(const QString &field, bool descending)
{
    // Only a plain identifier is accepted, because the name is pasted into the ORDER BY text
    // unquoted.
    static const QRegularExpression plainName(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!field.isEmpty() && !plainName.match(field).hasMatch())
        throw EDatabaseError(QStringLiteral("Podľa stĺpca %1 nie je možné triediť").arg(field));
    const QString oldField = m_sortField;
    const bool oldDescending = m_sortDescending;
    m_sortField = field;
    // Clearing the sort also clears the descending flag.
    m_sortDescending = !field.isEmpty() && descending;
    if (!Active())
        return;
    try {
        Refresh();
    } catch (...) {
        // If reloading in the new order fails, the previous sort is restored so StatementText
        // matches the rows still held.
        m_sortField = oldField;
        m_sortDescending = oldDescending;
        throw;
    }
}

void Query::Refresh()
{
    checkActive();
    CheckBrowseMode();
    // Reading again would silently drop the changes not written yet.
    if (UpdatesPending())
        throw EDatabaseError(QStringLiteral("Údaje majú nezapísané zmeny, nie je možné ich znovu načítať"));
    // Back on the same row by its key when the table has one, else on the same position.
    const QString table = updateTable();
    // The key columns come from the update table's primary key. If any of them isn't a field of
    // the result, keys is emptied and the row is found again by position.
    QStringList keys = (Database && !table.isEmpty()) ? Database->tableInfo(table).primaryKey : QStringList();
    QVariantList keyValues;
    for (const QString &k : keys) {
        const Field *f = FindField(k);
        if (!f) {
            keys.clear();
            break;
        }
        keyValues << f->Value();
    }
    const int recNo = RecNo();
    Close();
    Open();
    if (RecordCount() == 0)
        return;
    // Locate takes the key names joined by ';', matching its own split. If the row isn't found,
    // the old position is kept, clamped to the new count; for example, row 8 of a result that now
    // has 5 rows becomes row 5.
    if (recNo > 0 && !(keys.size() && Locate(keys.join(QLatin1Char(';')), keyValues)))
        setRecNo(std::min(recNo, RecordCount()));
}

Field *Query::FindField(const QString &name) const
{
    for (const auto &f : m_fields) {
        // Field names compare without case, and the first match wins.
        if (f->FieldName().compare(name, Qt::CaseInsensitive) == 0)
            return f.get();
    }
    return nullptr;
}

Field &Query::FieldByName(const QString &name) const
{
    if (Field *f = FindField(name))
        return *f;
    throw EDatabaseError(QStringLiteral("Pole \"%1\" neexistuje").arg(name));
}

int Query::RecordCount() const
{
    if (!Active())
        return 0;
    // Counts visible rows, which are the filtered view when one is in use.
    return m_useView ? int(m_view.size()) : int(m_rows.size());
}

int Query::RecNo() const
{
    // One-based, with 0 meaning no current record.
    return (Active() && m_cur >= 0) ? m_cur + 1 : 0;
}

// Scroll events and AfterScroll fire only when the position really changes; the event carries the
// signed distance moved.
void Query::moveTo(int viewPos, bool bof, bool eof)
{
    const int old = m_cur;
    m_cur = viewPos;
    m_bof = bof;
    m_eof = eof;
    if (old != m_cur) {
        notify(DataEvent::Scrolled, nullptr, m_cur - old);
        if (AfterScroll)
            AfterScroll(*this);
    }
}

void Query::setRecNo(int recNo)
{
    checkActive();
    CheckBrowseMode();
    const int n = RecordCount();
    if (n == 0)
        return;
    // Out-of-range numbers are clamped, so 0 goes to the first row and a too-large number to the
    // last.
    const int pos = std::clamp(recNo, 1, n) - 1;
    moveTo(pos, false, false);
}

void Query::First()
{
    checkActive();
    CheckBrowseMode();
    const int n = RecordCount();
    // An empty result leaves no current row and sets both flags.
    moveTo(n ? 0 : -1, true, n == 0);
}

void Query::Last()
{
    checkActive();
    CheckBrowseMode();
    const int n = RecordCount();
    moveTo(n ? n - 1 : -1, n == 0, true);
}

void Query::Next()
{
    checkActive();
    CheckBrowseMode();
    const int n = RecordCount();
    // At the last row the position stays and only EOF is set, so no scroll event goes out.
    if (m_cur + 1 < n)
        moveTo(m_cur + 1, false, false);
    else
        m_eof = true, m_bof = n == 0;
}

void Query::Prior()
{
    checkActive();
    CheckBrowseMode();
    // Likewise at the first row only BOF is set.
    if (m_cur > 0)
        moveTo(m_cur - 1, false, false);
    else
        m_bof = true, m_eof = RecordCount() == 0;
}

// Moves by up to distance rows, stopping at either end, and returns how far it really moved. For
// example, at position 2 of 10 with distance -5 the target clamps to 0, the method returns -2 and
// BOF is set.
int Query::MoveBy(int distance)
{
    checkActive();
    CheckBrowseMode();
    const int n = RecordCount();
    if (n == 0)
        return 0;
    const int target = std::clamp(m_cur + distance, 0, n - 1);
    const int moved = target - m_cur;
    moveTo(target, m_cur + distance < 0, m_cur + distance >= n);
    return moved;
}

Query::Bookmark Query::GetBookmark() const
{
    // 0 serves as the no-bookmark value; rowOfBookmark treats it the same way.
    if (!Active() || m_cur < 0 || RecordCount() == 0)
        return 0;
    return bookmarkAt(m_cur);
}

Query::Bookmark Query::bookmarkAt(int row) const
{
    if (row < 0 || row >= RecordCount())
        return 0;
    // A bookmark is the row's id, so it stays with the row when rows are inserted, removed or
    // filtered.
    return m_rows[std::size_t(rowIndex(row))].id;
}

int Query::rowOfBookmark(Bookmark bookmark, int near) const
{
    const int n = RecordCount();
    if (!bookmark || n == 0)
        return -1;
    // Searches outward from near, or from the current row when near is negative. Starting at 5 it
    // checks 5, 4, 6, 3 and so on, so a row that shifted a little is found quickly.
    near = std::clamp(near < 0 ? m_cur : near, 0, n - 1);
    for (int below = near, above = near - 1; below < n || above >= 0; ++below, --above) {
        if (below < n && m_rows[std::size_t(rowIndex(below))].id == bookmark)
            return below;
        if (above >= 0 && m_rows[std::size_t(rowIndex(above))].id == bookmark)
            return above;
    }
    return -1;
}

bool Query::BookmarkValid(Bookmark bookmark) const
{
    return Active() && rowOfBookmark(bookmark, -1) >= 0;
}

void Query::GotoBookmark(Bookmark bookmark)
{
    checkActive();
    CheckBrowseMode();
    const int row = rowOfBookmark(bookmark, -1);
    if (row < 0)
        throw EDatabaseError(QStringLiteral("Záložka neexistuje"));
    moveTo(row, false, false);
}

bool Query::GotoRow(int row)
{
    checkActive();
    // The bookmark is taken before CheckBrowseMode, because posting or cancelling an insert there
    // can shift rows; the search then starts at the requested row.
    const Bookmark target = bookmarkAt(row);
    CheckBrowseMode();
    const int found = rowOfBookmark(target, row);
    if (found < 0)
        return false;
    moveTo(found, false, false);
    return true;
}

// Finds the first visible row whose key fields all equal the given values, in order, and makes it
// current. Field names are separated by ';'. Two nulls match each other, and a null never matches
// a value. Text fields compare as strings, with the case and prefix options applied, and other
// fields compare their canonical values. Returns false and stays put when nothing matches.
bool Query::Locate(const QString &keyFields, const QVariantList &values, LocateOptions options)
{
    checkActive();
    CheckBrowseMode();
    const QStringList names = keyFields.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    std::vector<Field *> fields;
    for (const QString &n : names)
        fields.push_back(&FieldByName(n.trimmed()));
    // Throws when the number of names and values differ.
    if (int(fields.size()) != values.size())
        throw EDatabaseError(QStringLiteral("Počet hodnôt nezodpovedá počtu polí"));
    std::vector<QVariant> wanted;
    for (std::size_t k = 0; k < fields.size(); ++k) {
        const QVariant &v = values[qsizetype(k)];
        // Non-text values are converted with the field's toCanonical first, so that they can be
        // compared to stored cells of that kind.
        wanted.push_back(isTextKind(fields[k]->DataType()) || !v.isValid() ? v : fields[k]->toCanonical(v));
    }
    const Qt::CaseSensitivity cs = options.caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
    const int n = RecordCount();
    for (int i = 0; i < n; ++i) {
        const Row &row = m_rows[std::size_t(rowIndex(i))];
        bool all = true;
        for (std::size_t k = 0; k < fields.size() && all; ++k) {
            const QVariant have = cellValue(row.cur, fields[k]->Index(), fields[k]->DataType());
            const QVariant &want = wanted[k];
            const bool haveNull = !have.isValid();
            const bool wantNull = !want.isValid() || want.isNull();
            if (haveNull || wantNull) {
                all = haveNull && wantNull;
            } else if (isTextKind(fields[k]->DataType())) {
                const QString h = have.toString(), w = want.toString();
                all = options.partialKey ? h.startsWith(w, cs) : h.compare(w, cs) == 0;
            } else {
                all = have == want;
            }
        }
        if (all) {
            moveTo(i, false, false);
            return true;
        }
    }
    return false;
}

QVariant Query::currentValue(int fieldIndex) const
{
    if (!Active() || fieldIndex < 0 || fieldIndex >= FieldCount())
        return QVariant();
    // While editing, the current record reads from the buffer, so unposted changes are visible.
    if (IsEditing())
        return m_buffer[std::size_t(fieldIndex)];
    if (m_cur < 0 || m_cur >= RecordCount())
        return QVariant();
    return cellValue(m_rows[std::size_t(rowIndex(m_cur))].cur, fieldIndex, m_kinds[std::size_t(fieldIndex)]);
}

QVariant Query::valueAt(int row, int fieldIndex) const
{
    if (!Active() || row < 0 || row >= RecordCount() || fieldIndex < 0 || fieldIndex >= FieldCount())
        return QVariant();
    // Only the current row has an edit buffer; other rows read their stored current image.
    if (row == m_cur && IsEditing())
        return m_buffer[std::size_t(fieldIndex)];
    return cellValue(m_rows[std::size_t(rowIndex(row))].cur, fieldIndex, m_kinds[std::size_t(fieldIndex)]);
}

bool Query::isNullAt(int row, int fieldIndex) const
{
    if (!Active() || row < 0 || row >= RecordCount() || fieldIndex < 0 || fieldIndex >= FieldCount())
        return true;
    if (row == m_cur && IsEditing()) {
        const QVariant &v = m_buffer[std::size_t(fieldIndex)];
        return !v.isValid() || v.isNull();
    }
    return cellAt(m_rows[std::size_t(rowIndex(row))].cur, fieldIndex).tag == TagNull;
}

PackedRow Query::storedRow(int row) const
{
    if (!Active() || row < 0 || row >= RecordCount())
        return PackedRow{};
    // A row being edited or inserted has no stored image that matches what the user sees, so an
    // empty PackedRow is returned.
    if (row == m_cur && (m_state == DatasetState::Edit || m_state == DatasetState::Insert))
        return PackedRow{};
    return m_rows[std::size_t(rowIndex(row))].cur;
}

QVariant Query::oldValue(int fieldIndex) const
{
    if (!Active() || m_cur < 0 || m_cur >= RecordCount())
        return QVariant();
    // Reads the image as it was fetched or last confirmed, which is what the written UPDATE and
    // DELETE statements match on.
    return cellValue(m_rows[std::size_t(rowIndex(m_cur))].orig, fieldIndex, m_kinds[std::size_t(fieldIndex)]);
}

QVariant Query::postedValue(int fieldIndex) const
{
    if (!Active() || m_cur < 0 || m_cur >= RecordCount() || fieldIndex < 0 || fieldIndex >= FieldCount())
        return QVariant();
    return cellValue(m_rows[std::size_t(rowIndex(m_cur))].cur, fieldIndex, m_kinds[std::size_t(fieldIndex)]);
}

// Sets a field in the edit buffer. When OnValidate throws, the previous value is put back and the
// error passes on, and the record is then not marked modified.
void Query::setCurrentValue(Field &field, const QVariant &canonical)
{
    if (!IsEditing())
        throw EDatabaseError(notInEditMode());
    if (field.ReadOnly)
        throw EDatabaseError(QStringLiteral("Pole \"%1\" nie je možné meniť").arg(field.FieldName()));
    QVariant &slot = m_buffer[std::size_t(field.Index())];
    const QVariant previous = slot;
    slot = canonical;
    if (field.OnValidate) {
        try {
            field.OnValidate(field);
        } catch (...) {
            m_buffer[std::size_t(field.Index())] = previous;
            throw;
        }
    }
    m_modified = true;
    if (field.OnChange)
        field.OnChange(field);
    notify(DataEvent::RecordChanged, &field);
}

void Query::beginInsertNew(bool append)
{
    checkActive();
    CheckBrowseMode();
    if (BeforeInsert)
        BeforeInsert(*this);
    int pos;
    if (append || m_cur < 0)
        pos = RecordCount();
    else
        pos = m_cur;
    Row row;
    row.id = m_nextId++;
    row.status = Inserted;
    // The position is announced before the row exists so views can prepare; the new row has no
    // packed images until Post.
    notify(DataEvent::RowsAboutToBeInserted, nullptr, pos, 1);
    // With a filter on, the row goes at the end of m_rows and is placed at pos only in the view,
    // so the other view entries keep pointing at the right rows.
    if (m_useView) {
        m_rows.push_back(row);
        m_view.insert(m_view.begin() + pos, int(m_rows.size()) - 1);
    } else {
        m_rows.insert(m_rows.begin() + pos, row);
    }
    notify(DataEvent::RowsInserted, nullptr, pos, 1);
    m_buffer.assign(m_fields.size(), QVariant());
    m_modified = false;
    m_state = DatasetState::Insert;
    const int old = m_cur;
    m_cur = pos;
    m_bof = m_eof = false;
    if (OnNewRecord) {
        try {
            OnNewRecord(*this);
        } catch (...) {
            // If OnNewRecord throws, the placeholder row is removed again before the error passes
            // on.
            Cancel();
            throw;
        }
    }
    // Defaults set by OnNewRecord do not make the row "modified" on their own.
    m_modified = false;
    notify(DataEvent::StateChanged);
    // The current record is a new one even when its position stayed.
    notify(DataEvent::Scrolled, nullptr, m_cur - old);
    notify(DataEvent::RecordChanged);
    if (AfterInsert)
        AfterInsert(*this);
}

void Query::Append()
{
    beginInsertNew(true);
}

void Query::Insert()
{
    beginInsertNew(false);
}

void Query::Edit()
{
    checkActive();
    if (IsEditing())
        return;
    // Editing an empty result starts an append instead.
    if (RecordCount() == 0) {
        Append();
        return;
    }
    if (BeforeEdit)
        BeforeEdit(*this);
    // The buffer starts as a copy of the stored current values.
    m_buffer = unpackRow(currentRowData().cur, m_kinds);
    m_modified = false;
    m_state = DatasetState::Edit;
    notify(DataEvent::StateChanged);
    if (AfterEdit)
        AfterEdit(*this);
}

// Packs the buffer into new arena bytes and points only the current image at them; the original
// image is left for the WHERE clause of a later UPDATE.
void Query::storeBuffer(Row &row)
{
    m_builder.clear();
    for (std::size_t i = 0; i < m_buffer.size(); ++i)
        m_builder.putValue(m_buffer[i], m_kinds[i]);
    row.cur = m_arena.store(m_builder.bytes());
}

void Query::checkTextLengths() const
{
    for (const auto &f : m_fields) {
        if (f->Size <= 0)
            continue;
        const QVariant &v = m_buffer[std::size_t(f->Index())];
        // Only strings whose UTF-16 length exceeds the limit go on to the slower code-point count,
        // since a string never has more code points than UTF-16 units.
        if (v.metaType().id() != QMetaType::QString || v.toString().size() <= f->Size)
            continue;
        const qsizetype characters = v.toString().toUcs4().size();
        // Counts code points, so an emoji stored as two UTF-16 units counts once. When editing, a
        // value still equal to the original passes even if too long, so old data can be posted
        // again.
        if (characters <= f->Size || (m_state != DatasetState::Insert && sameValue(oldValue(f->Index()), v)))
            continue;
        throw EDatabaseError(QStringLiteral("Pole \"%1\" pojme najviac %2 znakov, zadaný text má %3.")
                                 .arg(f->FieldName())
                                 .arg(f->Size)
                                 .arg(characters));
    }
}

void Query::Post()
{
    checkActive();
    if (!IsEditing())
        return;
    // UpdateRecord is sent before the checks, so anything the sources write into the buffer in
    // response is checked too.
    notify(DataEvent::UpdateRecord);
    checkTextLengths();
    if (BeforePost)
        BeforePost(*this);
    for (const auto &f : m_fields) {
        // A required field must not be null unless the database numbers it itself.
        if (f->Required && !f->ReadOnly && sameValue(m_buffer[std::size_t(f->Index())], QVariant())
            && !isAutoKey(*f))
            throw EDatabaseError(QStringLiteral("Pole \"%1\" musí mať hodnotu").arg(f->FieldName()));
    }
    Row &row = currentRowData();
    storeBuffer(row);
    // A row already Changed or Inserted has its queued update already, so editing it again adds no
    // second entry; a row edited twice still gets one Modify.
    if (m_state == DatasetState::Insert) {
        m_pending.push_back({UpdateKind::Insert, row.id});
    } else if (row.status == Unchanged) {
        row.status = Changed;
        m_pending.push_back({UpdateKind::Modify, row.id});
    }
    m_state = DatasetState::Browse;
    m_buffer.clear();
    m_modified = false;
    notify(DataEvent::StateChanged);
    notify(DataEvent::RecordChanged);
    if (AfterPost)
        AfterPost(*this);
}

void Query::Cancel()
{
    checkActive();
    if (!IsEditing())
        return;
    if (BeforeCancel)
        BeforeCancel(*this);
    const bool wasInsert = m_state == DatasetState::Insert;
    m_state = DatasetState::Browse;
    m_buffer.clear();
    m_modified = false;
    if (wasInsert) {
        // A cancelled insert has a placeholder row that must go again.
        removeVisibleRow(m_cur);
        notify(DataEvent::Scrolled, nullptr, 0);
    }
    notify(DataEvent::StateChanged);
    notify(DataEvent::RecordChanged);
    if (AfterCancel)
        AfterCancel(*this);
}

void Query::Delete()
{
    checkActive();
    // Deleting an unposted new row only cancels it.
    if (m_state == DatasetState::Insert) {
        Cancel();
        return;
    }
    if (RecordCount() == 0 || m_cur < 0)
        throw EDatabaseError(QStringLiteral("Operáciu nie je možné vykonať s prázdnymi údajmi"));
    if (m_state == DatasetState::Edit)
        Cancel();
    if (BeforeDelete)
        BeforeDelete(*this);
    // The storage index is read before the row is removed, so CancelUpdates can put it back in the
    // same place.
    const int at = rowIndex(m_cur);
    const Row row = removeVisibleRow(m_cur);
    // A change not yet written is replaced by the deletion; a row never written just goes.
    m_pending.erase(std::remove_if(m_pending.begin(), m_pending.end(),
                                   [&](const PendingUpdate &p) { return p.id == row.id; }),
                    m_pending.end());
    // Rows never written get no DELETE; others are kept in m_deleted so their original values can
    // still build the WHERE clause.
    if (row.status != Inserted) {
        m_deleted.push_back({row, at});
        m_pending.push_back({UpdateKind::Delete, row.id});
    }
    notify(DataEvent::Scrolled, nullptr, 0);
    if (AfterDelete)
        AfterDelete(*this);
}

QString Query::updateTable() const
{
    // An explicit UpdateTableName wins over the first table named in the SQL.
    return UpdateTableName.isEmpty() ? firstTableName(SQLText()) : UpdateTableName;
}

bool Query::isAutoKey(const Field &field) const
{
    // The database numbers it when the row is written.
    const QString table = updateTable();
    return Database && !table.isEmpty() && Database->tableInfo(table).autoKey.compare(field.FieldName(), Qt::CaseInsensitive) == 0;
}

Query::Row Query::removeVisibleRow(int pos)
{
    // pos counts visible rows and idx is the row's place in m_rows.
    const int idx = rowIndex(pos);
    const Row row = m_rows[std::size_t(idx)];
    notify(DataEvent::RowsAboutToBeRemoved, nullptr, pos, 1);
    if (m_useView) {
        m_view.erase(m_view.begin() + pos);
        // Erasing from m_rows shifts every later row down by one, so view entries above idx are
        // lowered to match.
        for (int &v : m_view)
            if (v > idx)
                --v;
    }
    m_rows.erase(m_rows.begin() + idx);
    const int n = RecordCount();
    // The next row takes the removed row's position, or the new last row when the last one was
    // removed.
    m_cur = n == 0 ? -1 : std::min(pos, n - 1);
    m_bof = n == 0;
    m_eof = n == 0;
    notify(DataEvent::RowsRemoved, nullptr, pos, 1);
    return row;
}

void Query::CheckBrowseMode()
{
    // Any navigation first ends an open edit: it is posted if something changed and cancelled
    // otherwise.
    if (IsEditing()) {
        notify(DataEvent::UpdateRecord);
        if (m_modified)
            Post();
        else
            Cancel();
    }
}

// Looks in live rows first, then in deleted ones; for a deleted row index is set to -1.
const Query::Row *Query::rowById(quint32 id, int *index) const
{
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].id == id) {
            if (index)
                *index = int(i);
            return &m_rows[i];
        }
    }
    for (const DeletedRow &d : m_deleted) {
        if (d.row.id == id) {
            if (index)
                *index = -1;
            return &d.row;
        }
    }
    return nullptr;
}

std::vector<QVariant> Query::bindValues(const std::vector<QVariant> &values, const QStringList &names) const
{
    std::vector<QVariant> out;
    for (const QString &name : names) {
        const Field *f = FindField(name);
        if (!f)
            throw EDatabaseError(QStringLiteral("Pole \"%1\" neexistuje").arg(name));
        // Values are looked up by field name, so the order of names decides the order of the bound
        // parameters.
        QVariant v = values[std::size_t(f->Index())];
        // Date fields are bound as the date part only.
        if (f->DataType() == FieldKind::Date && v.isValid())
            v = v.toDateTime().date();
        out.push_back(v);
    }
    return out;
}

void Query::applyOne(const PendingUpdate &update)
{
    int index = -1;
    const Row *row = rowById(update.id, &index);
    // An id that is no longer in the live or deleted rows is skipped without an error.
    if (!row)
        return;
    const QString table = updateTable();
    if (table.isEmpty())
        throw EDatabaseError(QStringLiteral("Nie je známa tabuľka na zápis zmien (%1)").arg(Name));

    // A custom InsertSQL replaces the generated INSERT; its named parameters are filled from the
    // row's current values by field name.
    if (update.kind == UpdateKind::Insert && !InsertSQL.trimmed().isEmpty()) {
        const ParsedSql parsed = parseSqlParams(InsertSQL);
        Database->execute(parsed.sql, bindValues(unpackRow(row->cur, m_kinds), parsed.names));
        return;
    }
    const TableInfo &info = Database->tableInfo(table);
    if (!info.exists)
        throw EDatabaseError(QStringLiteral("Tabuľka \"%1\" neexistuje").arg(table));

    auto tableField = [&](const Field &f) { return info.hasColumn(f.FieldName()); };
    auto quote = [](const QString &name) { return name; };

    // Rows are found by their primary key, or by all their plain columns when the table has none.
    auto whereClause = [&](const std::vector<QVariant> &orig, std::vector<QVariant> &params) {
        QStringList parts;
        QStringList keyNames = info.primaryKey;
        // Each key part is a column equals a parameter, or IS NULL for a null original value,
        // which then binds nothing. Blob columns are left out of the all-column match.
        bool whole = keyNames.isEmpty();
        for (const QString &k : keyNames) {
            if (!FindField(k))
                whole = true;
        }
        if (whole) {
            keyNames.clear();
            for (const auto &f : m_fields) {
                if (tableField(*f) && !f->IsBlob())
                    keyNames << f->FieldName();
            }
        }
        for (const QString &k : keyNames) {
            const Field &f = FieldByName(k);
            QVariant v = orig[std::size_t(f.Index())];
            if (!v.isValid()) {
                parts << quote(f.FieldName()) + QStringLiteral(" IS NULL");
            } else {
                parts << quote(f.FieldName()) + QStringLiteral("=?");
                if (f.DataType() == FieldKind::Date)
                    v = v.toDateTime().date();
                params.push_back(v);
            }
        }
        return parts.join(QStringLiteral(" AND "));
    };

    const std::vector<QVariant> cur = unpackRow(row->cur, m_kinds);
    switch (update.kind) {
    case UpdateKind::Insert: {
        QStringList cols, marks;
        std::vector<QVariant> params;
        for (const auto &f : m_fields) {
            const QVariant &v = cur[std::size_t(f->Index())];
            // Columns that aren't in the table, and null values, are left out so the database can
            // apply its defaults; with none left, DEFAULT VALUES is used.
            if (!tableField(*f) || !v.isValid())
                continue;
            cols << quote(f->FieldName());
            marks << QStringLiteral("?");
            params.push_back(f->DataType() == FieldKind::Date ? QVariant(v.toDateTime().date()) : v);
        }
        const QString sql = cols.isEmpty()
                                ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table)
                                : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                      .arg(table, cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
        Database->execute(sql, params);
        // A key the database numbered itself is needed to change or delete the row later.
        if (!info.autoKey.isEmpty()) {
            const Field *key = FindField(info.autoKey);
            // The generated key is recorded only when the row sent none and is still a live row;
            // ConfirmUpdates then writes it into the row.
            if (key && !cur[std::size_t(key->Index())].isValid() && index >= 0)
                m_assignedKeys.push_back({update.id, key->Index(), Database->lastInsertId()});
        }
        return;
    }
    case UpdateKind::Modify: {
        const std::vector<QVariant> orig = unpackRow(row->orig, m_kinds);
        QStringList sets;
        std::vector<QVariant> params;
        for (const auto &f : m_fields) {
            const std::size_t i = std::size_t(f->Index());
            // Only columns whose current value differs from the original go into SET, and a modify
            // that changed nothing sends no statement.
            if (!tableField(*f) || sameValue(cur[i], orig[i]))
                continue;
            sets << quote(f->FieldName()) + QStringLiteral("=?");
            QVariant v = cur[i];
            if (f->DataType() == FieldKind::Date && v.isValid())
                v = v.toDateTime().date();
            params.push_back(v);
        }
        if (sets.isEmpty())
            return;
        // The SET parameters are already in params, so the WHERE parameters are appended after
        // them, matching the order of the placeholders.
        const QString where = whereClause(orig, params);
        const int changed = Database->execute(
            QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(table, sets.join(QStringLiteral(", ")), where), params);
        // With a driver that counts matched rows, 0 means the original values no longer match a
        // row in the table.
        if (changed == 0 && Database->reportsMatchedRows())
            throw EDatabaseError(
                QStringLiteral("Záznam sa nenašiel, medzitým ho zmenil alebo zmazal iný používateľ"));
        return;
    }
    case UpdateKind::Delete: {
        const std::vector<QVariant> orig = unpackRow(row->orig, m_kinds);
        std::vector<QVariant> params;
        const QString where = whereClause(orig, params);
        Database->execute(QStringLiteral("DELETE FROM %1 WHERE %2").arg(table, where), params);
        return;
    }
    }
}

bool Query::WriteUpdates()
{
    // A refusal goes to ReportUpdateError, which either lets OnUpdateError handle it, giving false
    // here, or throws.
    const std::optional<UpdateRefusal> refusal = TryWriteUpdates();
    if (!refusal)
        return true;
    ReportUpdateError(*refusal);
    return false;
}

std::optional<UpdateRefusal> Query::TryWriteUpdates()
{
    checkActive();
    CheckBrowseMode();
    m_written = 0;
    m_assignedKeys.clear();
    // Applies the queue in order and stops at the first refused update; m_written counts those
    // that went through, which ConfirmUpdates uses.
    while (m_written < m_pending.size()) {
        const PendingUpdate update = m_pending[m_written];
        try {
            applyOne(update);
        } catch (const EDatabaseError &e) {
            return UpdateRefusal{this, e, update.kind};
        }
        ++m_written;
    }
    return std::nullopt;
}

void Query::ReportUpdateError(const UpdateRefusal &refusal)
{
    // Without a handler, the refused update's error is thrown.
    if (!OnUpdateError)
        throw refusal.error;
    OnUpdateError(*this, refusal.error, refusal.kind);
}

// Marks the first m_written queued updates as done and removes them from the queue, leaving any
// refused or later ones queued.
void Query::ConfirmUpdates()
{
    // Generated keys go into the current image first, so the original image copied from it below
    // includes them and later UPDATE or DELETE statements can find the row.
    for (const AssignedKey &k : m_assignedKeys) {
        for (Row &r : m_rows) {
            if (r.id != k.id)
                continue;
            std::vector<QVariant> values = unpackRow(r.cur, m_kinds);
            values[std::size_t(k.field)] = k.value;
            m_builder.clear();
            for (std::size_t i = 0; i < values.size(); ++i)
                m_builder.putValue(values[i], m_kinds[i]);
            r.cur = m_arena.store(m_builder.bytes());
            break;
        }
    }
    m_assignedKeys.clear();
    const std::size_t n = std::min(m_written, m_pending.size());
    for (std::size_t k = 0; k < n; ++k) {
        const PendingUpdate &update = m_pending[k];
        // A written delete no longer needs the kept copy of the row.
        if (update.kind == UpdateKind::Delete) {
            m_deleted.erase(std::remove_if(m_deleted.begin(), m_deleted.end(),
                                           [&](const DeletedRow &d) { return d.row.id == update.id; }),
                            m_deleted.end());
            continue;
        }
        for (Row &r : m_rows) {
            if (r.id == update.id) {
                r.orig = r.cur;
                r.status = Unchanged;
                break;
            }
        }
    }
    m_pending.erase(m_pending.begin(), m_pending.begin() + std::ptrdiff_t(n));
    m_written = 0;
    if (n > 0)
        notify(DataEvent::UpdatesConfirmed);
}

bool Query::UpdatePending(Bookmark bookmark) const
{
    return std::any_of(m_pending.begin(), m_pending.end(), [&](const PendingUpdate &p) { return p.id == bookmark; });
}

bool Query::ApplyUpdates()
{
    // The updates written before a refused one are confirmed even when the refusal throws, so they
    // are not sent again.
    bool ok = false;
    try {
        ok = WriteUpdates();
    } catch (...) {
        ConfirmUpdates();  // the rows before the refused one were written
        throw;
    }
    ConfirmUpdates();
    return ok;
}

Query::RowUpdateStatus Query::UpdateStatus() const
{
    if (!Active() || m_cur < 0 || m_cur >= RecordCount())
        return RowUpdateStatus::Unchanged;
    switch (m_rows[std::size_t(rowIndex(m_cur))].status) {
    case Changed: return RowUpdateStatus::Changed;
    case Inserted: return RowUpdateStatus::Inserted;
    default: return RowUpdateStatus::Unchanged;
    }
}

// Undoes every queued update in memory, including ones written but not yet confirmed.
void Query::CancelUpdates()
{
    checkActive();
    if (IsEditing())
        Cancel();
    if (m_pending.empty())
        return;
    // Undo in place: inserted rows go, changed rows get their old values, and deleted rows come
    // back where they were, the last deleted first.
    std::vector<Row> kept;
    // Deleted rows are put back at their saved index, last deleted first. For example, from A B C
    // deleting B at 1 and then C at 1 leaves A; C goes back at 1, then B at 1, restoring A B C.
    kept.reserve(m_rows.size() + m_deleted.size());
    for (Row &r : m_rows) {
        if (r.status == Inserted)
            continue;
        if (r.status == Changed) {
            r.cur = r.orig;
            r.status = Unchanged;
        }
        kept.push_back(r);
    }
    for (auto d = m_deleted.rbegin(); d != m_deleted.rend(); ++d)
        kept.insert(kept.begin() + std::clamp(d->at, 0, int(kept.size())), d->row);
    m_rows = std::move(kept);
    m_deleted.clear();
    m_pending.clear();
    m_written = 0;
    if (m_filtered)
        rebuildView();
    const int n = RecordCount();
    // The position is kept where possible, clamped to the new count.
    m_cur = n ? std::clamp(m_cur, 0, n - 1) : -1;
    m_bof = m_eof = n == 0;
    notify(DataEvent::DataSetChanged);
}

bool Query::rowMatchesFilter(const Row &row) const
{
    return m_filter.matches([&](int i) { return cellValue(row.cur, i, m_kinds[std::size_t(i)]); });
}

void Query::rebuildView()
{
    m_view.clear();
    // A view is used only when filtering is on and the parsed filter has terms; it lists the
    // m_rows indexes of matching rows in order.
    m_useView = m_filtered && !m_filter.isEmpty();
    if (!m_useView)
        return;
    m_view.reserve(m_rows.size());
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        if (rowMatchesFilter(m_rows[i]))
            m_view.push_back(int(i));
    }
}

void Query::setFilter(const QString &text)
{
    // Setting the same text again does nothing; a new text is applied only while open and
    // filtered.
    if (text == m_filterText)
        return;
    m_filterText = text;
    if (Active() && m_filtered)
        setFiltered(true);
}

void Query::setFilterCaseInsensitive(bool value)
{
    m_filterCaseInsensitive = value;
    if (Active() && m_filtered)
        setFiltered(true);
}

// Turning filtering off, or an empty filter text, leaves an empty expression, so rebuildView drops
// the view. Each change lands on the first row.
void Query::setFiltered(bool filtered)
{
    m_filtered = filtered;
    if (!Active())
        return;
    CheckBrowseMode();
    FilterExpression expr;
    if (filtered)
        expr = FilterExpression::parse(
            m_filterText, [this](const QString &n) { Field *f = FindField(n); return f ? f->Index() : -1; },
            m_filterCaseInsensitive);
    m_filter = std::move(expr);
    rebuildView();
    const int n = RecordCount();
    m_cur = n ? 0 : -1;
    m_bof = true;
    m_eof = n == 0;
    notify(DataEvent::DataSetChanged);
    if (AfterScroll)
        AfterScroll(*this);
}

void Query::DisableControls()
{
    // Calls nest, and each must be matched by EnableControls.
    ++m_disableCount;
}

void Query::EnableControls()
{
    if (m_disableCount == 0)
        return;
    // Only the last matching call, and only if something changed meanwhile, sends one
    // DataSetChanged.
    if (--m_disableCount == 0 && m_changedWhileDisabled) {
        m_changedWhileDisabled = false;
        notify(DataEvent::DataSetChanged);
    }
}

void Query::notify(DataEvent event, Field *field, int first, int count)
{
    // Events still reach the sources while disabled; they only mark that a full refresh is owed.
    // UpdateRecord and UpdatesConfirmed don't count as changes.
    if (m_disableCount > 0 && event != DataEvent::UpdateRecord && event != DataEvent::UpdatesConfirmed)
        m_changedWhileDisabled = true;
    // Works on a copy, so a source that detaches while handling the event doesn't disturb the
    // loop.
    const auto sources = m_sources;
    for (DataSource *s : sources)
        s->notify(event, field, first, count);
}


}  // namespace db
