#pragma once

#include "db/Types.h"

#include <QVariant>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace db {

// Rows are kept packed, one byte string a row: per cell a tag byte and its payload
// (varint integers, 8-byte reals, length-prefixed text and bytes). A 100,000-row journal
// then takes about the memory of its CSV text instead of a QVariant per cell.
enum CellTag : std::uint8_t { TagNull = 0, TagInt = 1, TagFloat = 2, TagText = 3, TagBlob = 4 };

struct PackedRow {
    const std::uint8_t *data = nullptr;
    std::uint32_t size = 0;
    bool isNull() const { return data == nullptr; }
};

// Builds one packed row. Reused between rows, so building allocates only while it grows.
class RowBuilder {
public:
    void clear() { m_buf.clear(); }
    void putNull() { m_buf.push_back(char(TagNull)); }
    void putInt(std::int64_t value);
    void putFloat(double value);
    void putText(const char *utf8, std::size_t length);
    void putBlob(const char *bytes, std::size_t length);
    // Packs a canonical cell value (see Field) as the given kind stores it.
    void putValue(const QVariant &value, FieldKind kind);
    const std::string &bytes() const { return m_buf; }

private:
    void putVarint(std::uint64_t value);
    std::string m_buf;
};

// Owns the bytes of packed rows in large chunks. Space of replaced rows is given back only
// when the whole store is cleared (on close), which is fine for a dataset's lifetime.
class RowArena {
public:
    PackedRow store(const std::string &bytes);
    void clear();
    std::size_t bytesUsed() const { return m_used; }

private:
    std::vector<std::unique_ptr<std::uint8_t[]>> m_chunks;
    std::uint8_t *m_free = nullptr;
    std::size_t m_left = 0;
    std::size_t m_used = 0;
};

// Reading packed cells.
struct CellRef {
    CellTag tag = TagNull;
    std::int64_t i = 0;
    double f = 0;
    const char *bytes = nullptr;
    std::size_t length = 0;
};

CellRef cellAt(const PackedRow &row, int column);

// Reads the cells of a row one after the other (a null cell past the row's end).
class CellReader {
public:
    explicit CellReader(const PackedRow &row) : m_p(row.data), m_end(row.data + row.size) {}
    CellRef next();

private:
    const std::uint8_t *m_p;
    const std::uint8_t *m_end;
};

// Two canonical values are the same; a missing value equals only a missing one.
bool sameValue(const QVariant &a, const QVariant &b);
// The value is a whole number of any integer type (or a boolean).
bool isWholeNumber(const QVariant &value);
// Decodes every cell of a row into canonical values of the given kinds.
std::vector<QVariant> unpackRow(const PackedRow &row, const std::vector<FieldKind> &kinds);
// A single cell in canonical form for its kind: QString (texts), qlonglong, double,
// bool, QDateTime (dates), QByteArray (blobs); an invalid QVariant for no value.
QVariant cellValue(const PackedRow &row, int column, FieldKind kind);
QVariant cellToValue(const CellRef &cell, FieldKind kind);

}  // namespace db
