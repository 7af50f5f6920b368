#pragma once

#include "data/JournalSeals.h"
#include "util/Progress.h"

#include <QDate>
#include <QDateTime>
#include <QSet>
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
    // Against the daily seals (data/SealAudit.h):
    LogAltered,        // a change-log row of a sealed day changed
    LogDeleted,        // change-log rows of a sealed day gone
    LogInserted,       // change-log rows added to a sealed day
    RecordGone,        // a sealed record no longer in the journal
    RecordAltered,     // a record changed behind the seals' back
    RecordInserted,    // a record dated on a sealed day that its seal does not list
    SealAltered,       // a seal changed, or not what the exported copy says
    SealRemoved,       // a seal gone from the chain or missing against the exported copy
    UnlistedFile,      // a file in the attachments folder that no attachment row lists
};

struct Finding {
    FindingKind kind;
    QString idPosty;   // the record, or the identity a missing number would have
    int office = 0;    // 0 when the record's office cannot be told
    int year = 0;      // four digits; 0 when unknown
    QString detail;
    QDate day{};       // the sealed day a seal finding is about
    qint64 bytes = 0;  // the size of an unlisted file
    // One line in Slovak for the clerk: what is wrong and with which record.
    QString text() const;
};

// Slovak name of a kind of finding, as the findings list shows it.
QString kindName(FindingKind kind);

struct Options {
    std::optional<int> office;     // unset: every office
    bool checkControlCodes = false;
    QDateTime now;                 // reservations older than a day before this are reported
    // Seals kept outside the database (an exported file), compared with the stored ones.
    std::vector<seals::PrintedSeal> exportedSeals{};
    // Attachments kept in this folder: its files that no attachment row lists are reported (in
    // an audit of every office, as a file belongs to no office). Empty: kept in the database.
    QString attachmentsFolder{};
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

// The records the program took out of the journal (deleted, purged, a new record given up): each
// keeps a deletion entry in the change log, so neither its number nor its absence is a finding.
QSet<QString> removedRecords(db::Connection &connection);

}  // namespace audit
