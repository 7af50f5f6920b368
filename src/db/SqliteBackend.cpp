// SQLite through its C API: fast row fetching straight into packed rows, extended result
// codes for the duplicate-key messages, and dates stored as Julian day numbers.
#include "db/Connection.h"
#include "db/EngineErrors.h"

#include "util/DateUtil.h"
#include "util/Errors.h"

#include <QDateTime>
#include <QFileInfo>
#include <QTemporaryFile>
#include <sqlite3.h>

namespace db {

namespace {

// How long a write waits for another workstation's lock. Long enough that a busy office with
// large attachments does not reach it in normal work; a post that does stays pending.
constexpr int LockWaitMs = 60000;

// What a clerk is told about the engine errors he can meet; empty for the rest (a rule's or a
// constraint's text stays as the engine gives it).
QString explanationOf(int code, const QString &file, bool write)
{
    // Extended result codes carry the primary code in the low byte, so every variant of BUSY or
    // IOERR maps to its primary case, while the thrown error still keeps the full code.
    switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return lockWaitExplanation(write);
    case SQLITE_READONLY:
        return QStringLiteral("Do databázy „%1“ nie je možné zapisovať: súbor alebo jeho priečinok je len na čítanie. "
                              "Požiadajte správcu o právo zápisu do súboru aj do priečinka, v ktorom je uložený.")
            .arg(file);
    case SQLITE_NOTADB:
        return QStringLiteral("Súbor „%1“ nie je databáza alebo je poškodený. Skontrolujte, či kľúč Databaza v časti "
                              "[Konfiguracia] nastavení programu vedie k správnemu súboru, alebo obnovte databázu zo zálohy.")
            .arg(file);
    case SQLITE_CORRUPT:
        return QStringLiteral("Databáza „%1“ je poškodená. Ukončite program na všetkých pracovných staniciach a obnovte "
                              "databázu zo zálohy; ak zálohu nemáte, obráťte sa na správcu.")
            .arg(file);
    case SQLITE_CANTOPEN:
        return QStringLiteral("Súbor databázy „%1“ alebo jej pomocný súbor v tom istom priečinku nie je možné otvoriť. "
                              "Skontrolujte, či je priečinok dostupný a či v ňom máte právo zápisu.")
            .arg(file);
    case SQLITE_FULL:
        return QStringLiteral("Na disku s databázou „%1“ nie je voľné miesto. Uvoľnite miesto na disku a akciu zopakujte.")
            .arg(file);
    case SQLITE_IOERR:
        return QStringLiteral("Pri čítaní alebo zápise databázy „%1“ nastala chyba disku alebo siete. Skontrolujte "
                              "pripojenie k priečinku s databázou a akciu zopakujte; ak sa chyba opakuje, obráťte sa na správcu.")
            .arg(file);
    default:
        return QString();
    }
}

[[noreturn]] void throwSqliteError(int code, const QString &engineText, const QString &file, bool write)
{
    // The engine's own text is always kept; when an explanation exists, explainedError combines
    // the two.
    const QString explanation = explanationOf(code, file, write);
    throw EDatabaseError(explanation.isEmpty() ? engineText : explainedError(explanation, engineText), code);
}

[[noreturn]] void throwSqliteError(sqlite3 *db, bool write)
{
    // Code, message and file name come from the connection's most recent failing call, so this
    // must run before anything else uses db.
    throwSqliteError(sqlite3_extended_errcode(db), QString::fromUtf8(sqlite3_errmsg(db)),
                     QString::fromUtf8(sqlite3_db_filename(db, "main")), write);
}

class Statement {
public:
    Statement(sqlite3 *db, const QString &sql) : m_db(db)
    {
        const QByteArray text = sql.toUtf8();
        // The byte length is passed so SQLite does not search the text for a terminator; a failed
        // prepare, such as a syntax error, is reported as a write.
        if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &m_stmt, nullptr) != SQLITE_OK)
            throwSqliteError(db, true);
    }
    // sqlite3_finalize ignores a null statement, which prepare leaves behind for text that holds
    // no statement, such as a comment only.
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    sqlite3_stmt *get() const { return m_stmt; }

    // Binding is positional: the vector must hold exactly one value per placeholder, in order, and
    // a mismatch throws before anything is bound.
    void bind(const std::vector<QVariant> &params)
    {
        const int expected = sqlite3_bind_parameter_count(m_stmt);
        if (expected != int(params.size()))
            throw EDatabaseError(QStringLiteral("Príkaz očakáva %1 parametrov, dostal %2").arg(expected).arg(params.size()));
        for (int i = 0; i < expected; ++i)
            bindOne(i + 1, params[std::size_t(i)]);
    }

    // Inside a transaction every statement counts as a write (COMMIT itself says it is read-only).
    [[noreturn]] void throwError() const
    {
        // Only a read-only statement outside a transaction is reported as a read, so a lock wait
        // is explained in read terms just then.
        throwSqliteError(m_db, !sqlite3_stmt_readonly(m_stmt) || !sqlite3_get_autocommit(m_db));
    }

private:
    void bindOne(int index, const QVariant &v)
    {
        int rc = SQLITE_OK;
        // Invalid and null variants both become SQL NULL.
        if (!v.isValid() || v.isNull()) {
            rc = sqlite3_bind_null(m_stmt, index);
        } else {
            // Whole numbers are bound as 64-bit integers before the type switch, so they never
            // reach the text branch.
            if (isWholeNumber(v)) {
                rc = sqlite3_bind_int64(m_stmt, index, v.toLongLong());
                if (rc != SQLITE_OK)
                    throwError();
                return;
            }
            switch (v.metaType().id()) {
            case QMetaType::Double:
            case QMetaType::Float:
                rc = sqlite3_bind_double(m_stmt, index, v.toDouble());
                break;
            case QMetaType::QDate:
                // Dates go in as Julian day numbers, the same form the stored dates have,
                // converted through the day count.
                rc = sqlite3_bind_double(m_stmt, index, util::dayCountToJulian(util::toDayCount(v.toDate())));
                break;
            case QMetaType::QDateTime:
                rc = sqlite3_bind_double(m_stmt, index, util::dayCountToJulian(util::toDayCount(v.toDateTime())));
                break;
            case QMetaType::QByteArray: {
                const QByteArray b = v.toByteArray();
                // SQLITE_TRANSIENT makes SQLite copy the bytes at once, which is needed because b
                // is destroyed at the end of this case.
                rc = sqlite3_bind_blob64(m_stmt, index, b.constData(), sqlite3_uint64(b.size()), SQLITE_TRANSIENT);
                break;
            }
            default: {
                // Any other type, strings included, is bound as its UTF-8 text.
                const QByteArray b = v.toString().toUtf8();
                rc = sqlite3_bind_text64(m_stmt, index, b.constData(), sqlite3_uint64(b.size()), SQLITE_TRANSIENT,
                                         SQLITE_UTF8);
                break;
            }
            }
        }
        if (rc != SQLITE_OK)
            throwError();
    }

    sqlite3 *m_db;
    sqlite3_stmt *m_stmt = nullptr;
};

FieldKind kindOfValue(int sqliteType)
{
    // Used only for columns whose declared type gave no kind; text and anything unlisted count as
    // String.
    switch (sqliteType) {
    case SQLITE_INTEGER: return FieldKind::Integer;
    case SQLITE_FLOAT: return FieldKind::Float;
    case SQLITE_BLOB: return FieldKind::Blob;
    default: return FieldKind::String;
    }
}

// Lets a sink that asks for it hear from a statement between rows: SQLite calls back every so many
// steps of its program, and a false from the sink interrupts the statement.
class PulseGuard {
public:
    // m_db stays null when the sink wants no pulses, so the guard then neither installs nor
    // removes a handler.
    PulseGuard(sqlite3 *db, ResultSink &sink) : m_db(sink.wantsPulses() ? db : nullptr), m_sink(sink)
    {
        if (m_db)
            sqlite3_progress_handler(m_db, StepsPerPulse, &PulseGuard::call, this);
    }
    ~PulseGuard()
    {
        if (m_db)
            sqlite3_progress_handler(m_db, 0, nullptr, nullptr);
    }
    PulseGuard(const PulseGuard &) = delete;
    PulseGuard &operator=(const PulseGuard &) = delete;
    // The statement ended because the sink said stop, not because of an error.
    bool stoppedTheStatement() const { return m_stopped; }

private:
    static constexpr int StepsPerPulse = 200000;  // a few milliseconds
    // A non-zero return makes SQLite interrupt the running step. m_stopped then stays true, so
    // every later call interrupts as well.
    static int call(void *self)
    {
        auto *guard = static_cast<PulseGuard *>(self);
        if (!guard->m_sink.pulse())
            guard->m_stopped = true;
        return guard->m_stopped ? 1 : 0;
    }
    sqlite3 *m_db;
    ResultSink &m_sink;
    bool m_stopped = false;
};

class SqliteBackend final : public Backend {
public:
    explicit SqliteBackend(const Connection &c) : m_path(c.DatabaseName), m_create(c.CreateIfMissing), m_readOnly(c.ReadOnly) {}
    ~SqliteBackend() override { close(); }

    void open() override
    {
        // An empty name would make SQLite open a private temporary database instead of a file.
        if (m_path.isEmpty())
            throw EDatabaseError(QStringLiteral("Nie je zadaný názov databázy"));
        // Checked first so a missing file without CreateIfMissing gets its own message, carrying
        // the CANTOPEN code.
        if (!m_create && !QFileInfo::exists(m_path))
            throw EDatabaseError(QStringLiteral("Databáza \"%1\" neexistuje").arg(m_path), SQLITE_CANTOPEN);
        // FULLMUTEX serialises use of this connection across threads.
        int flags = (m_readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_FULLMUTEX;
        if (m_create)
            flags |= SQLITE_OPEN_CREATE;
        const QByteArray path = m_path.toUtf8();
        const int rc = sqlite3_open_v2(path.constData(), &m_db, flags, nullptr);
        // On some failures sqlite3_open_v2 still returns a handle that holds the error, so it is
        // read before closing; with no handle the text comes from the code alone.
        if (rc != SQLITE_OK) {
            const QString text = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString::fromUtf8(sqlite3_errstr(rc));
            const int code = m_db ? sqlite3_extended_errcode(m_db) : rc;
            sqlite3_close(m_db);
            m_db = nullptr;
            throwOpenError(code, text);
        }
        // Extended codes on every later call let explanationOf and the thrown error keep the exact
        // variant.
        sqlite3_extended_result_codes(m_db, 1);
        // Another workstation may be writing the same file; wait for it rather than fail at once.
        sqlite3_busy_timeout(m_db, LockWaitMs);
        // Fail here, not at the first query, when the file is not a database or is damaged.
        Statement probe(m_db, QStringLiteral("select count(*) from sqlite_master"));
        // Opening does not read the file; this first read does. Its failure is mapped like an open
        // failure, with the handle closed first.
        if (sqlite3_step(probe.get()) != SQLITE_ROW) {
            const int code = sqlite3_extended_errcode(m_db);
            const QString text = QString::fromUtf8(sqlite3_errmsg(m_db));
            close();
            throwOpenError(code, text);
        }
        // A new file or a read-only connection needs none of the write checks below.
        if (m_create || m_readOnly)
            return;
        // A write-protected file opens for reading only; every post would then be refused.
        if (sqlite3_db_readonly(m_db, "main") == 1) {
            close();
            throwOpenError(SQLITE_READONLY, QString::fromUtf8(sqlite3_errstr(SQLITE_READONLY)));
        }
        // Every write creates the journal beside the file: a folder that takes no new file
        // would refuse the first post, after the clerk has typed a whole record.
        const QString folderRefusal = refusalOfFolder();
        if (!folderRefusal.isEmpty()) {
            close();
            throwOpenError(SQLITE_READONLY, folderRefusal);
        }
    }

    // Why the database's folder takes no new file (empty when it does).
    QString refusalOfFolder() const
    {
        const QFileInfo file(m_path);
        // The probe sits beside the database with a random suffix; QTemporaryFile deletes it when
        // probe goes out of scope.
        QTemporaryFile probe(file.absolutePath() + QLatin1Char('/') + file.fileName() + QStringLiteral("-probe-XXXXXX"));
        if (probe.open())
            return QString();
        return QStringLiteral("unable to create a file in the folder \"%1\": %2").arg(file.absolutePath(), probe.errorString());
    }

    void close() override
    {
        if (m_db) {
            // Refreshes the planner's statistics of tables that grew a lot since they were gathered.
            if (m_keepStatistics && !m_inTransaction)
                runWithoutWaiting("PRAGMA optimize");
            m_keepStatistics = false;
            // close_v2 defers the real close until any unfinalized statements are finalized, so a
            // late Statement destructor does not use a freed handle.
            sqlite3_close_v2(m_db);
            m_db = nullptr;
            // The connection's open transaction ends with it, so the flag is reset.
            m_inTransaction = false;
        }
    }

    bool isOpen() const override { return m_db != nullptr; }

    int execute(const QString &sql, const std::vector<QVariant> &params) override
    {
        Statement st(m_db, sql);
        st.bind(params);
        int rc;
        // Rows a statement returns are stepped through and dropped; the loop ends at SQLITE_DONE
        // or at the first error.
        while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {
        }
        if (rc != SQLITE_DONE)
            st.throwError();
        // Rows the last INSERT, UPDATE or DELETE changed; after any other statement it keeps the
        // previous statement's count.
        return sqlite3_changes(m_db);
    }

    void select(const QString &sql, const std::vector<QVariant> &params, ResultSink &sink) override
    {
        Statement st(m_db, sql);
        st.bind(params);
        sqlite3_stmt *s = st.get();
        // Installed after prepare and bind; the guard removes the handler on every way out of
        // select, a throw included.
        PulseGuard pulses(m_db, sink);
        const int n = sqlite3_column_count(s);
        std::vector<ColumnInfo> cols(static_cast<std::size_t>(n));
        std::vector<FieldKind> kinds(static_cast<std::size_t>(n));
        bool needFirstRow = false;
        for (int i = 0; i < n; ++i) {
            ColumnInfo &c = cols[std::size_t(i)];
            c.name = QString::fromUtf8(sqlite3_column_name(s, i));
            c.kind = fieldKindFromDeclaredType(sqlite3_column_decltype(s, i));
            // SQLite stores a text of any length: the declared one is kept by the datasets.
            c.size = declaredTextLength(sqlite3_column_decltype(s, i));
            // Origin data exists only for a plain table column, not for an expression; the table's
            // NOT NULL flag is then copied into the column.
            if (const char *t = sqlite3_column_table_name(s, i)) {
                const char *origin = sqlite3_column_origin_name(s, i);
                int notNull = 0;
                if (origin
                    && sqlite3_table_column_metadata(m_db, sqlite3_column_database_name(s, i), t, origin, nullptr,
                                                     nullptr, &notNull, nullptr, nullptr)
                           == SQLITE_OK)
                    c.notNull = notNull != 0;
            }
            if (c.kind == FieldKind::Unknown)
                needFirstRow = true;
            kinds[std::size_t(i)] = c.kind;
        }
        // The first row is stepped before the sink hears the columns, so an expression column can
        // take its kind from its first value: count(*) becomes Integer, and with no rows such a
        // column becomes String.
        int rc = sqlite3_step(s);
        if (needFirstRow) {
            // Expressions have no declared type: take the kind of the first value.
            for (int i = 0; i < n; ++i) {
                if (kinds[std::size_t(i)] == FieldKind::Unknown) {
                    const FieldKind k = rc == SQLITE_ROW ? kindOfValue(sqlite3_column_type(s, i)) : FieldKind::String;
                    cols[std::size_t(i)].kind = kinds[std::size_t(i)] = k;
                }
            }
        }
        // If the sink asked to stop during the first step, the select ends quietly with no rows
        // instead of raising SQLITE_INTERRUPT.
        if (pulses.stoppedTheStatement())
            rc = SQLITE_DONE;
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            st.throwError();
        sink.columns(cols);
        RowBuilder &b = sink.rowBuilder();
        while (rc == SQLITE_ROW) {
            b.clear();
            for (int i = 0; i < n; ++i)
                putCell(b, s, i, kinds[std::size_t(i)]);
            sink.rowDone();
            // A sink with enough rows ends the fetch; the statement is finalized with its
            // remaining rows unread.
            if (sink.stopped())
                return;
            rc = sqlite3_step(s);
            // A stop asked for during this step returns before rc is checked, because that step
            // reports an interrupt.
            if (pulses.stoppedTheStatement())
                return;
        }
        if (rc != SQLITE_DONE)
            st.throwError();
    }

    void executeScript(const QString &script) override
    {
        char *err = nullptr;
        const QByteArray text = script.toUtf8();
        // sqlite3_exec runs the script's statements in turn and stops at the first failure; the
        // earlier ones stay done unless a surrounding transaction is rolled back. err is allocated
        // by SQLite, so it is freed with sqlite3_free.
        if (sqlite3_exec(m_db, text.constData(), nullptr, nullptr, &err) != SQLITE_OK) {
            const QString message = QString::fromUtf8(err ? err : sqlite3_errmsg(m_db));
            sqlite3_free(err);
            throwSqliteError(sqlite3_extended_errcode(m_db), message, m_path, true);
        }
    }

    TableInfo tableInfo(const QString &table) override
    {
        TableInfo info;
        // Columns come in declared order; pk is a column's 1-based place in the primary key, or 0
        // when it is not part of it.
        Statement st(m_db, QStringLiteral("select name, \"notnull\", pk from pragma_table_info(?) order by cid"));
        st.bind({QVariant(table)});
        std::vector<std::pair<int, QString>> keys;
        int rc;
        while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {
            const QString name = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st.get(), 0)));
            // exists is set only when a row came back, which never happens for an unknown table.
            info.exists = true;
            info.columns << name;
            if (sqlite3_column_int(st.get(), 1))
                info.notNull << name;
            if (const int pk = sqlite3_column_int(st.get(), 2))
                keys.emplace_back(pk, name);
        }
        if (rc != SQLITE_DONE)
            st.throwError();
        // Sorting by pk puts a composite key in key order: a key (b, a) gives pk 1 for b and 2 for
        // a, so b comes first whatever the column order.
        std::sort(keys.begin(), keys.end());
        for (const auto &k : keys)
            info.primaryKey << k.second;
        // Only a single-column key declared exactly INTEGER, in any letter case, is the rowid
        // alias that gets its value on insert; INT or a two-column key is not.
        if (keys.size() == 1) {
            Statement type(m_db, QStringLiteral("select upper(type) from pragma_table_info(?) where pk=1"));
            type.bind({QVariant(table)});
            if (sqlite3_step(type.get()) == SQLITE_ROW
                && qstrcmp(reinterpret_cast<const char *>(sqlite3_column_text(type.get(), 0)), "INTEGER") == 0)
                info.autoKey = info.primaryKey.first();
        }
        if (info.primaryKey.isEmpty()) {
            // No declared primary key: rows are addressed by the first unique index.
            Statement idx(m_db, QStringLiteral("select name from pragma_index_list(?) where \"unique\"=1 and partial=0 order by seq desc"));
            idx.bind({QVariant(table)});
            if (sqlite3_step(idx.get()) == SQLITE_ROW) {
                const QString index = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(idx.get(), 0)));
                Statement cols(m_db, QStringLiteral("select name from pragma_index_info(?) order by seqno"));
                cols.bind({QVariant(index)});
                while (sqlite3_step(cols.get()) == SQLITE_ROW)
                    info.primaryKey << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(cols.get(), 0)));
            }
        }
        return info;
    }

    void begin() override
    {
        // BEGIN is deferred, so no lock is taken until the first read or write; the flag is set
        // only after it succeeds.
        execute(QStringLiteral("BEGIN"), {});
        m_inTransaction = true;
    }

    void commit() override
    {
        // commit and rollback do nothing unless begin on this object opened the transaction.
        if (!m_inTransaction)
            return;
        execute(QStringLiteral("COMMIT"), {});
        m_inTransaction = false;
    }

    void rollback() override
    {
        if (!m_inTransaction)
            return;
        // The flag is cleared before ROLLBACK, so a failing rollback still leaves the object
        // outside its transaction; if SQLite already ended the transaction itself (autocommit is
        // back on), no statement is sent.
        m_inTransaction = false;
        if (sqlite3_get_autocommit(m_db) == 0)
            execute(QStringLiteral("ROLLBACK"), {});
    }

    bool inTransaction() const override { return m_inTransaction; }
    // SQLite counts every row an UPDATE's WHERE matched, even when its values did not change.
    bool reportsMatchedRows() const override { return true; }
    // The rowid of the most recent successful insert on this connection, or 0 if there was none.
    qlonglong lastInsertId() override { return sqlite3_last_insert_rowid(m_db); }

    // The planner chooses indexes by the statistics ANALYZE keeps in sqlite_stat1. Without them it
    // takes an office for a handful of rows and reads a whole office for a filter by number. A
    // database that never had them gets them once, about a second per million records.
    void keepPlannerStatistics() override
    {
        m_keepStatistics = true;
        // sqlite_stat1 exists only after ANALYZE has run; an empty one also counts as statistics
        // never gathered.
        Statement st(m_db, QStringLiteral("select count(*) from sqlite_master where name='sqlite_stat1'"));
        const bool haveTable = sqlite3_step(st.get()) == SQLITE_ROW && sqlite3_column_int(st.get(), 0) > 0;
        if (haveTable) {
            Statement rows(m_db, QStringLiteral("select exists(select 1 from sqlite_stat1)"));
            if (sqlite3_step(rows.get()) == SQLITE_ROW && sqlite3_column_int(rows.get(), 0) != 0)
                return;
        }
        runWithoutWaiting("ANALYZE");
    }

private:
    // Upkeep that may be skipped: when another workstation is writing, it is not worth waiting for.
    void runWithoutWaiting(const char *sql)
    {
        // A zero timeout makes a locked database fail at once; the error is ignored and the normal
        // wait is restored afterwards.
        sqlite3_busy_timeout(m_db, 0);
        sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr);
        sqlite3_busy_timeout(m_db, LockWaitMs);
    }

    static void putCell(RowBuilder &b, sqlite3_stmt *s, int i, FieldKind kind)
    {
        // The value's storage type decides how it is read; kind only says whether a number or a
        // text holds a date.
        switch (sqlite3_column_type(s, i)) {
        case SQLITE_NULL:
            b.putNull();
            return;
        case SQLITE_INTEGER:
            if (isDateKind(kind))
                b.putFloat(util::julianToDayCount(double(sqlite3_column_int64(s, i))));
            else
                b.putInt(sqlite3_column_int64(s, i));
            return;
        case SQLITE_FLOAT:
            if (isDateKind(kind))
                b.putFloat(util::julianToDayCount(sqlite3_column_double(s, i)));
            else
                b.putFloat(sqlite3_column_double(s, i));
            return;
        case SQLITE_BLOB: {
            const void *p = sqlite3_column_blob(s, i);
            // The pointer is fetched before the size, the order SQLite needs so that the byte
            // count matches the returned buffer.
            b.putBlob(static_cast<const char *>(p), std::size_t(sqlite3_column_bytes(s, i)));
            return;
        }
        default: {
            const char *p = reinterpret_cast<const char *>(sqlite3_column_text(s, i));
            const std::size_t len = std::size_t(sqlite3_column_bytes(s, i));
            if (isDateKind(kind)) {
                // A date written as text by another tool.
                const QDateTime dt = util::parseIsoDateTime(QString::fromUtf8(p, qsizetype(len)));
                // Text in a date column that does not parse becomes null rather than an error.
                if (dt.isValid())
                    b.putFloat(util::toDayCount(dt));
                else
                    b.putNull();
                return;
            }
            b.putText(p, len);
            return;
        }
        }
    }

    [[noreturn]] void throwOpenError(int code, const QString &engineText) const
    {
        // Codes with no clerk explanation get a general open message that points at the
        // configuration key; the rest use their own explanation, as a read.
        if (explanationOf(code, m_path, false).isEmpty())
            throw EDatabaseError(explainedError(QStringLiteral("Databázu „%1“ nie je možné otvoriť. Skontrolujte kľúč "
                                                               "Databaza v časti [Konfiguracia] nastavení programu.")
                                                    .arg(m_path),
                                                engineText),
                                 code);
        throwSqliteError(code, engineText, m_path, false);
    }

    QString m_path;
    bool m_create;
    bool m_readOnly;
    sqlite3 *m_db = nullptr;
    bool m_keepStatistics = false;
    bool m_inTransaction = false;
};

}  // namespace

std::unique_ptr<Backend> makeSqliteBackend(const Connection &connection)
{
    return std::make_unique<SqliteBackend>(connection);
}

}  // namespace db
