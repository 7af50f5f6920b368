#pragma once

#include "db/Types.h"

#include <QString>
#include <QVariant>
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

}  // namespace controlcode
