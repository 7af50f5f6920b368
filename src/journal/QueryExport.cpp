#include "journal/QueryExport.h"

#include "db/Query.h"
#include "util/Errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <charconv>

namespace journal {

namespace {

// Writes full blocks, so a big export never holds more than one block of its text.
class BlockWriter {
public:
    explicit BlockWriter(QIODevice &out) : m_out(out) { m_buffer.reserve(BlockSize + 4096); }
    QByteArray &buffer() { return m_buffer; }
    void maybeFlush()
    {
        if (m_buffer.size() >= BlockSize)
            flush();
    }
    void flush()
    {
        if (m_buffer.isEmpty())
            return;
        if (m_out.write(m_buffer) != m_buffer.size())
            fail();
        m_buffer.clear();
    }
    void finish()
    {
        flush();
        if (auto *file = qobject_cast<QFileDevice *>(&m_out); file && !file->flush())
            fail();
    }

private:
    [[noreturn]] void fail()
    {
        QString name;
        if (auto *file = qobject_cast<QFileDevice *>(&m_out))
            name = file->fileName();
        throw EKolvarError(QStringLiteral("Chyba pri zápise do súboru %1: %2").arg(name, m_out.errorString()));
    }
    static constexpr qsizetype BlockSize = 64 * 1024;
    QIODevice &m_out;
    QByteArray m_buffer;
};

// Resumes the controls and leaves the query where the export got to, however it ends.
class ControlsSuspended {
public:
    explicit ControlsSuspended(db::Query &query) : m_query(query) { m_query.DisableControls(); }
    ~ControlsSuspended()
    {
        if (reached > 0)
            m_query.setRecNo(reached);
        m_query.EnableControls();
    }
    int reached = 0;  // 1-based row to stay on

private:
    db::Query &m_query;
};

bool needsJsonEscape(const QString &text)
{
    for (QChar c : text)
        if (c.unicode() < 0x20 || c == QLatin1Char('"') || c == QLatin1Char('\\'))
            return true;
    return false;
}

void appendCsvText(QByteArray &out, const QString &text)
{
    out += '"';
    if (text.contains(QLatin1Char('"'))) {
        QString doubled = text;
        out += doubled.replace(QLatin1Char('"'), QStringLiteral("\"\"")).toUtf8();
    } else {
        out += text.toUtf8();
    }
    out += '"';
}

void appendJsonText(QByteArray &out, const QString &text)
{
    out += '"';
    out += needsJsonEscape(text) ? jsonEscaped(text).toUtf8() : text.toUtf8();
    out += '"';
}

// Two decimals and a decimal point, right-aligned in 10 characters.
void appendJsonDecimal(QByteArray &out, double value)
{
    char digits[64];
    const auto result = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, 2);
    const qsizetype length = result.ptr - digits;
    if (length < 10)
        out.append(10 - length, ' ');
    out.append(digits, length);
}

}  // namespace

ExportFormat exportFormatFor(const QString &fileName)
{
    const QString name = QFileInfo(fileName).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot >= 0 && QStringView(name).mid(dot) == QLatin1String(".json") ? ExportFormat::Json : ExportFormat::Csv;
}

QString jsonEscaped(const QString &text)
{
    QString out;
    out.reserve(text.size() + 8);
    for (QChar c : text) {
        switch (c.unicode()) {
        case '"': out += QLatin1String("\\\""); break;
        case '\\': out += QLatin1String("\\\\"); break;
        case '\b': out += QLatin1String("\\b"); break;
        case '\f': out += QLatin1String("\\f"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\r': out += QLatin1String("\\r"); break;
        case '\t': out += QLatin1String("\\t"); break;
        default:
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    return out;
}

void QueryExport::write(db::Query &query, QIODevice &out, ExportFormat format, ExportProgress *progress)
{
    ControlsSuspended suspended(query);
    query.First();
    BlockWriter writer(out);
    QByteArray &buf = writer.buffer();
    const int columns = query.FieldCount();
    const int rows = query.RecordCount();
    std::vector<const db::Field *> fields;
    std::vector<QByteArray> names;
    for (int i = 0; i < columns; ++i) {
        fields.push_back(&query.Fields(i));
        names.push_back(query.Fields(i).FieldName().toUtf8());
    }

    if (format == ExportFormat::Csv) {
        for (int i = 0; i < columns; ++i) {
            if (i)
                buf += ';';
            buf += names[std::size_t(i)];
        }
        buf += "\r\n";
    } else {
        buf += '[';
        for (auto &name : names)
            name = '"' + jsonEscaped(QString::fromUtf8(name)).toUtf8() + "\":";
    }

    for (int row = 0; row < rows; ++row) {
        if (format == ExportFormat::Json)
            buf += row ? ",{" : "{";
        for (int i = 0; i < columns; ++i) {
            const db::Field &field = *fields[std::size_t(i)];
            const QVariant value = query.valueAt(row, i);
            const bool null = !value.isValid() || value.isNull();
            if (format == ExportFormat::Csv) {
                if (i)
                    buf += ';';
                if (field.DataType() == db::FieldKind::String)
                    appendCsvText(buf, null ? QString() : value.toString());
                else if (!null)
                    buf += field.textOf(value).toUtf8();
                continue;
            }
            if (i)
                buf += ',';
            buf += names[std::size_t(i)];
            if (null) {
                buf += "null";
                continue;
            }
            switch (field.DataType()) {
            case db::FieldKind::String: appendJsonText(buf, value.toString()); break;
            case db::FieldKind::Float: appendJsonDecimal(buf, value.toDouble()); break;
            case db::FieldKind::Date:
            case db::FieldKind::DateTime:
                buf += '"';
                buf += value.toDateTime().date().toString(Qt::ISODate).toUtf8();
                buf += '"';
                break;
            default: buf += field.textOf(value).toUtf8(); break;
            }
        }
        buf += format == ExportFormat::Json ? "}\r\n" : "\r\n";
        suspended.reached = row + 1;
        writer.maybeFlush();
        if (progress && (row + 1) % ProgressStep == 0)
            progress->exportProgress(row + 1, rows);
    }
    if (format == ExportFormat::Json)
        buf += ']';
    writer.finish();
    if (progress)
        progress->exportProgress(rows, rows);
}

void QueryExport::writeFile(db::Query &query, const QString &fileName, ExportProgress *progress)
{
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw EKolvarError(QStringLiteral("Súbor %1 sa nedá vytvoriť: %2").arg(QDir::toNativeSeparators(fileName), file.errorString()));
    write(query, file, exportFormatFor(fileName), progress);
    // QFile closes itself here, also when writing raised.
}

}  // namespace journal
