#pragma once

#include "db/Connection.h"
#include "db/Types.h"

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <functional>

namespace db {

class Query;

// One column of an open query, read and written on the query's current row.
// Values are kept in canonical form: QString for texts, qlonglong, double, bool,
// QDateTime for dates (a date has midnight), QByteArray for blobs; no value is an invalid QVariant.
class Field {
public:
    Field(Query &query, int index, const ColumnInfo &column);

    const QString &FieldName() const { return m_name; }
    FieldKind DataType() const { return m_kind; }
    int Index() const { return m_index; }
    Query &DataSet() const { return m_query; }
    bool IsBlob() const { return m_kind == FieldKind::Blob || m_kind == FieldKind::Memo; }

    bool Required = false;
    bool ReadOnly = false;
    // The characters a text field's column holds; 0 when not limited.
    int Size = 0;
    QString DisplayLabel;  // caption for grids; the field name when empty

    bool IsNull() const;
    QVariant Value() const;
    void setValue(const QVariant &value);
    void Clear() { setValue(QVariant()); }

    // Text in the locale's formats; empty for no value.
    QString AsString() const;
    // Empty text clears date and number fields and leaves a text field without a value as it
    // is; anything unreadable raises EConvertError.
    void setAsString(const QString &text);
    qlonglong AsInteger() const;
    void setAsInteger(qlonglong value);
    double AsFloat() const;
    void setAsFloat(double value);
    QDateTime AsDateTime() const;
    void setAsDateTime(const QDateTime &value);
    bool AsBoolean() const;
    void setAsBoolean(bool value);
    QByteArray AsBytes() const;
    void setAsBytes(const QByteArray &value);

    // The value read from the database when the current edit began; none for a new row.
    QVariant OldValue() const;

    // Blob contents from and to files. A file that cannot be read raises and writes nothing.
    void LoadFromFile(const QString &path);
    void SaveToFile(const QString &path) const;

    // Runs with the new value already in the field; throwing refuses it and restores the old one.
    std::function<void(Field &)> OnValidate;
    // Runs after a value was accepted.
    std::function<void(Field &)> OnChange;

    // The text cut to what the column holds (Size), for texts from outside such as an e-mail.
    QString clipped(const QString &text) const;

    // Canonical form of any value for this field's kind (raises EConvertError when impossible).
    QVariant toCanonical(const QVariant &value) const;
    // The text form of a canonical value of this field's kind.
    QString textOf(const QVariant &value) const;

private:
    Query &m_query;
    int m_index;
    QString m_name;
    FieldKind m_kind;
};

}  // namespace db
