/*
 * Maps declared SQL column types to FieldKind values, reads the length of a declared text type,
 * and names and groups the kinds. fieldKindFromDeclaredType trims and upper-cases the type, tests
 * prefixes in a fixed order and then falls back to substring tests. declaredTextLength calls it
 * first and reads a number only for String kinds.
 */
#include "db/Types.h"

#include <QByteArray>

namespace db {

const char *fieldKindName(FieldKind kind)
{
    switch (kind) {
    case FieldKind::Unknown: return "Unknown";
    case FieldKind::String: return "String";
    case FieldKind::Memo: return "Memo";
    case FieldKind::Integer: return "Integer";
    case FieldKind::Float: return "Float";
    case FieldKind::Boolean: return "Boolean";
    case FieldKind::Date: return "Date";
    case FieldKind::DateTime: return "DateTime";
    case FieldKind::Blob: return "Blob";
    }
    // Reached only for a value outside the listed enumerators, such as one cast from a stray
    // integer.
    return "Unknown";
}

bool isDateKind(FieldKind kind)
{
    return kind == FieldKind::Date || kind == FieldKind::DateTime;
}

bool isTextKind(FieldKind kind)
{
    return kind == FieldKind::String || kind == FieldKind::Memo;
}

FieldKind fieldKindFromDeclaredType(const char *declaredType)
{
    if (!declaredType || !*declaredType)
        return FieldKind::Unknown;
    // Case and surrounding blanks are ignored: " varchar(40) " becomes "VARCHAR(40)" before any
    // prefix is tested.
    const QByteArray t = QByteArray(declaredType).trimmed().toUpper();
    auto starts = [&](const char *p) { return t.startsWith(p); };
    // DATETIME is tested before DATE because "DATETIME" also starts with "DATE"; the order of
    // these prefix groups decides the kind.
    if (starts("DATETIME") || starts("TIMESTAMP"))
        return FieldKind::DateTime;
    if (starts("DATE"))
        return FieldKind::Date;
    if (starts("VARCHAR") || starts("CHAR") || starts("NVARCHAR") || starts("NCHAR") || starts("CHARACTER")
        || starts("VARYING"))
        return FieldKind::String;
    if (starts("TEXT") || starts("CLOB") || starts("MEMO") || starts("LONGTEXT") || starts("MEDIUMTEXT")
        || starts("NTEXT"))
        return FieldKind::Memo;
    // BIT counts only as the whole type, unlike the prefix tests around it.
    if (starts("BOOL") || t == "BIT")
        return FieldKind::Boolean;
    if (starts("INT") || starts("SMALLINT") || starts("BIGINT") || starts("TINYINT") || starts("MEDIUMINT")
        || starts("INTEGER") || starts("COUNTER") || starts("AUTOINC"))
        return FieldKind::Integer;
    if (starts("REAL") || starts("DOUBLE") || starts("FLOAT") || starts("NUMERIC") || starts("DECIMAL")
        || starts("MONEY") || starts("CURRENCY"))
        return FieldKind::Float;
    if (starts("BLOB") || starts("BINARY") || starts("VARBINARY") || starts("LONGBLOB") || starts("IMAGE")
        || starts("BYTEA") || starts("MEDIUMBLOB"))
        return FieldKind::Blob;
    // SQLite's affinity rules for anything else.
    if (t.contains("INT"))
        return FieldKind::Integer;
    // These substring tests run only when no prefix matched: "UNSIGNED BIG INT" becomes Integer at
    // the INT test above, and "TINYTEXT" becomes String here rather than Memo.
    if (t.contains("CHAR") || t.contains("CLOB") || t.contains("TEXT"))
        return FieldKind::String;
    if (t.contains("REAL") || t.contains("FLOA") || t.contains("DOUB"))
        return FieldKind::Float;
    return FieldKind::Unknown;
}

int declaredTextLength(const char *declaredType)
{
    // Only String kinds carry a length here: "TEXT(100)" is Memo and "NUMERIC(10,2)" is Float, so
    // both give 0.
    if (fieldKindFromDeclaredType(declaredType) != FieldKind::String)
        return 0;
    const QByteArray t(declaredType);
    const qsizetype open = t.indexOf('(');
    // Without a '(' open is -1 and the search starts at 0; the check below then returns 0.
    const qsizetype close = t.indexOf(')', open + 1);
    if (open < 0 || close < 0)
        return 0;
    bool ok = false;
    // Reads the text between the first '(' and the next ')': "CHAR( 8 )" gives 8, while
    // "VARCHAR(MAX)" fails toInt and "VARCHAR(0)" is not positive, so both give 0.
    const int n = t.mid(open + 1, close - open - 1).trimmed().toInt(&ok);
    return ok && n > 0 ? n : 0;
}

}  // namespace db
