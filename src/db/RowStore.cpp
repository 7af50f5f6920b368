/*
 * Encodes rows into packed byte strings and decodes them back. RowBuilder appends a tag byte per
 * cell followed by its payload, and RowArena copies the finished bytes into chunks that live until
 * clear. The readers walk a PackedRow cell by cell from its start, because cells vary in width and
 * a column is found only by skipping the ones before it. cellToValue then turns a stored cell into
 * the canonical value of the requested field kind, converting when storage and kind differ.
 */
#include "db/RowStore.h"

#include "util/DateUtil.h"

#include <QByteArray>
#include <QDateTime>
#include <cstring>

namespace db {

namespace {

// Shared chunks are 1 MiB; rows above a quarter of that are stored apart (see RowArena::store).
constexpr std::size_t ChunkSize = 1u << 20;

// Maps signed to unsigned so that small magnitudes stay short as varints: 0→0, -1→1, 1→2, -2→3.
// Without it any negative number would take ten varint bytes.
std::uint64_t zigzag(std::int64_t v)
{
    return (std::uint64_t(v) << 1) ^ std::uint64_t(v >> 63);
}

// Inverse of zigzag: 3 has its low bit set, so 1 ^ -1 gives -2.
std::int64_t unzigzag(std::uint64_t v)
{
    return std::int64_t(v >> 1) ^ -std::int64_t(v & 1);
}

// Seven bits per byte, least significant first; a set high bit means another byte follows. The
// bytes AC 02 give 0x2C + (2 << 7) = 300. Leaves p just past the last byte read.
std::uint64_t readVarint(const std::uint8_t *&p)
{
    std::uint64_t value = 0;
    int shift = 0;
    for (;;) {
        const std::uint8_t b = *p++;
        value |= std::uint64_t(b & 0x7f) << shift;
        if (!(b & 0x80))
            return value;
        shift += 7;
    }
}

// Moves p over one cell without decoding it. It must advance exactly as readCell does, or every
// later column of the row would be read from the wrong offset.
void skipCell(const std::uint8_t *&p)
{
    switch (CellTag(*p++)) {
    case TagNull: break;
    case TagInt: readVarint(p); break;
    case TagFloat: p += 8; break;
    case TagText:
    case TagBlob: {
        const std::uint64_t len = readVarint(p);
        p += len;
        break;
    }
    }
}

// Text and blob payloads are not copied: bytes points into the row, so the CellRef is usable only
// while the row's storage lives.
CellRef readCell(const std::uint8_t *&p)
{
    CellRef c;
    c.tag = CellTag(*p++);
    switch (c.tag) {
    case TagNull: break;
    case TagInt: c.i = unzigzag(readVarint(p)); break;
    case TagFloat: std::memcpy(&c.f, p, 8); p += 8; break;
    case TagText:
    case TagBlob:
        c.length = std::size_t(readVarint(p));
        c.bytes = reinterpret_cast<const char *>(p);
        p += c.length;
        break;
    }
    return c;
}

}  // namespace

// 300 is written as AC (its low seven bits 0x2C plus the continuation bit), then 02.
void RowBuilder::putVarint(std::uint64_t value)
{
    while (value >= 0x80) {
        m_buf.push_back(char(std::uint8_t(value) | 0x80));
        value >>= 7;
    }
    m_buf.push_back(char(value));
}

void RowBuilder::putInt(std::int64_t value)
{
    m_buf.push_back(char(TagInt));
    putVarint(zigzag(value));
}

// The double's eight bytes are copied in machine order, and readCell copies them back the same
// way.
void RowBuilder::putFloat(double value)
{
    m_buf.push_back(char(TagFloat));
    char raw[8];
    std::memcpy(raw, &value, 8);
    m_buf.append(raw, 8);
}

void RowBuilder::putText(const char *utf8, std::size_t length)
{
    m_buf.push_back(char(TagText));
    putVarint(length);
    m_buf.append(utf8, length);
}

void RowBuilder::putBlob(const char *bytes, std::size_t length)
{
    m_buf.push_back(char(TagBlob));
    putVarint(length);
    m_buf.append(bytes, length);
}

// Null and invalid values become a null cell before the kind is looked at. Booleans are stored as
// integers, dates as a day count in a float, blobs as bytes, and every other kind as UTF-8 text.
void RowBuilder::putValue(const QVariant &value, FieldKind kind)
{
    if (!value.isValid() || value.isNull()) {
        putNull();
        return;
    }
    switch (kind) {
    case FieldKind::Integer:
    case FieldKind::Boolean:
        putInt(value.toLongLong());
        return;
    case FieldKind::Float:
        putFloat(value.toDouble());
        return;
    case FieldKind::Date:
    case FieldKind::DateTime:
        putFloat(util::toDayCount(value.toDateTime()));
        return;
    case FieldKind::Blob: {
        const QByteArray b = value.toByteArray();
        putBlob(b.constData(), std::size_t(b.size()));
        return;
    }
    default: {
        const QByteArray b = value.toString().toUtf8();
        putText(b.constData(), std::size_t(b.size()));
        return;
    }
    }
}

// A row that no longer fits starts a new 1 MiB chunk, and whatever was left of the old chunk is
// abandoned: with 100 bytes left, a 200-byte row goes to a fresh chunk. A row over 256 KiB gets a
// chunk of exactly its size, and the current chunk stays the one being filled.
PackedRow RowArena::store(const std::string &bytes)
{
    const std::size_t n = bytes.size();
    if (n > m_left) {
        const std::size_t size = n > ChunkSize / 4 ? n : ChunkSize;
        m_chunks.emplace_back(new std::uint8_t[size]);
        if (size == n) {
            // A large row gets a chunk of its own; keep filling the current one.
            std::uint8_t *own = m_chunks.back().get();
            std::memcpy(own, bytes.data(), n);
            m_used += n;
            return PackedRow{own, std::uint32_t(n)};
        }
        m_free = m_chunks.back().get();
        m_left = size;
    }
    std::uint8_t *dst = m_free;
    std::memcpy(dst, bytes.data(), n);
    m_free += n;
    m_left -= n;
    m_used += n;
    return PackedRow{dst, std::uint32_t(n)};
}

// Frees every chunk, so each PackedRow handed out before now points at freed memory.
void RowArena::clear()
{
    m_chunks.clear();
    m_free = nullptr;
    m_left = 0;
    m_used = 0;
}

bool sameValue(const QVariant &a, const QVariant &b)
{
    // An invalid QVariant and a null one of any type both count as missing, so a null QString
    // equals QVariant().
    const bool aAbsent = !a.isValid() || a.isNull();
    const bool bAbsent = !b.isValid() || b.isNull();
    if (aAbsent || bAbsent)
        return aAbsent == bAbsent;
    return a == b;
}

bool isWholeNumber(const QVariant &value)
{
    // Only the stored type counts: a double holding 3.0 is not a whole number here.
    switch (value.metaType().id()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

// Column n is reached by skipping n cells from the start. A null row, or a column past the row's
// end, gives a null cell, which reads as a missing value.
CellRef cellAt(const PackedRow &row, int column)
{
    if (row.isNull())
        return CellRef{};
    const std::uint8_t *p = row.data;
    const std::uint8_t *end = row.data + row.size;
    for (int i = 0; i < column && p < end; ++i)
        skipCell(p);
    if (p >= end)
        return CellRef{};
    return readCell(p);
}

CellRef CellReader::next()
{
    if (!m_p || m_p >= m_end)
        return CellRef{};
    return readCell(m_p);
}

// When a cell's tag differs from the kind, the value is converted. An integer 2 read as Float
// gives 2.0, a float 2.9 read as Integer truncates to 2, and a float read as String gives its text
// with up to 15 significant digits.
QVariant cellToValue(const CellRef &c, FieldKind kind)
{
    switch (c.tag) {
    case TagNull:
        return QVariant();
    case TagInt:
        switch (kind) {
        case FieldKind::Float: return QVariant(double(c.i));
        case FieldKind::Boolean: return QVariant(c.i != 0);
        case FieldKind::Date:
        case FieldKind::DateTime: return QVariant(util::fromDayCount(double(c.i)));
        case FieldKind::String:
        case FieldKind::Memo: return QVariant(QString::number(c.i));
        case FieldKind::Blob: return QVariant(QByteArray::number(c.i));
        default: return QVariant(qlonglong(c.i));
        }
    case TagFloat:
        switch (kind) {
        case FieldKind::Integer: return QVariant(qlonglong(c.f));
        case FieldKind::Boolean: return QVariant(c.f != 0);
        case FieldKind::Date: {
            const QDateTime dt = util::fromDayCount(c.f);
            return QVariant(dt);
        }
        case FieldKind::DateTime: return QVariant(util::fromDayCount(c.f));
        case FieldKind::String:
        case FieldKind::Memo: return QVariant(QString::number(c.f, 'g', 15));
        case FieldKind::Blob: return QVariant(QByteArray::number(c.f, 'g', 15));
        default: return QVariant(c.f);
        }
    case TagText:
    case TagBlob: {
        if (kind == FieldKind::Blob)
            return QVariant(QByteArray(c.bytes, qsizetype(c.length)));
        const QString text = QString::fromUtf8(c.bytes, qsizetype(c.length));
        switch (kind) {
        case FieldKind::Integer: {
            bool ok = false;
            // Surrounding spaces are ignored. Text that is not a whole number, such as "4x", gives
            // a missing value rather than 0.
            const qlonglong v = text.trimmed().toLongLong(&ok);
            return ok ? QVariant(v) : QVariant();
        }
        case FieldKind::Float: {
            bool ok = false;
            const double v = text.trimmed().toDouble(&ok);
            return ok ? QVariant(v) : QVariant();
        }
        // Only "1" or "true" in any case give true; every other text, empty included, gives false
        // rather than a missing value.
        case FieldKind::Boolean: return QVariant(text == QLatin1String("1") || text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0);
        case FieldKind::Date:
        case FieldKind::DateTime: {
            // Text that util::parseIsoDateTime cannot read gives a missing value.
            const QDateTime dt = util::parseIsoDateTime(text);
            return dt.isValid() ? QVariant(dt) : QVariant();
        }
        default: return QVariant(text);
        }
    }
    }
    return QVariant();
}

QVariant cellValue(const PackedRow &row, int column, FieldKind kind)
{
    return cellToValue(cellAt(row, column), kind);
}

// The result always has one entry per kind; cells absent from a short or null row stay invalid
// QVariants.
std::vector<QVariant> unpackRow(const PackedRow &row, const std::vector<FieldKind> &kinds)
{
    std::vector<QVariant> values(kinds.size());
    if (row.isNull())
        return values;
    const std::uint8_t *p = row.data;
    const std::uint8_t *end = row.data + row.size;
    // Reads the cells in sequence instead of calling cellAt for each column, which would rescan
    // the row from its start every time.
    for (std::size_t i = 0; i < kinds.size() && p < end; ++i)
        values[i] = cellToValue(readCell(p), kinds[i]);
    return values;
}

}  // namespace db
