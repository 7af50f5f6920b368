#pragma once

// What the record detail dialog reads from the database, without the dialog: the lists of
// earlier senders, addressees and assignees.
#include <QString>
#include <QStringList>

class TDMR;

namespace detail {

// Up to count distinct earlier values of a journal column beginning with typed (blanks around it
// ignored and matched literally, "%", "_" and apostrophes included), from the records of one filing office and type letter, in the order the database
// returns them. column must be one of the journal's own column names.
QStringList earlierValues(TDMR &dm, const QString &column, const QString &typed, qint64 office, const QString &type,
                          int count = 30);

}  // namespace detail
