// ODBC through Qt SQL's QODBC driver, for the shared database servers.
#include "db/Connection.h"

#include "util/DateUtil.h"
#include "util/Errors.h"

#include <QAtomicInt>
#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlIndex>
#include <QSqlQuery>
#include <QSqlRecord>

namespace db {

namespace {

int nativeCodeOf(const QSqlError &e)
{
    // QODBC reports the native codes of all diagnostic records separated by ";".
    const QString code = e.nativeErrorCode();
    bool ok = false;
    const int n = code.section(QLatin1Char(';'), 0, 0).trimmed().toInt(&ok);
    return ok ? n : 0;
}

QString sqlStateOf(const QSqlError &e)
{
    // The driver text carries "[SQLSTATE]"-style prefixes only sometimes; keep what is there.
    const QString text = e.driverText() + QLatin1Char(' ') + e.databaseText();
    const int i = int(text.indexOf(QLatin1String("SQLSTATE")));
    return i >= 0 ? text.mid(i + 9, 5) : QString();
}

[[noreturn]] void throwError(const QSqlError &e, const QString &fallback = QString())
{
    QString text = e.databaseText().trimmed();
    if (text.isEmpty())
        text = e.driverText().trimmed();
    if (text.isEmpty())
        text = fallback;
    throw EDatabaseError(withoutPasswords(text), nativeCodeOf(e), sqlStateOf(e));
}

FieldKind kindOfField(const QSqlField &f)
{
    switch (f.metaType().id()) {
    case QMetaType::Bool: return FieldKind::Boolean;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Char:
    case QMetaType::UChar: return FieldKind::Integer;
    case QMetaType::Double:
    case QMetaType::Float: return FieldKind::Float;
    case QMetaType::QDate: return FieldKind::Date;
    case QMetaType::QDateTime:
    case QMetaType::QTime: return FieldKind::DateTime;
    case QMetaType::QByteArray: return FieldKind::Blob;
    default:
        // Long texts (TEXT, MEMO, CLOB) come as texts without a useful length.
        return (f.length() <= 0 || f.length() > 8000) ? FieldKind::Memo : FieldKind::String;
    }
}

// Texts are bound as UTF-8 bytes: Qt's ODBC driver sends a bound QString to some drivers with a
// trailing NUL, which makes an equality on a bound text find nothing.
QVariant bindable(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return v;
    if (v.metaType().id() == QMetaType::QString)
        return QVariant(v.toString().toUtf8());
    return v;
}

class OdbcBackend final : public Backend {
public:
    explicit OdbcBackend(const Connection &c) : m_params(c.Params), m_charset(c.CharSet)
    {
        static QAtomicInt counter;
        m_name = QStringLiteral("kolvar-odbc-%1").arg(counter.fetchAndAddRelaxed(1));
    }
    ~OdbcBackend() override { close(); }

    void open() override
    {
        if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QODBC")))
            throw EDatabaseError(QStringLiteral("Ovládač ODBC nie je nainštalovaný"));
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), m_name);
        db.setDatabaseName(m_params.join(QLatin1Char(';')));
        if (!db.open()) {
            const QSqlError e = db.lastError();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(m_name);
            throwError(e, QStringLiteral("Databázu nie je možné otvoriť"));
        }
        m_open = true;
    }

    void close() override
    {
        if (!m_open)
            return;
        {
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
        m_open = false;
        m_inTransaction = false;
    }

    bool isOpen() const override { return m_open; }

    int execute(const QString &sql, const std::vector<QVariant> &params) override
    {
        QSqlQuery q(database());
        run(q, sql, params);
        return q.numRowsAffected();
    }

    void select(const QString &sql, const std::vector<QVariant> &params, ResultSink &sink) override
    {
        QSqlQuery q(database());
        q.setForwardOnly(true);
        run(q, sql, params);
        const QSqlRecord rec = q.record();
        const int n = rec.count();
        std::vector<ColumnInfo> cols(static_cast<std::size_t>(n));
        std::vector<FieldKind> kinds(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) {
            const QSqlField f = rec.field(i);
            cols[std::size_t(i)].name = f.name();
            cols[std::size_t(i)].kind = kinds[std::size_t(i)] = kindOfField(f);
            cols[std::size_t(i)].table = f.tableName();
            cols[std::size_t(i)].notNull = f.requiredStatus() == QSqlField::Required;
        }
        sink.columns(cols);
        RowBuilder &b = sink.rowBuilder();
        while (q.next()) {
            b.clear();
            for (int i = 0; i < n; ++i) {
                QVariant v = q.value(i);
                if (kinds[std::size_t(i)] == FieldKind::Date && v.metaType().id() == QMetaType::QDate)
                    v = QDateTime(v.toDate(), QTime(0, 0));
                else if (kinds[std::size_t(i)] == FieldKind::DateTime && v.metaType().id() == QMetaType::QTime)
                    v = QDateTime(util::dayZero(), v.toTime());
                else if (isTextKind(kinds[std::size_t(i)]) && v.metaType().id() == QMetaType::QByteArray)
                    v = QString::fromUtf8(v.toByteArray());
                b.putValue(v, kinds[std::size_t(i)]);
            }
            sink.rowDone();
        }
        if (q.lastError().isValid())
            throwError(q.lastError());
    }

    void executeScript(const QString &script) override
    {
        for (const QString &statement : script.split(QLatin1Char(';'))) {
            if (!statement.trimmed().isEmpty())
                execute(statement, {});
        }
    }

    TableInfo tableInfo(const QString &table) override
    {
        TableInfo info;
        QSqlDatabase db = database();
        const QSqlRecord rec = db.record(table);
        info.exists = !rec.isEmpty();
        for (int i = 0; i < rec.count(); ++i) {
            info.columns << rec.fieldName(i);
            if (rec.field(i).requiredStatus() == QSqlField::Required)
                info.notNull << rec.fieldName(i);
        }
        const QSqlIndex pk = db.primaryIndex(table);
        for (int i = 0; i < pk.count(); ++i)
            info.primaryKey << pk.fieldName(i);
        if (pk.count() == 1 && rec.field(pk.fieldName(0)).isAutoValue())
            info.autoKey = pk.fieldName(0);
        return info;
    }

    void begin() override
    {
        if (!database().transaction())
            throwError(database().lastError());
        m_inTransaction = true;
    }

    void commit() override
    {
        if (!m_inTransaction)
            return;
        m_inTransaction = false;
        if (!database().commit())
            throwError(database().lastError());
    }

    void rollback() override
    {
        if (!m_inTransaction)
            return;
        m_inTransaction = false;
        if (!database().rollback())
            throwError(database().lastError());
    }

    bool inTransaction() const override { return m_inTransaction; }
    bool reportsMatchedRows() const override { return false; }

    qlonglong lastInsertId() override
    {
        // MySQL and MariaDB first, then the SQL Server and Access form.
        for (const char *sql : {"SELECT LAST_INSERT_ID()", "SELECT @@IDENTITY"}) {
            QSqlQuery q(database());
            if (q.exec(QString::fromLatin1(sql)) && q.next())
                return q.value(0).toLongLong();
        }
        return 0;
    }

private:
    QSqlDatabase database() const { return QSqlDatabase::database(m_name, false); }

    void run(QSqlQuery &q, const QString &sql, const std::vector<QVariant> &params)
    {
        if (params.empty()) {
            if (!q.exec(sql))
                throwError(q.lastError());
            return;
        }
        if (!q.prepare(sql))
            throwError(q.lastError());
        for (const QVariant &v : params)
            q.addBindValue(bindable(v));
        if (!q.exec())
            throwError(q.lastError());
    }

    QStringList m_params;
    QString m_charset;
    QString m_name;
    bool m_open = false;
    bool m_inTransaction = false;
};

}  // namespace

std::unique_ptr<Backend> makeOdbcBackend(const Connection &connection)
{
    return std::make_unique<OdbcBackend>(connection);
}

}  // namespace db
