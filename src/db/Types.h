#pragma once

#include <cstdint>

namespace db {

// What a column holds, taken from its declared type.
enum class FieldKind : std::uint8_t {
    Unknown,
    String,    // VARCHAR, CHAR
    Memo,      // TEXT
    Integer,   // INTEGER, SMALLINT, INT, BIGINT
    Float,     // REAL, DOUBLE, FLOAT, NUMERIC, DECIMAL
    Boolean,   // BOOLEAN, BIT
    Date,      // DATE
    DateTime,  // DATETIME, TIMESTAMP
    Blob,      // BLOB, BINARY
};

enum class DatasetState { Inactive, Browse, Edit, Insert };

enum class UpdateKind { Insert, Modify, Delete };

const char *fieldKindName(FieldKind kind);
bool isDateKind(FieldKind kind);
bool isTextKind(FieldKind kind);

// Maps a declared column type ("VARCHAR(40)", "double precision", ...) to a field kind.
FieldKind fieldKindFromDeclaredType(const char *declaredType);
// The length a declared text type gives ("VARCHAR(100)": 100); 0 for none.
int declaredTextLength(const char *declaredType);

}  // namespace db
