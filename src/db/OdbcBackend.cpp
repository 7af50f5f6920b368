// ODBC through the driver manager's C API, for the shared database servers.
//
// Qt's own ODBC driver is not used: in Qt 6.4 it sends bound texts to some drivers with a
// trailing NUL (an equality on a bound text then finds nothing) and trusts the length a driver
// reports before reading a text, which MariaDB's driver gets wrong for accented letters, so
// texts came back cut short. Here texts go with explicit lengths and are read in pieces until
// the driver says there is no more, or through bound buffers sized for the longest text a
// column can hold. MySQL and MariaDB get them as UTF-8 (their driver's UTF-16 conversion adds a
// NUL to some texts); other engines as UTF-16.
#include "db/Connection.h"
#include "db/EngineErrors.h"
#include "db/SqlParams.h"

#include "util/DateUtil.h"
#include "util/Errors.h"

#include <QDateTime>
#include <algorithm>
#include <cstring>

#ifdef __GLIBC__
#include <malloc.h>
#endif
#ifdef Q_OS_WIN
#include <windows.h>
#endif
#include <sql.h>
#include <sqlext.h>

static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "ODBC wide characters must be UTF-16");

namespace db {

namespace {

const SQLWCHAR *wide(const QString &text)
{
    return reinterpret_cast<const SQLWCHAR *>(text.utf16());
}

QString fromWide(const SQLWCHAR *text, qsizetype length)
{
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(text), length);
}

// A result this large leaves the driver's copy of it to be given back after reading.
constexpr std::size_t LargeResultBytes = 4u << 20;

void releaseFreedMemory()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

bool succeeded(SQLRETURN rc)
{
    return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO;
}

// The diagnostic records of a handle: their texts, the first native code and SQLSTATE.
[[noreturn]] void throwDiagnostics(SQLSMALLINT handleType, SQLHANDLE handle, const QString &fallback)
{
    QStringList texts;
    int native = 0;
    QString state;
    for (SQLSMALLINT i = 1; i <= 10; ++i) {
        SQLWCHAR sqlState[6] = {};
        SQLINTEGER nativeError = 0;
        SQLWCHAR message[1024] = {};
        SQLSMALLINT length = 0;
        const SQLRETURN rc = SQLGetDiagRecW(handleType, handle, i, sqlState, &nativeError, message,
                                            SQLSMALLINT(sizeof message / sizeof message[0]), &length);
        if (!succeeded(rc))
            break;
        if (i == 1) {
            native = int(nativeError);
            state = fromWide(sqlState, 5);
        }
        texts << fromWide(message, std::min<qsizetype>(length, qsizetype(sizeof message / sizeof message[0]) - 1));
    }
    QString text = withoutPasswords(texts.isEmpty() ? fallback : texts.join(QStringLiteral("; ")));
    // A lock another workstation kept past the server's wait limit (MySQL/MariaDB, SQL Server,
    // the ODBC time-out state).
    if (native == 1205 || native == 1222 || state == QLatin1String("HYT00"))
        text = explainedError(lockWaitExplanation(true), text);
    throw EDatabaseError(text, native, state);
}

QString connectionExplanation(const QString &dataSource)
{
    return QStringLiteral("K databázovému serveru sa nepodarilo pripojiť (zdroj údajov „%1“). Skontrolujte, či server "
                          "beží a je dostupný v sieti a či je v nastaveniach programu (časť [Konfiguracia], kľúč "
                          "Databaza) správny zdroj údajov; potom program spustite znova.")
        .arg(dataSource);
}

FieldKind kindOfSqlType(SQLSMALLINT type, SQLULEN size)
{
    switch (type) {
    case SQL_CHAR:
    case SQL_VARCHAR:
    case SQL_WCHAR:
    case SQL_WVARCHAR:
        return (size == 0 || size > 8000) ? FieldKind::Memo : FieldKind::String;
    case SQL_LONGVARCHAR:
    case SQL_WLONGVARCHAR:
        return FieldKind::Memo;
    case SQL_BIT:
        return FieldKind::Boolean;
    case SQL_TINYINT:
    case SQL_SMALLINT:
    case SQL_INTEGER:
    case SQL_BIGINT:
        return FieldKind::Integer;
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_NUMERIC:
    case SQL_DECIMAL:
        return FieldKind::Float;
    case SQL_TYPE_DATE:
    case SQL_DATE:
        return FieldKind::Date;
    case SQL_TYPE_TIMESTAMP:
    case SQL_TIMESTAMP:
    case SQL_TYPE_TIME:
    case SQL_TIME:
        return FieldKind::DateTime;
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY:
        return FieldKind::Blob;
    default:
        return FieldKind::String;
    }
}

// One statement handle.
class Statement {
public:
    explicit Statement(SQLHDBC dbc, bool utf8Texts = false) : m_utf8Texts(utf8Texts)
    {
        if (!succeeded(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &m_stmt)))
            throwDiagnostics(SQL_HANDLE_DBC, dbc, QStringLiteral("Príkaz databázy nie je možné pripraviť"));
    }
    ~Statement() { SQLFreeHandle(SQL_HANDLE_STMT, m_stmt); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    SQLHSTMT get() const { return m_stmt; }
    bool utf8Texts() const { return m_utf8Texts; }
    void check(SQLRETURN rc) const
    {
        if (!succeeded(rc) && rc != SQL_NO_DATA)
            throwDiagnostics(SQL_HANDLE_STMT, m_stmt, QStringLiteral("Chyba databázy"));
    }

    // Binds and runs; returns false when the statement touched no row (SQL_NO_DATA). Each
    // statement runs once, so it goes to the server in one piece: a driver that would prepare
    // it in a round trip of its own (MariaDB's) sends the statement and its values together.
    bool run(const QString &sql, const std::vector<QVariant> &params)
    {
        m_buffers.clear();
        m_buffers.resize(params.size());
        for (std::size_t i = 0; i < params.size(); ++i)
            bind(SQLUSMALLINT(i + 1), params[i], m_buffers[i]);
        const SQLRETURN rc = SQLExecDirectW(m_stmt, const_cast<SQLWCHAR *>(wide(sql)), SQL_NTS);
        check(rc);
        return rc != SQL_NO_DATA;
    }

private:
    struct Buffer {
        QByteArray data;
        SQLLEN indicator = 0;
    };

    void bind(SQLUSMALLINT index, const QVariant &v, Buffer &b)
    {
        SQLSMALLINT cType = SQL_C_WCHAR, sqlType = SQL_WVARCHAR, digits = 0;
        SQLULEN size = 1;
        if (!v.isValid() || v.isNull()) {
            b.data = QByteArray(2, '\0');
            b.indicator = SQL_NULL_DATA;
            cType = SQL_C_CHAR;
            sqlType = SQL_VARCHAR;
        } else {
            const int type = isWholeNumber(v) ? int(QMetaType::LongLong) : v.metaType().id();
            switch (type) {
            case QMetaType::LongLong: {
                const qint64 n = v.toLongLong();
                b.data = QByteArray(reinterpret_cast<const char *>(&n), sizeof n);
                cType = SQL_C_SBIGINT;
                sqlType = SQL_BIGINT;
                size = 19;
                break;
            }
            case QMetaType::Double:
            case QMetaType::Float: {
                const double d = v.toDouble();
                b.data = QByteArray(reinterpret_cast<const char *>(&d), sizeof d);
                cType = SQL_C_DOUBLE;
                sqlType = SQL_DOUBLE;
                size = 15;
                break;
            }
            case QMetaType::QDate: {
                const QDate d = v.toDate();
                SQL_DATE_STRUCT s{SQLSMALLINT(d.year()), SQLUSMALLINT(d.month()), SQLUSMALLINT(d.day())};
                b.data = QByteArray(reinterpret_cast<const char *>(&s), sizeof s);
                cType = SQL_C_TYPE_DATE;
                sqlType = SQL_TYPE_DATE;
                size = 10;
                break;
            }
            case QMetaType::QDateTime: {
                const QDateTime dt = v.toDateTime();
                const QDate d = dt.date();
                const QTime t = dt.time();
                SQL_TIMESTAMP_STRUCT s{SQLSMALLINT(d.year()),   SQLUSMALLINT(d.month()),  SQLUSMALLINT(d.day()),
                                       SQLUSMALLINT(t.hour()),  SQLUSMALLINT(t.minute()), SQLUSMALLINT(t.second()),
                                       SQLUINTEGER(t.msec()) * 1000000u};
                b.data = QByteArray(reinterpret_cast<const char *>(&s), sizeof s);
                cType = SQL_C_TYPE_TIMESTAMP;
                sqlType = SQL_TYPE_TIMESTAMP;
                size = 23;
                digits = 3;
                break;
            }
            case QMetaType::QByteArray:
                b.data = v.toByteArray();
                cType = SQL_C_BINARY;
                sqlType = SQL_LONGVARBINARY;
                size = SQLULEN(std::max<qsizetype>(1, b.data.size()));
                break;
            default: {
                const QString text = v.toString();
                if (m_utf8Texts) {
                    b.data = text.toUtf8();
                    cType = SQL_C_CHAR;
                    sqlType = b.data.size() > 8000 ? SQL_LONGVARCHAR : SQL_VARCHAR;
                    size = SQLULEN(std::max<qsizetype>(1, b.data.size()));
                } else {
                    b.data = QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
                    sqlType = text.size() > 4000 ? SQL_WLONGVARCHAR : SQL_WVARCHAR;
                    size = SQLULEN(std::max<qsizetype>(1, text.size()));
                }
                break;
            }
            }
            b.indicator = SQLLEN(b.data.size());
        }
        if (b.data.isEmpty())
            b.data = QByteArray(2, '\0');  // a valid pointer for an empty text or blob
        check(SQLBindParameter(m_stmt, index, SQL_PARAM_INPUT, cType, sqlType, size, digits, b.data.data(),
                               SQLLEN(b.data.size()), &b.indicator));
    }

    SQLHSTMT m_stmt = SQL_NULL_HSTMT;
    bool m_utf8Texts;
    std::vector<Buffer> m_buffers;
};

// A date or date-time as the program keeps it. Counted directly: a local QDateTime would
// consult the time zone for every cell and move a time that falls into a daylight-saving gap.
double dayCount(const SQL_TIMESTAMP_STRUCT &t, bool withTime)
{
    const QDate date = t.year == 0 ? util::dayZero() : QDate(t.year, t.month, t.day);
    double days = double(util::dayZero().daysTo(date));
    if (withTime)
        days += (((t.hour * 60 + t.minute) * 60 + t.second) * 1000 + int(t.fraction / 1000000u)) / 86400000.0;
    return days;
}

// Reads a long value in pieces into chunk; piece(rc, length) takes each piece and says whether
// more follow. False when the value is NULL.
template <typename Chunk, typename Piece>
bool readPieces(const Statement &st, SQLUSMALLINT col, SQLSMALLINT cType, Chunk &chunk, Piece piece)
{
    SQLLEN length = 0;
    for (;;) {
        const SQLRETURN rc = SQLGetData(st.get(), col, cType, chunk, sizeof chunk, &length);
        if (rc == SQL_NO_DATA)
            return true;
        st.check(rc);
        if (length == SQL_NULL_DATA)
            return false;
        if (!piece(rc, length))
            return true;
    }
}

// Reads one column of the current row into the packed row.
void putColumn(RowBuilder &out, const Statement &st, SQLUSMALLINT col, FieldKind kind)
{
    SQLHSTMT s = st.get();
    SQLLEN indicator = 0;
    switch (kind) {
    case FieldKind::Integer:
    case FieldKind::Boolean: {
        SQLBIGINT n = 0;
        st.check(SQLGetData(s, col, SQL_C_SBIGINT, &n, sizeof n, &indicator));
        indicator == SQL_NULL_DATA ? out.putNull() : out.putInt(n);
        return;
    }
    case FieldKind::Float: {
        double d = 0;
        st.check(SQLGetData(s, col, SQL_C_DOUBLE, &d, sizeof d, &indicator));
        indicator == SQL_NULL_DATA ? out.putNull() : out.putFloat(d);
        return;
    }
    case FieldKind::Date:
    case FieldKind::DateTime: {
        SQL_TIMESTAMP_STRUCT t{};
        st.check(SQLGetData(s, col, SQL_C_TYPE_TIMESTAMP, &t, sizeof t, &indicator));
        if (indicator == SQL_NULL_DATA) {
            out.putNull();
            return;
        }
        out.putFloat(dayCount(t, kind == FieldKind::DateTime));
        return;
    }
    case FieldKind::Blob: {
        QByteArray bytes;
        char chunk[16384];
        const bool present = readPieces(st, col, SQL_C_BINARY, chunk, [&](SQLRETURN rc, SQLLEN length) {
            const bool more = rc == SQL_SUCCESS_WITH_INFO && (length == SQL_NO_TOTAL || length > SQLLEN(sizeof chunk));
            bytes.append(chunk, more ? qsizetype(sizeof chunk) : qsizetype(length));
            return more;
        });
        present ? out.putBlob(bytes.constData(), std::size_t(bytes.size())) : out.putNull();
        return;
    }
    default: {
        // Texts in pieces; the terminating NUL, not the reported length, tells how much came.
        QByteArray utf8;
        bool present;
        if (st.utf8Texts()) {
            char chunk[8192];
            present = readPieces(st, col, SQL_C_CHAR, chunk, [&](SQLRETURN rc, SQLLEN) {
                utf8.append(chunk, qsizetype(strnlen(chunk, sizeof chunk - 1)));
                return rc == SQL_SUCCESS_WITH_INFO;
            });
        } else {
            QString text;
            SQLWCHAR chunk[2048];
            present = readPieces(st, col, SQL_C_WCHAR, chunk, [&](SQLRETURN rc, SQLLEN) {
                qsizetype n = 0;
                const qsizetype room = qsizetype(sizeof chunk / sizeof chunk[0]) - 1;
                while (n < room && chunk[n] != 0)
                    ++n;
                text += fromWide(chunk, n);
                return rc == SQL_SUCCESS_WITH_INFO;
            });
            utf8 = text.toUtf8();
        }
        present ? out.putText(utf8.constData(), std::size_t(utf8.size())) : out.putNull();
        return;
    }
    }
}

// The columns of a result; sizes (characters of a text) when asked for.
std::vector<ColumnInfo> describeColumns(const Statement &st, std::vector<SQLULEN> *sizes = nullptr)
{
    SQLSMALLINT count = 0;
    st.check(SQLNumResultCols(st.get(), &count));
    std::vector<ColumnInfo> cols(static_cast<std::size_t>(count));
    for (SQLSMALLINT i = 0; i < count; ++i) {
        SQLWCHAR name[256] = {};
        SQLSMALLINT nameLength = 0, type = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        st.check(SQLDescribeColW(st.get(), SQLUSMALLINT(i + 1), name, 256, &nameLength, &type, &size, &digits, &nullable));
        ColumnInfo &c = cols[std::size_t(i)];
        c.name = fromWide(name, std::min<qsizetype>(nameLength, 255));
        c.kind = kindOfSqlType(type, size);
        if (c.kind == FieldKind::String)
            c.size = int(size);
        c.notNull = nullable == SQL_NO_NULLS;
        if (sizes)
            sizes->push_back(size);
    }
    return cols;
}

// Reads a result through bound columns, many rows a fetch: one call into the driver fills
// every cell of a block of rows, where reading cell by cell costs a call a cell. Texts come
// as UTF-8 (MySQL, MariaDB), so they go into the packed row without a conversion. Works only
// when every column has a bounded size; long texts and blobs are read in pieces instead.
class BlockReader {
public:
    static constexpr std::size_t BlockBytes = 1 << 20;

    // Whether the columns can be read this way.
    static bool fits(const std::vector<ColumnInfo> &cols, const std::vector<SQLULEN> &sizes)
    {
        for (std::size_t i = 0; i < cols.size(); ++i) {
            if (cols[i].kind == FieldKind::Memo || cols[i].kind == FieldKind::Blob
                || (isTextKind(cols[i].kind) && sizes[i] == 0))
                return false;
        }
        return true;
    }

    BlockReader(const Statement &st, const std::vector<ColumnInfo> &cols, const std::vector<SQLULEN> &sizes)
        : m_st(st), m_columns(cols.size())
    {
        std::size_t rowBytes = 0;
        for (std::size_t i = 0; i < cols.size(); ++i) {
            Column &c = m_columns[i];
            c.kind = cols[i].kind;
            switch (c.kind) {
            case FieldKind::Integer:
            case FieldKind::Boolean:
                c.cType = SQL_C_SBIGINT;
                c.width = sizeof(SQLBIGINT);
                break;
            case FieldKind::Float:
                c.cType = SQL_C_DOUBLE;
                c.width = sizeof(double);
                break;
            case FieldKind::Date:
            case FieldKind::DateTime:
                c.cType = SQL_C_TYPE_TIMESTAMP;
                c.width = sizeof(SQL_TIMESTAMP_STRUCT);
                break;
            default:
                // Up to four bytes a character and the terminating NUL.
                c.cType = SQL_C_CHAR;
                c.width = std::max<SQLULEN>(sizes[i], 1) * 4 + 1;
                break;
            }
            c.width = (c.width + 7) & ~std::size_t(7);
            rowBytes += c.width + sizeof(SQLLEN);
        }
        m_rows = std::clamp<std::size_t>(BlockBytes / std::max<std::size_t>(rowBytes, 1), 1, 1000);
        m_status.resize(m_rows);
        for (Column &c : m_columns) {
            // Left uninitialised: a small result touches only the first pages of a block.
            c.values.reset(new char[c.width * m_rows]);
            c.indicators.resize(m_rows);
        }
    }

    ~BlockReader()
    {
        // The buffers go with this object: the statement must not write into them any more.
        SQLFreeStmt(m_st.get(), SQL_UNBIND);
        SQLSetStmtAttr(m_st.get(), SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(SQLULEN(1)), 0);
        SQLSetStmtAttr(m_st.get(), SQL_ATTR_ROW_STATUS_PTR, nullptr, 0);
        SQLSetStmtAttr(m_st.get(), SQL_ATTR_ROWS_FETCHED_PTR, nullptr, 0);
    }
    BlockReader(const BlockReader &) = delete;
    BlockReader &operator=(const BlockReader &) = delete;

    // Feeds every row to the sink; returns the bytes of the packed rows.
    std::size_t read(ResultSink &sink)
    {
        std::size_t bytes = 0;
        SQLHSTMT s = m_st.get();
        m_st.check(SQLSetStmtAttr(s, SQL_ATTR_ROW_BIND_TYPE, reinterpret_cast<SQLPOINTER>(SQLULEN(SQL_BIND_BY_COLUMN)), 0));
        m_st.check(SQLSetStmtAttr(s, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(SQLULEN(m_rows)), 0));
        m_st.check(SQLSetStmtAttr(s, SQL_ATTR_ROW_STATUS_PTR, m_status.data(), 0));
        m_st.check(SQLSetStmtAttr(s, SQL_ATTR_ROWS_FETCHED_PTR, &m_fetched, 0));
        for (std::size_t i = 0; i < m_columns.size(); ++i) {
            Column &c = m_columns[i];
            m_st.check(SQLBindCol(s, SQLUSMALLINT(i + 1), c.cType, c.values.get(), SQLLEN(c.width), c.indicators.data()));
        }
        RowBuilder &b = sink.rowBuilder();
        for (;;) {
            m_fetched = 0;
            const SQLRETURN rc = SQLFetch(s);
            if (rc == SQL_NO_DATA)
                break;
            m_st.check(rc);
            for (std::size_t r = 0; r < m_fetched; ++r) {
                if (m_status[r] == SQL_ROW_NOROW)
                    continue;
                if (m_status[r] == SQL_ROW_ERROR)
                    throwDiagnostics(SQL_HANDLE_STMT, s, QStringLiteral("Chyba databázy"));
                b.clear();
                for (const Column &c : m_columns)
                    put(b, c, r);
                bytes += b.bytes().size();
                sink.rowDone();
                if (sink.stopped())
                    return bytes;
            }
        }
        return bytes;
    }

private:
    struct Column {
        FieldKind kind = FieldKind::Unknown;
        SQLSMALLINT cType = SQL_C_CHAR;
        std::size_t width = 0;
        std::unique_ptr<char[]> values;
        std::vector<SQLLEN> indicators;
    };

    void put(RowBuilder &out, const Column &c, std::size_t r) const
    {
        const SQLLEN indicator = c.indicators[r];
        if (indicator == SQL_NULL_DATA) {
            out.putNull();
            return;
        }
        const char *value = c.values.get() + r * c.width;
        switch (c.kind) {
        case FieldKind::Integer:
        case FieldKind::Boolean: {
            SQLBIGINT n;
            std::memcpy(&n, value, sizeof n);
            out.putInt(n);
            return;
        }
        case FieldKind::Float: {
            double d;
            std::memcpy(&d, value, sizeof d);
            out.putFloat(d);
            return;
        }
        case FieldKind::Date:
        case FieldKind::DateTime: {
            SQL_TIMESTAMP_STRUCT t;
            std::memcpy(&t, value, sizeof t);
            out.putFloat(dayCount(t, c.kind == FieldKind::DateTime));
            return;
        }
        default: {
            // The terminating NUL, not the reported length, tells how much came; a text that
            // filled its buffer was longer than its column's declared size.
            const std::size_t length = strnlen(value, c.width - 1);
            if (length == c.width - 1 && (indicator == SQL_NO_TOTAL || indicator > SQLLEN(length)))
                throw EDatabaseError(QStringLiteral("Databáza vrátila text dlhší, než aký udáva jeho stĺpec; "
                                                    "text nie je možné prečítať celý."));
            out.putText(value, length);
            return;
        }
        }
    }

    const Statement &m_st;
    std::vector<Column> m_columns;
    std::size_t m_rows = 1;
    std::vector<SQLUSMALLINT> m_status;
    SQLULEN m_fetched = 0;
};

class OdbcBackend final : public Backend {
public:
    explicit OdbcBackend(const Connection &c) : m_connectionString(c.Params.join(QLatin1Char(';'))), m_readOnly(c.ReadOnly) {}
    ~OdbcBackend() override { close(); }

    void open() override
    {
        if (!succeeded(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &m_env)))
            throw EDatabaseError(QStringLiteral("Správca ovládačov ODBC nie je dostupný"));
        SQLSetEnvAttr(m_env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        if (!succeeded(SQLAllocHandle(SQL_HANDLE_DBC, m_env, &m_dbc))) {
            close();
            throw EDatabaseError(QStringLiteral("Pripojenie ODBC nie je možné vytvoriť"));
        }
        // A server that does not answer is reported after this many seconds, not after the
        // operating system's connect time-out.
        SQLSetConnectAttr(m_dbc, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(SQLULEN(20)), SQL_IS_UINTEGER);
        // A hint to the driver; the reader itself never writes.
        if (m_readOnly)
            SQLSetConnectAttr(m_dbc, SQL_ATTR_ACCESS_MODE, reinterpret_cast<SQLPOINTER>(SQLULEN(SQL_MODE_READ_ONLY)), SQL_IS_UINTEGER);
        SQLSMALLINT outLength = 0;
        const SQLRETURN rc = SQLDriverConnectW(m_dbc, nullptr, const_cast<SQLWCHAR *>(wide(m_connectionString)), SQL_NTS,
                                               nullptr, 0, &outLength, SQL_DRIVER_NOPROMPT);
        if (!succeeded(rc)) {
            try {
                throwDiagnostics(SQL_HANDLE_DBC, m_dbc, QStringLiteral("Databázu nie je možné otvoriť"));
            } catch (const EDatabaseError &e) {
                close();
                throw EDatabaseError(explainedError(connectionExplanation(withoutPasswords(m_connectionString)), e.message()),
                                     e.nativeCode(), e.sqlState());
            }
        }
        m_open = true;
        SQLWCHAR name[128] = {};
        SQLSMALLINT length = 0;
        if (succeeded(SQLGetInfoW(m_dbc, SQL_DBMS_NAME, name, sizeof name, &length))) {
            const QString dbms = fromWide(name, std::min<qsizetype>(length / qsizetype(sizeof(SQLWCHAR)), 127));
            m_utf8Texts = dbms.contains(QLatin1String("MySQL"), Qt::CaseInsensitive)
                          || dbms.contains(QLatin1String("MariaDB"), Qt::CaseInsensitive);
        }
    }

    void close() override
    {
        if (m_dbc) {
            if (m_open)
                SQLDisconnect(m_dbc);
            SQLFreeHandle(SQL_HANDLE_DBC, m_dbc);
            m_dbc = SQL_NULL_HDBC;
        }
        if (m_env) {
            SQLFreeHandle(SQL_HANDLE_ENV, m_env);
            m_env = SQL_NULL_HENV;
        }
        m_open = false;
        m_inTransaction = false;
    }

    bool isOpen() const override { return m_open; }

    int execute(const QString &sql, const std::vector<QVariant> &params) override
    {
        Statement st(m_dbc, m_utf8Texts);
        if (!st.run(sql, params))
            return 0;
        SQLLEN rows = 0;
        SQLRowCount(st.get(), &rows);
        return rows < 0 ? 0 : int(rows);
    }

    void select(const QString &sql, const std::vector<QVariant> &params, ResultSink &sink) override
    {
        std::size_t bytes = 0;
        {
            Statement st(m_dbc, m_utf8Texts);
            st.run(sql, params);
            std::vector<SQLULEN> sizes;
            const std::vector<ColumnInfo> cols = describeColumns(st, &sizes);
            sink.columns(cols);
            if (m_utf8Texts && BlockReader::fits(cols, sizes)) {
                bytes = BlockReader(st, cols, sizes).read(sink);
            } else {
                RowBuilder &b = sink.rowBuilder();
                for (;;) {
                    const SQLRETURN rc = SQLFetch(st.get());
                    if (rc == SQL_NO_DATA)
                        break;
                    st.check(rc);
                    b.clear();
                    for (std::size_t i = 0; i < cols.size(); ++i)
                        putColumn(b, st, SQLUSMALLINT(i + 1), cols[i].kind);
                    bytes += b.bytes().size();
                    sink.rowDone();
                    if (sink.stopped())
                        break;
                }
            }
        }
        // The driver holds a whole result in memory until its statement goes (MariaDB's before
        // 3.1.17 cannot stream one). The heap keeps those pages resident beside the rows just
        // read, so after a large result they are given back to the system.
        if (bytes >= LargeResultBytes)
            releaseFreedMemory();
    }

    void executeScript(const QString &script) override
    {
        for (const QString &statement : splitSqlScript(script))
            execute(statement, {});
    }

    TableInfo tableInfo(const QString &table) override
    {
        TableInfo info;
        std::vector<ColumnInfo> cols;
        try {
            Statement st(m_dbc, m_utf8Texts);
            st.run(QStringLiteral("SELECT * FROM %1 WHERE 1=0").arg(table), {});
            cols = describeColumns(st);
        } catch (const EDatabaseError &) {
            return info;
        }
        info.exists = true;
        for (const ColumnInfo &c : cols) {
            info.columns << c.name;
            if (c.notNull)
                info.notNull << c.name;
        }
        info.primaryKey = primaryKeyOf(table, info);
        // The server numbers a single integer key itself (AUTO_INCREMENT, IDENTITY).
        if (info.primaryKey.size() == 1)
            info.autoKey = autoNumbered(table, info.primaryKey.first()) ? info.primaryKey.first() : QString();
        return info;
    }

    void begin() override
    {
        setAutoCommit(false);
        m_inTransaction = true;
    }

    void commit() override { endTransaction(SQL_COMMIT); }
    void rollback() override { endTransaction(SQL_ROLLBACK); }
    bool inTransaction() const override { return m_inTransaction; }
    bool reportsMatchedRows() const override { return false; }

    qlonglong lastInsertId() override
    {
        // MySQL and MariaDB first, then the SQL Server and Access form.
        for (const char *sql : {"SELECT LAST_INSERT_ID()", "SELECT @@IDENTITY"}) {
            const QVariantList values = firstColumn(QString::fromLatin1(sql), {}, FieldKind::Integer);
            if (!values.isEmpty())
                return values.first().toLongLong();
        }
        return 0;
    }

private:
    void setAutoCommit(bool on)
    {
        const SQLRETURN rc = SQLSetConnectAttr(m_dbc, SQL_ATTR_AUTOCOMMIT,
                                               reinterpret_cast<SQLPOINTER>(on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF),
                                               SQL_IS_UINTEGER);
        if (!succeeded(rc))
            throwDiagnostics(SQL_HANDLE_DBC, m_dbc, QStringLiteral("Transakciu nie je možné začať"));
    }

    void endTransaction(SQLSMALLINT how)
    {
        if (!m_inTransaction)
            return;
        m_inTransaction = false;
        const SQLRETURN rc = SQLEndTran(SQL_HANDLE_DBC, m_dbc, how);
        if (!succeeded(rc))
            throwDiagnostics(SQL_HANDLE_DBC, m_dbc, QStringLiteral("Transakciu nie je možné ukončiť"));
        setAutoCommit(true);
    }

    // The first column of every row, or nothing when the statement fails (a catalogue view the
    // engine does not have, say).
    QVariantList firstColumn(const QString &sql, const std::vector<QVariant> &params, FieldKind kind)
    {
        struct Values : ResultSink {
            FieldKind kind;
            QVariantList values;
            RowBuilder b;
            void columns(const std::vector<ColumnInfo> &) override {}
            RowBuilder &rowBuilder() override { return b; }
            void rowDone() override
            {
                const std::string &bytes = b.bytes();
                values << cellValue(PackedRow{reinterpret_cast<const std::uint8_t *>(bytes.data()), std::uint32_t(bytes.size())},
                                    0, kind);
            }
        } result;
        result.kind = kind;
        try {
            select(sql, params, result);
        } catch (const EDatabaseError &) {
            return {};
        }
        return result.values;
    }

    QStringList textColumn(const QString &sql, const QString &table)
    {
        QStringList texts;
        for (const QVariant &v : firstColumn(sql, {QVariant(table)}, FieldKind::String))
            texts << v.toString();
        return texts;
    }

    static QString spelledAs(const TableInfo &info, const QString &name)
    {
        for (const QString &c : info.columns) {
            if (c.compare(name, Qt::CaseInsensitive) == 0)
                return c;
        }
        return name;
    }

    QStringList primaryKeyOf(const QString &table, const TableInfo &info)
    {
        // MySQL and MariaDB: the current database's catalogue.
        QStringList keys = textColumn(QStringLiteral("SELECT column_name FROM information_schema.key_column_usage "
                                                     "WHERE table_schema=DATABASE() AND table_name=? AND constraint_name='PRIMARY' "
                                                     "ORDER BY ordinal_position"),
                                      table);
        if (keys.isEmpty()) {
            // Any other driver: the ODBC catalogue function.
            try {
                Statement st(m_dbc, m_utf8Texts);
                st.check(SQLPrimaryKeysW(st.get(), nullptr, 0, nullptr, 0, const_cast<SQLWCHAR *>(wide(table)), SQL_NTS));
                std::vector<std::pair<int, QString>> found;
                while (succeeded(SQLFetch(st.get()))) {
                    SQLWCHAR name[256] = {};
                    SQLLEN nameLength = 0;
                    SQLSMALLINT seq = 0;
                    SQLLEN seqLength = 0;
                    SQLGetData(st.get(), 4, SQL_C_WCHAR, name, sizeof name, &nameLength);
                    SQLGetData(st.get(), 5, SQL_C_SSHORT, &seq, sizeof seq, &seqLength);
                    qsizetype n = 0;
                    while (n < 255 && name[n])
                        ++n;
                    found.emplace_back(seq, fromWide(name, n));
                }
                std::sort(found.begin(), found.end());
                for (const auto &k : found)
                    keys << k.second;
            } catch (const EDatabaseError &) {
            }
        }
        for (QString &k : keys)
            k = spelledAs(info, k);
        return keys;
    }

    bool autoNumbered(const QString &table, const QString &column)
    {
        const QStringList extra = textColumn(QStringLiteral("SELECT extra FROM information_schema.columns WHERE "
                                                            "table_schema=DATABASE() AND table_name=? AND column_name=%1")
                                                 .arg(SqlDialect(SqlDialect::Engine::MySQL).quoteText(column)),
                                             table);
        if (!extra.isEmpty())
            return extra.first().contains(QLatin1String("auto_increment"), Qt::CaseInsensitive);
        try {
            Statement st(m_dbc, m_utf8Texts);
            st.run(QStringLiteral("SELECT %1 FROM %2 WHERE 1=0").arg(column, table), {});
            SQLLEN autoUnique = SQL_FALSE;
            st.check(SQLColAttributeW(st.get(), 1, SQL_DESC_AUTO_UNIQUE_VALUE, nullptr, 0, nullptr, &autoUnique));
            return autoUnique == SQL_TRUE;
        } catch (const EDatabaseError &) {
            return false;
        }
    }

    QString m_connectionString;
    bool m_readOnly = false;
    bool m_utf8Texts = false;
    SQLHENV m_env = SQL_NULL_HENV;
    SQLHDBC m_dbc = SQL_NULL_HDBC;
    bool m_open = false;
    bool m_inTransaction = false;
};

}  // namespace

std::unique_ptr<Backend> makeOdbcBackend(const Connection &connection)
{
    return std::make_unique<OdbcBackend>(connection);
}

}  // namespace db
