#pragma once

#include "db/RowStore.h"
#include "db/Types.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <unordered_map>
#include <vector>

// The control code that seals a journal row: the digest of the texts of every column before
// kontrolny_kod, followed by the byte length of those texts. Stored codes depend on every detail
// here, so the program, the journal audit and the generators all seal through this one place.
namespace controlcode {

// The text one column contributes: dates as yyyyMMddHHmmss (no value: 30 December 1899),
// reals with at most 15 significant digits and ".", other values as their text, nothing for no value.
QString sealedText(const QVariant &value, db::FieldKind kind);

// The code of the given values (canonical form, see db::Field), all of which are sealed.
QString of(const std::vector<QVariant> &values, const std::vector<db::FieldKind> &kinds);

// Seals stored rows straight from their packed cells, for reading a whole journal: the same code
// as of() over the decoded values, without a QVariant and a local time conversion per cell.
class RowSealer {
public:
    // The kinds of the sealed columns, the first cells of every row.
    explicit RowSealer(std::vector<db::FieldKind> kinds) : m_kinds(std::move(kinds)) {}
    QString codeOf(const db::PackedRow &row);

private:
    void appendDate(double days);
    void appendSlowly(const db::CellRef &cell, db::FieldKind kind);
    bool dayMovesClocks(qint64 day);

    std::vector<db::FieldKind> m_kinds;
    QByteArray m_sealed;
    // Days on which the clocks change: a time of such a day may not exist in local time.
    std::unordered_map<qint64, bool> m_clockChanges;
};

}  // namespace controlcode
