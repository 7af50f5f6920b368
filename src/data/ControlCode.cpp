#include "data/ControlCode.h"

#include "util/ControlDigest.h"

#include <QDateTime>

namespace controlcode {

namespace {

// yyyyMMddHHmmss written digit by digit: the format string of QDateTime::toString costs more than
// the digest itself when a whole journal is sealed.
QString stamp(const QDateTime &dt)
{
    const QDate d = dt.date();
    const QTime t = dt.time();
    if (!dt.isValid() || d.year() < 0 || d.year() > 9999)
        return dt.toString(QStringLiteral("yyyyMMddHHmmss"));
    char16_t out[14];
    auto put = [&out](int at, int value, int digits) {
        for (int i = digits - 1; i >= 0; --i, value /= 10)
            out[at + i] = char16_t(u'0' + value % 10);
    };
    put(0, d.year(), 4);
    put(4, d.month(), 2);
    put(6, d.day(), 2);
    put(8, t.hour(), 2);
    put(10, t.minute(), 2);
    put(12, t.second(), 2);
    return QString(reinterpret_cast<const QChar *>(out), 14);
}

}  // namespace

QString sealedText(const QVariant &value, db::FieldKind kind)
{
    if (db::isDateKind(kind)) {
        const QDateTime dt = value.isValid() ? value.toDateTime() : QDateTime(QDate(1899, 12, 30), QTime(0, 0));
        return stamp(dt);
    }
    if (!value.isValid() || value.isNull())
        return QString();
    switch (kind) {
    case db::FieldKind::Integer: return QString::number(value.toLongLong());
    // General format with at most 15 significant digits and "." whatever the locale says.
    case db::FieldKind::Float: return QString::number(value.toDouble(), 'g', 15);
    case db::FieldKind::Boolean: return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case db::FieldKind::Blob: return QString::fromUtf8(value.toByteArray());
    default: return value.toString();
    }
}

QString of(const std::vector<QVariant> &values, const std::vector<db::FieldKind> &kinds)
{
    QString sealed;
    for (std::size_t i = 0; i < values.size() && i < kinds.size(); ++i)
        sealed += sealedText(values[i], kinds[i]);
    QByteArray bytes = sealed.toUtf8();
    bytes += QByteArray::number(bytes.size());
    return util::controlDigest(bytes);
}

}  // namespace controlcode
