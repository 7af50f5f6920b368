/*
 * Streams an open query's rows as CSV or JSON text onto any QIODevice, taking the format from the
 * file name when writing a file. QueryExport::write hides the walk from bound controls through
 * ControlsSuspended and builds the field names once. For each row it reads the packed stored cells
 * with CellReader and passes them to ValueWriter, falling back to the field's own value when a row
 * has no stored form. Text gathers in BlockWriter's buffer, which goes to the device each time it
 * reaches 64 KiB, and a write error leaves as EKolvarError.
 */
#include "journal/QueryExport.h"

#include "db/Query.h"
#include "db/RowStore.h"
#include "platform/FormatSettings.h"
#include "util/DateUtil.h"
#include "util/Errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <charconv>
#include <cmath>
#include <cstring>

namespace journal {

namespace {

// Writes full blocks, so a big export never holds more than one block of its text.
class BlockWriter {
public:
    // The extra 4096 bytes leave room for the row that carries the buffer past BlockSize before
    // the next maybeFlush sends it.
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
        // A short write counts as a failure; the unwritten rest is not retried.
        if (m_out.write(m_buffer) != m_buffer.size())
            fail();
        m_buffer.clear();
    }
    void finish()
    {
        flush();
        // Only a file device gets the extra flush, so bytes the file still holds are pushed out
        // and a failure raises here.
        if (auto *file = qobject_cast<QFileDevice *>(&m_out); file && !file->flush())
            fail();
    }

private:
    [[noreturn]] void fail()
    {
        // The name stays empty for a device that is not a file.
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
        // reached stays 0 until a row is finished, so a failure on the first row leaves the query
        // on the row First moved to.
        if (reached > 0)
            m_query.setRecNo(reached);
        // The destructor also runs while an exception unwinds, so controls are resumed however the
        // export ends.
        m_query.EnableControls();
    }
    int reached = 0;  // 1-based row to stay on

private:
    db::Query &m_query;
};

// Wraps the text in double quotes and doubles each quote inside it, so a"b becomes "a""b". memchr
// jumps from quote to quote, so a run without quotes is appended in one piece.
void appendCsvText(QByteArray &out, const char *utf8, qsizetype length)
{
    out += '"';
    const char *end = utf8 + length;
    for (const char *p = utf8; p < end;) {
        const char *quote = static_cast<const char *>(std::memchr(p, '"', std::size_t(end - p)));
        if (!quote) {
            out.append(p, end - p);
            break;
        }
        // Appends up to and including the quote, then the second quote that escapes it.
        out.append(p, quote + 1 - p);
        out += '"';
        p = quote + 1;
    }
    out += '"';
}

// JSON string: double quote, backslash and control characters escaped (UTF-8 passes as it is).
void appendJsonText(QByteArray &out, const char *utf8, qsizetype length)
{
    static const char hex[] = "0123456789abcdef";
    out += '"';
    const char *run = utf8;
    const char *end = utf8 + length;
    for (const char *p = utf8; p < end; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        // Every byte of a multibyte UTF-8 sequence is at least 0x80, so such bytes stay in the
        // current run and are copied later in one piece.
        if (c >= 0x20 && c != '"' && c != '\\')
            continue;
        out.append(run, p - run);
        run = p + 1;
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    out.append(run, end - run);
    out += '"';
}

void appendJsonText(QByteArray &out, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    appendJsonText(out, utf8.constData(), utf8.size());
}

template <typename T>
void appendNumber(QByteArray &out, T value)
{
    char digits[32];
    // 32 characters hold the decimal text of any integer type, sign included.
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, result.ptr - digits);
}

// Two decimals and a decimal point, right-aligned in 10 characters.
void appendJsonDecimal(QByteArray &out, double value)
{
    // Fixed notation of the largest double runs past 300 digits, hence the 400-byte buffer.
    char digits[400];
    const auto result = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, 2);
    const qsizetype length = result.ptr - digits;
    // 3.5 gives "3.50", four characters, so six spaces go before it; a text of 10 or more
    // characters gets no padding.
    if (length < 10)
        out.append(10 - length, ' ');
    out.append(digits, length);
}

// Values of one export written in the file's format. The stored cells of the rows are read as
// they are; dates repeat, so their texts are made once per day.
class ValueWriter {
public:
    explicit ValueWriter(ExportFormat format) : m_format(format), m_fs(platform::FormatSettings::current()) {}

    // A value as the field gives it (rows being edited, and cells stored in an unusual form).
    void value(QByteArray &out, const db::Field &field, const QVariant &value)
    {
        // An invalid variant and a null one both count as no value.
        const bool null = !value.isValid() || value.isNull();
        const db::FieldKind kind = field.DataType();
        // In CSV a null string is still written as an empty quoted field, while a null of any
        // other kind leaves nothing between the separators.
        if (m_format == ExportFormat::Csv) {
            if (kind == db::FieldKind::String) {
                const QByteArray utf8 = null ? QByteArray() : value.toString().toUtf8();
                appendCsvText(out, utf8.constData(), utf8.size());
            } else if (!null) {
                out += field.textOf(value).toUtf8();
            }
            return;
        }
        if (null) {
            out += "null";
            return;
        }
        switch (kind) {
        case db::FieldKind::String: appendJsonText(out, value.toString()); break;
        case db::FieldKind::Float: appendJsonDecimal(out, value.toDouble()); break;
        case db::FieldKind::Date:
        case db::FieldKind::DateTime:
            out += '"';
            // JSON gets only the day in ISO form (yyyy-MM-dd), for date-time fields as well; their
            // time is not written.
            out += value.toDateTime().date().toString(Qt::ISODate).toUtf8();
            out += '"';
            break;
        default: out += field.textOf(value).toUtf8(); break;
        }
    }

    void cell(QByteArray &out, const db::Field &field, const db::CellRef &c)
    {
        const db::FieldKind kind = field.DataType();
        const bool csv = m_format == ExportFormat::Csv;
        // Matches value() on a null: JSON null; in CSV an empty quoted field for a string column
        // and nothing for any other column.
        if (c.tag == db::TagNull) {
            if (!csv)
                out += "null";
            else if (kind == db::FieldKind::String)
                out += "\"\"";
            return;
        }
        // Integer and float cells both serve float and date columns, so a day count stored as an
        // integer is still written as a date.
        const bool number = c.tag == db::TagInt || c.tag == db::TagFloat;
        const double real = c.tag == db::TagInt ? double(c.i) : c.f;
        if (kind == db::FieldKind::String && c.tag == db::TagText) {
            csv ? appendCsvText(out, c.bytes, qsizetype(c.length)) : appendJsonText(out, c.bytes, qsizetype(c.length));
        } else if (kind == db::FieldKind::Integer && c.tag == db::TagInt) {
            appendNumber(out, c.i);
        } else if (kind == db::FieldKind::Float && number) {
            csv ? appendCsvFloat(out, real) : appendJsonDecimal(out, real);
        } else if ((kind == db::FieldKind::Date || kind == db::FieldKind::DateTime) && number) {
            appendDate(out, kind, real);
        } else {
            // Any other pairing of cell and column, such as text stored in a number column, goes
            // through cellToValue and the field's own conversion.
            value(out, field, db::cellToValue(c, kind));
        }
    }

private:
    // The locale's general number format, as the field's text has it.
    void appendCsvFloat(QByteArray &out, double value)
    {
        char digits[32];
        // Fifteen significant digits, as formatFloat uses. A conversion error or an exponent form
        // falls back to formatFloat. Otherwise only the point is swapped, so 1234.5 becomes 1234,5
        // with a comma separator. A separator without a Latin-1 form gives 0 and leaves the point.
        const auto result = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::general, 15);
        const qsizetype length = result.ptr - digits;
        if (result.ec != std::errc() || std::memchr(digits, 'e', std::size_t(length))) {
            out += m_fs.formatFloat(value).toUtf8();
            return;
        }
        const char decimal = m_fs.decimalSeparator.toLatin1();
        for (qsizetype i = 0; i < length; ++i)
            out += digits[i] == '.' && decimal ? decimal : digits[i];
    }

    void appendDate(QByteArray &out, db::FieldKind kind, double dayCount)
    {
        // Split as the field does: whole days and the milliseconds of the day.
        const qint64 ms = qint64(std::llround(dayCount * 86400000.0));
        qint64 day = ms / 86400000;
        qint64 rest = ms % 86400000;
        // C++ division truncates toward zero, so a negative count is moved one day back to keep
        // rest within the day. -0.25 gives day -1 and rest 18 hours.
        if (rest < 0) {
            rest += 86400000;
            --day;
        }
        const bool csv = m_format == ExportFormat::Csv;
        // CSV uses the locale's date form and JSON the ISO form, so each has its own cache, keyed
        // by day number.
        auto &cache = csv ? m_localDates : m_isoDates;
        auto it = cache.find(day);
        if (it == cache.end()) {
            const QDate date = util::dayZero().addDays(day);
            it = cache.insert(day, (csv ? m_fs.formatDate(date) : date.toString(Qt::ISODate)).toUtf8());
        }
        if (!csv) {
            out += '"';
            out += *it;
            out += '"';
            return;
        }
        out += *it;
        // A CSV date-time at exactly midnight shows only the date, as formatDateTime does.
        if (kind == db::FieldKind::DateTime && rest != 0) {
            out += ' ';
            out += m_fs.formatTime(QTime::fromMSecsSinceStartOfDay(int(rest))).toUtf8();
        }
    }

    ExportFormat m_format;
    const platform::FormatSettings &m_fs;
    QHash<qint64, QByteArray> m_localDates;
    QHash<qint64, QByteArray> m_isoDates;
};

}  // namespace

ExportFormat exportFormatFor(const QString &fileName)
{
    // Only the name part is searched, so a dot in a folder name does not count, and "a.json.bak"
    // ends in ".bak" and is CSV.
    const QString name = QFileInfo(fileName).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot >= 0 && QStringView(name).mid(dot) == QLatin1String(".json") ? ExportFormat::Json : ExportFormat::Csv;
}

void QueryExport::write(db::Query &query, QIODevice &out, ExportFormat format, const util::Progress &progress)
{
    // Made before First, so the move to the first row and every later one stays hidden from bound
    // controls.
    ControlsSuspended suspended(query);
    query.First();
    BlockWriter writer(out);
    QByteArray &buf = writer.buffer();
    ValueWriter values(format);
    const int columns = query.FieldCount();
    const int rows = query.RecordCount();
    std::vector<const db::Field *> fields;
    std::vector<QByteArray> names;  // JSON: with their quotes and colon
    for (int i = 0; i < columns; ++i) {
        fields.push_back(&query.Fields(i));
        if (format == ExportFormat::Csv) {
            names.push_back(query.Fields(i).FieldName().toUtf8());
        } else {
            QByteArray name;
            appendJsonText(name, query.Fields(i).FieldName());
            // JSON names are escaped and quoted once here, e.g. "nazov":, then copied before each
            // value.
            names.push_back(name + ':');
        }
    }

    // CSV separates values with ";" and JSON separates members with ",".
    const char separator = format == ExportFormat::Csv ? ';' : ',';
    if (format == ExportFormat::Csv) {
        for (int i = 0; i < columns; ++i) {
            if (i)
                buf += ';';
            buf += names[std::size_t(i)];
        }
        buf += "\r\n";
    } else {
        buf += '[';
    }

    for (int row = 0; row < rows; ++row) {
        // Each object after the first opens with a comma, so none trails the last. Each object
        // ends its own CR LF line.
        if (format == ExportFormat::Json)
            buf += row ? ",{" : "{";
        // A row without a stored form is read value by value from the query. Otherwise the cells
        // come in column order, one next() per column.
        const db::PackedRow stored = query.storedRow(row);
        db::CellReader cells(stored);
        for (int i = 0; i < columns; ++i) {
            if (i)
                buf += separator;
            if (format == ExportFormat::Json)
                buf += names[std::size_t(i)];
            const db::Field &field = *fields[std::size_t(i)];
            if (stored.isNull())
                values.value(buf, field, query.valueAt(row, i));
            else
                values.cell(buf, field, cells.next());
        }
        buf += format == ExportFormat::Json ? "}\r\n" : "\r\n";
        // The row just finished is the one ControlsSuspended returns the query to.
        suspended.reached = row + 1;
        writer.maybeFlush();
        // 1200 rows report 500 and 1000 here, then 1200 of 1200 after the loop.
        if (progress && (row + 1) % ProgressStep == 0)
            progress(row + 1, rows);
    }
    // An empty query gives [] in JSON and only the header line in CSV.
    if (format == ExportFormat::Json)
        buf += ']';
    writer.finish();
    if (progress)
        progress(rows, rows);
}

void QueryExport::writeFile(db::Query &query, const QString &fileName, const util::Progress &progress)
{
    QFile file(fileName);
    // Truncate empties an existing file; no row is read and the query is not moved unless the file
    // opens.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw EKolvarError(QStringLiteral("Súbor %1 sa nedá vytvoriť: %2").arg(QDir::toNativeSeparators(fileName), file.errorString()));
    write(query, file, exportFormatFor(fileName), progress);
    // QFile closes itself here, also when writing raised.
}

}  // namespace journal
