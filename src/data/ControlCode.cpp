#include "data/ControlCode.h"

#include "util/ControlDigest.h"

#include <QDateTime>

namespace controlcode {

QString sealedText(const QVariant &value, db::FieldKind kind)
{
    if (db::isDateKind(kind)) {
        const QDateTime dt = value.isValid() ? value.toDateTime() : QDateTime(QDate(1899, 12, 30), QTime(0, 0));
        return dt.toString(QStringLiteral("yyyyMMddHHmmss"));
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
