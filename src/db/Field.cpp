/*
 * Reads and writes one column of a Query's current row; the value itself lives in the query, and a
 * Field keeps only its metadata and index. Every write goes through setValue, which converts the
 * value with toCanonical before handing it to the query. The typed setters only wrap their
 * argument in a QVariant. The readers convert the stored canonical value back, and textOf formats
 * it with the current FormatSettings. Unreadable values raise EConvertError, and file failures
 * raise EDatabaseError.
 */
#include "db/Field.h"

#include "db/Query.h"
#include "platform/FormatSettings.h"
#include "util/DateUtil.h"
#include "util/Errors.h"

#include <QFile>
#include <cmath>

namespace db {

Field::Field(Query &query, int index, const ColumnInfo &column)
    : m_query(query), m_index(index), m_name(column.name), m_kind(column.kind)
{
    // An unknown column kind is handled as text from here on, so toCanonical and textOf never see
    // Unknown.
    if (m_kind == FieldKind::Unknown)
        m_kind = FieldKind::String;
    Required = column.notNull;
    // Only text fields get a length; other kinds keep Size 0, which clipped treats as no limit.
    if (m_kind == FieldKind::String)
        Size = column.size;
}

bool Field::IsNull() const
{
    const QVariant v = m_query.currentValue(m_index);
    return !v.isValid() || v.isNull();
}

QVariant Field::Value() const
{
    return m_query.currentValue(m_index);
}

QVariant Field::OldValue() const
{
    return m_query.oldValue(m_index);
}

void Field::setValue(const QVariant &value)
{
    // The text form has no "no value": an empty text written over none leaves none, so a value
    // that passes through its text form (a copy, an edit left empty) comes back as it was.
    if (isTextKind(m_kind) && m_query.IsEditing() && IsNull() && value.metaType().id() == QMetaType::QString
        && value.toString().isEmpty())
        return;
    // toCanonical runs before setCurrentValue is called, so a value it cannot convert throws and
    // never reaches the query.
    m_query.setCurrentValue(*this, toCanonical(value));
}

QVariant Field::toCanonical(const QVariant &v) const
{
    // An invalid or null input of any kind becomes the invalid QVariant that stands for no value.
    if (!v.isValid() || v.isNull())
        return QVariant();
    const int type = v.metaType().id();
    const bool isText = type == QMetaType::QString;
    const auto &fs = platform::FormatSettings::current();
    switch (m_kind) {
    case FieldKind::String:
    case FieldKind::Memo:
    case FieldKind::Unknown:
        // Fifteen significant digits keep a double's text short: 0.1 becomes "0.1" rather than its
        // full binary expansion.
        if (type == QMetaType::Double)
            return QVariant(QString::number(v.toDouble(), 'g', 15));
        if (type == QMetaType::QByteArray)
            return QVariant(QString::fromUtf8(v.toByteArray()));
        return QVariant(v.toString());
    case FieldKind::Integer: {
        if (isText) {
            // Integer text is trimmed and read with toLongLong, not with the locale's number
            // format: " 42 " gives 42, while "4.2" or "1 000" raises.
            const QString t = v.toString().trimmed();
            if (t.isEmpty())
                return QVariant();
            bool ok = false;
            const qlonglong n = t.toLongLong(&ok);
            if (!ok)
                throw EConvertError(QStringLiteral("\"%1\" nie je platné celé číslo").arg(v.toString()));
            return QVariant(n);
        }
        if (type == QMetaType::Double)
            return QVariant(qlonglong(std::llround(v.toDouble())));
        bool ok = false;
        const qlonglong n = v.toLongLong(&ok);
        if (!ok)
            throw EConvertError(QStringLiteral("\"%1\" nie je platné celé číslo").arg(v.toString()));
        return QVariant(n);
    }
    case FieldKind::Float: {
        if (isText) {
            const QString t = v.toString().trimmed();
            if (t.isEmpty())
                return QVariant();
            double d = 0;
            // Float text goes through the locale's parseFloat, unlike integer text.
            if (!fs.parseFloat(t, &d))
                throw EConvertError(QStringLiteral("\"%1\" nie je platné číslo").arg(v.toString()));
            return QVariant(d);
        }
        bool ok = false;
        const double d = v.toDouble(&ok);
        if (!ok)
            throw EConvertError(QStringLiteral("\"%1\" nie je platné číslo").arg(v.toString()));
        return QVariant(d);
    }
    case FieldKind::Boolean:
        if (isText) {
            const QString t = v.toString().trimmed();
            if (t.isEmpty())
                return QVariant();
            // Only "1" and "true" in any case give true; any other non-empty text gives false
            // rather than an error.
            return QVariant(t == QLatin1String("1") || t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0);
        }
        return QVariant(v.toBool());
    case FieldKind::Date:
    case FieldKind::DateTime: {
        QDateTime dt;
        if (type == QMetaType::QDateTime)
            dt = v.toDateTime();
        else if (type == QMetaType::QDate)
            dt = QDateTime(v.toDate(), QTime(0, 0));
        else if (type == QMetaType::Double)
            dt = util::fromDayCount(v.toDouble());
        else if (isText) {
            const QString t = v.toString().trimmed();
            if (t.isEmpty())
                return QVariant();
            dt = m_kind == FieldKind::Date ? QDateTime(fs.parseDate(t), QTime(0, 0)) : fs.parseDateTime(t);
            if (!dt.isValid())
                dt = util::parseIsoDateTime(t);
        }
        if (!dt.isValid())
            throw EConvertError(QStringLiteral("\"%1\" nie je platný dátum").arg(v.toString()));
        if (m_kind == FieldKind::Date)
            dt.setTime(QTime(0, 0));
        // Rebuilding from the date and time gives a local-time QDateTime whatever time spec the
        // input carried.
        return QVariant(QDateTime(dt.date(), dt.time()));
    }
    case FieldKind::Blob:
        if (isText)
            return QVariant(v.toString().toUtf8());
        return QVariant(v.toByteArray());
    }
    // Reached only for a kind the switch does not list; the value passes through unchanged.
    return v;
}

QString Field::textOf(const QVariant &v) const
{
    // Integers are printed without the locale's grouping. Booleans always print as "True" or
    // "False". Blobs are decoded as UTF-8.
    if (!v.isValid() || v.isNull())
        return QString();
    const auto &fs = platform::FormatSettings::current();
    switch (m_kind) {
    case FieldKind::Integer: return QString::number(v.toLongLong());
    case FieldKind::Float: return fs.formatFloat(v.toDouble());
    case FieldKind::Boolean: return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case FieldKind::Date: return fs.formatDate(v.toDateTime().date());
    case FieldKind::DateTime: return fs.formatDateTime(v.toDateTime());
    case FieldKind::Blob: return QString::fromUtf8(v.toByteArray());
    default: return v.toString();
    }
}

QString Field::clipped(const QString &text) const
{
    if (Size <= 0 || text.size() <= Size)
        return text;
    // Example: with Size 3, "abcd" becomes "abc". If the third UTF-16 unit begins a surrogate
    // pair, it is dropped too, leaving two units.
    QString cut = text.left(Size);
    // Never half a surrogate pair.
    if (cut.back().isHighSurrogate())
        cut.chop(1);
    return cut;
}

QString Field::AsString() const
{
    return textOf(Value());
}

void Field::setAsString(const QString &text)
{
    // Passing the text as a QString lets setValue's empty-text rule and toCanonical's parsing both
    // apply.
    setValue(QVariant(text));
}

qlonglong Field::AsInteger() const
{
    const QVariant v = Value();
    // No value reads as 0. A stored string is parsed and raises when it is not an integer, and a
    // date becomes its truncated day count.
    if (!v.isValid())
        return 0;
    if (v.metaType().id() == QMetaType::QString) {
        bool ok = false;
        const qlonglong n = v.toString().trimmed().toLongLong(&ok);
        if (!ok)
            throw EConvertError(QStringLiteral("\"%1\" nie je platné celé číslo").arg(v.toString()));
        return n;
    }
    if (v.metaType().id() == QMetaType::QDateTime)
        return qlonglong(util::toDayCount(v.toDateTime()));
    return v.toLongLong();
}

void Field::setAsInteger(qlonglong value)
{
    setValue(QVariant(value));
}

double Field::AsFloat() const
{
    const QVariant v = Value();
    if (!v.isValid())
        return 0;
    // A date reads as its day count including the time as a fraction, and a string is parsed with
    // the locale's number format.
    if (v.metaType().id() == QMetaType::QDateTime)
        return util::toDayCount(v.toDateTime());
    if (v.metaType().id() == QMetaType::QString) {
        double d = 0;
        if (!platform::FormatSettings::current().parseFloat(v.toString(), &d))
            throw EConvertError(QStringLiteral("\"%1\" nie je platné číslo").arg(v.toString()));
        return d;
    }
    return v.toDouble();
}

void Field::setAsFloat(double value)
{
    setValue(QVariant(value));
}

QDateTime Field::AsDateTime() const
{
    const QVariant v = Value();
    if (!v.isValid())
        return QDateTime();
    if (v.metaType().id() == QMetaType::QDateTime)
        return v.toDateTime();
    // A number is taken as a day count. Anything else is read as date text in the locale's format
    // with midnight, and unreadable text gives an invalid QDateTime.
    if (v.metaType().id() == QMetaType::Double || v.metaType().id() == QMetaType::LongLong)
        return util::fromDayCount(v.toDouble());
    return QDateTime(platform::FormatSettings::current().parseDate(v.toString()), QTime(0, 0));
}

void Field::setAsDateTime(const QDateTime &value)
{
    // An invalid QDateTime clears the field instead of storing an invalid date.
    setValue(value.isValid() ? QVariant(value) : QVariant());
}

bool Field::AsBoolean() const
{
    const QVariant v = Value();
    // No value reads as false.
    return v.isValid() && v.toBool();
}

void Field::setAsBoolean(bool value)
{
    setValue(QVariant(value));
}

QByteArray Field::AsBytes() const
{
    const QVariant v = Value();
    if (!v.isValid())
        return QByteArray();
    // Text is written out as its UTF-8 bytes.
    if (v.metaType().id() == QMetaType::QString)
        return v.toString().toUtf8();
    return v.toByteArray();
}

void Field::setAsBytes(const QByteArray &value)
{
    setValue(QVariant(value));
}

void Field::LoadFromFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EDatabaseError(QStringLiteral("Súbor \"%1\" sa nedá prečítať: %2").arg(path, file.errorString()));
    // readAll can return partial data, so the device error is checked after it.
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw EDatabaseError(QStringLiteral("Súbor \"%1\" sa nedá prečítať: %2").arg(path, file.errorString()));
    // Non-blob fields get the file decoded as UTF-8 text, which toCanonical then converts for the
    // field's kind.
    if (m_kind == FieldKind::Blob)
        setValue(QVariant(bytes));
    else
        setValue(QVariant(QString::fromUtf8(bytes)));
}

void Field::SaveToFile(const QString &path) const
{
    QFile file(path);
    // Truncate empties an existing file on open. A short write or failed flush raises after that
    // point.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw EDatabaseError(QStringLiteral("Súbor \"%1\" sa nedá zapísať: %2").arg(path, file.errorString()));
    const QByteArray bytes = AsBytes();
    if (file.write(bytes) != bytes.size() || !file.flush())
        throw EDatabaseError(QStringLiteral("Súbor \"%1\" sa nedá zapísať: %2").arg(path, file.errorString()));
}

}  // namespace db
