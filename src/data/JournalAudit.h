#pragma once

#include "util/Progress.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace db {
class Connection;
}

// Checks a whole journal at once: the seal of every record, the numbering of each office and
// year, the creation entries of the change log, and the references between the tables.
// Every table is read in one streaming pass (or one joined statement), never a query per record,
// so memory stays flat however long the journal is.
namespace audit {

enum class FindingKind {
    ControlCode,       // the stored control code does not match the record
    NumberGap,         // a number is missing between an office's first and last number of a year
    MissingCreation,   // a record (not a reservation) without its creation entry in the change log
    OrphanLog,         // a change-log row of a record that does not exist
    OrphanAttachment,  // an attachment row of a record that does not exist
    MissingDossier,    // a record filed in a dossier that does not exist
    StaleReservation,  // a "-" reservation older than a day, left by a crash or a closed program
};

struct Finding {
    FindingKind kind;
    QString idPosty;   // the record, or the identity a missing number would have
    int office = 0;    // 0 when the record's office cannot be told
    int year = 0;      // four digits; 0 when unknown
    QString detail;
    // One line in Slovak for the clerk: what is wrong and with which record.
    QString text() const;
};

// Slovak name of a kind of finding, as the findings list shows it.
QString kindName(FindingKind kind);

struct Options {
    std::optional<int> office;     // unset: every office
    bool checkControlCodes = false;
    QDateTime now;                 // reservations older than a day before this are reported
};

struct Result {
    std::vector<Finding> findings;
    int recordsChecked = 0;
    bool cancelled = false;
};

// progress(done, total) is called now and then while the journal is read; returning false stops
// the audit (the result is then marked cancelled and holds what was found so far).
using Progress = util::Progress;

Result run(db::Connection &connection, const Options &options, const Progress &progress = {});

}  // namespace audit
