/*
 * Seals a row by joining its columns' texts, adding the UTF-8 byte length of that text, and
 * passing the bytes to util::controlDigest. of() goes through QVariant values and sealedText.
 * RowSealer::codeOf reads packed cells and writes the same bytes on fast paths, handing any cell a
 * fast path cannot match to sealedText through appendSlowly. One RowSealer can serve many rows: it
 * reuses its byte buffer and caches, for each day, whether local clocks change on it.
 */
#include "data/ControlCode.h"

#include "util/ControlDigest.h"
#include "util/DateUtil.h"
#include "util/NumberForm.h"

#include <QByteArrayView>
#include <QDateTime>
#include <cmath>

namespace controlcode {

namespace {

using util::putDigits;

// yyyyMMddHHmmss written digit by digit: the format string of QDateTime::toString costs more than
// the digest itself when a whole journal is sealed.
QString stamp(const QDateTime &dt)
{
    const QDate d = dt.date();
    const QTime t = dt.time();
    // Invalid times and years outside 0..9999 do not fit four fixed digits, so they fall back to
    // QDateTime's own formatting.
    if (!dt.isValid() || d.year() < 0 || d.year() > 9999)
        return dt.toString(QStringLiteral("yyyyMMddHHmmss"));
    // 14 characters: four year digits, then five two-digit fields. For example, a time of 9:03:01
    // ends the stamp with "090301".
    char16_t out[14];
    putDigits(out, d.year(), 4);
    putDigits(out + 4, d.month(), 2);
    putDigits(out + 6, d.day(), 2);
    putDigits(out + 8, t.hour(), 2);
    putDigits(out + 10, t.minute(), 2);
    putDigits(out + 12, t.second(), 2);
    return QString(reinterpret_cast<const QChar *>(out), 14);
}

}  // namespace

QString sealedText(const QVariant &value, db::FieldKind kind)
{
    if (db::isDateKind(kind)) {
        // A date column without a value seals as midnight of 30 December 1899. codeOf writes the
        // same text for a null date cell.
        const QDateTime dt = value.isValid() ? value.toDateTime() : QDateTime(QDate(1899, 12, 30), QTime(0, 0));
        return stamp(dt);
    }
    // Non-date columns without a value add nothing to the sealed text.
    if (!value.isValid() || value.isNull())
        return QString();
    switch (kind) {
    case db::FieldKind::Integer: return QString::number(value.toLongLong());
    // General format with at most 15 significant digits and "." whatever the locale says.
    case db::FieldKind::Float: return QString::number(value.toDouble(), 'g', 15);
    // Booleans seal as the words True and False, not as digits.
    case db::FieldKind::Boolean: return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    // Blob bytes are decoded as UTF-8. codeOf appends raw bytes only when they are valid UTF-8, so
    // both ways give the same text.
    case db::FieldKind::Blob: return QString::fromUtf8(value.toByteArray());
    default: return value.toString();
    }
}

QString of(const std::vector<QVariant> &values, const std::vector<db::FieldKind> &kinds)
{
    QString sealed;
    // Values and kinds are paired up to the shorter vector; any extra entries are ignored.
    for (std::size_t i = 0; i < values.size() && i < kinds.size(); ++i)
        sealed += sealedText(values[i], kinds[i]);
    QByteArray bytes = sealed.toUtf8();
    // The suffix counts UTF-8 bytes, not characters. A sealed "é" becomes the bytes of "é"
    // followed by "2".
    bytes += QByteArray::number(bytes.size());
    return util::controlDigest(bytes);
}

QString RowSealer::codeOf(const db::PackedRow &row)
{
    // The buffer is a member so its allocation is reused from row to row; clearing it keeps rows
    // from mixing.
    m_sealed.clear();
    db::CellReader cells(row);
    // One cell is read per kind, in order; cells past the last kind are not sealed.
    for (const db::FieldKind kind : m_kinds) {
        const db::CellRef cell = cells.next();
        if (db::isDateKind(kind)) {
            // A null date cell gets the same text sealedText gives a date without a value.
            if (cell.tag == db::TagNull)
                m_sealed += "18991230000000";
            else if (cell.tag == db::TagInt || cell.tag == db::TagFloat)
                appendDate(cell.tag == db::TagInt ? double(cell.i) : cell.f);
            else
                appendSlowly(cell, kind);
            continue;
        }
        switch (cell.tag) {
        case db::TagNull:
            break;
        case db::TagInt:
            // An integer cell in an integer or text column is written directly as decimal digits;
            // every other kind takes the QVariant route.
            if (kind == db::FieldKind::Integer || kind == db::FieldKind::String || kind == db::FieldKind::Memo)
                m_sealed += QByteArray::number(qlonglong(cell.i));
            else
                appendSlowly(cell, kind);
            break;
        case db::TagFloat:
            // Uses the same 'g', 15 format as the Float case of sealedText.
            if (kind == db::FieldKind::Float || kind == db::FieldKind::String || kind == db::FieldKind::Memo)
                m_sealed += QByteArray::number(cell.f, 'g', 15);
            else
                appendSlowly(cell, kind);
            break;
        case db::TagText:
        case db::TagBlob:
            // Stored text goes in as it is, unless decoding would replace bytes that are not UTF-8.
            if ((kind == db::FieldKind::String || kind == db::FieldKind::Memo)
                && QByteArrayView(cell.bytes, qsizetype(cell.length)).isValidUtf8())
                m_sealed.append(cell.bytes, qsizetype(cell.length));
            else
                appendSlowly(cell, kind);
            break;
        }
    }
    // The same byte-length suffix that of() appends.
    m_sealed += QByteArray::number(m_sealed.size());
    return util::controlDigest(m_sealed);
}

void RowSealer::appendSlowly(const db::CellRef &cell, db::FieldKind kind)
{
    m_sealed += sealedText(db::cellToValue(cell, kind), kind).toUtf8();
}

// The stamp of a stored day count, as util::fromDayCount and stamp() give it, written directly.
// On a day the clocks change a time may fall into the skipped hour, which local time moves on;
// such days take the way through QDateTime.
void RowSealer::appendDate(double days)
{
    // The day count becomes rounded milliseconds. For example, 1.5 days gives 129600000 ms, which
    // is day 1 with a rest of 43200000 ms, i.e. 12:00:00.
    const qint64 ms = std::llround(days * 86400000.0);
    qint64 day = ms / 86400000;
    qint64 rest = ms % 86400000;
    // Integer division truncates toward zero. For -0.25 days, ms is -21600000, giving day 0 and
    // rest -21600000; this corrects it to day -1 and rest 64800000, i.e. 18:00:00.
    if (rest < 0) {
        rest += 86400000;
        --day;
    }
    const QDate date = util::dayZero().addDays(day);
    if (!date.isValid() || date.year() < 0 || date.year() > 9999 || dayMovesClocks(day)) {
        m_sealed += stamp(util::fromDayCount(days)).toUtf8();
        return;
    }
    // Milliseconds below a whole second are dropped, as stamp writes whole seconds only.
    const int seconds = int(rest / 1000);
    char out[14];
    putDigits(out, date.year(), 4);
    putDigits(out + 4, date.month(), 2);
    putDigits(out + 6, date.day(), 2);
    putDigits(out + 8, seconds / 3600, 2);
    putDigits(out + 10, seconds / 60 % 60, 2);
    putDigits(out + 12, seconds % 60, 2);
    m_sealed.append(out, 14);
}

bool RowSealer::dayMovesClocks(qint64 day)
{
    // Each day is checked once per sealer; later rows on the same day reuse the cached answer.
    const auto found = m_clockChanges.find(day);
    if (found != m_clockChanges.end())
        return found->second;
    const QDate date = util::dayZero().addDays(day);
    const QDateTime start(date, QTime(0, 0));
    const QDateTime end(date.addDays(1), QTime(0, 0));
    // A day counts as changing clocks when either midnight is invalid locally, the two midnights
    // have different UTC offsets, or the day is not 86400000 ms long.
    const bool changes = !start.isValid() || !end.isValid() || start.offsetFromUtc() != end.offsetFromUtc()
                         || start.msecsTo(end) != 86400000;
    m_clockChanges.emplace(day, changes);
    return changes;
}

}  // namespace controlcode
