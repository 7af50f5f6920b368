#pragma once

#include "db/RowStore.h"
#include "db/Types.h"
#include "util/Progress.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace db {
class Connection;
struct ColumnInfo;
}  // namespace db

// The daily seals of the journal, as a paper registry journal is closed every evening. Per filing
// office and day a seal holds the records created that day, the highest number of the year, a
// SHA-256 digest of the day's change-log rows, the fingerprints of the records last written that
// day, and the chain's head: the digest of all that and of the office's previous head. Whoever
// rewrites a sealed day has to rewrite every later seal too, and an exported copy of a seal
// (printedLine) shows that as well.
//
// Everything sealed is read in a form that does not depend on the engine: dates as their digits
// (yyyyMMddHHmmsszzz, no time zone), numbers in decimal, texts as their UTF-8 bytes, an empty
// value like a missing one, each value length-prefixed. The same journal gives the same chain on
// SQLite and on MariaDB.
namespace seals {

// The table of the seals; the program adds rows to it and never changes them.
extern const QString TableName;

// Days are counted from 30 December 1899, as the journal keeps its dates.
qint64 dayNumber(const QDate &date);
QDate dateOfDay(qint64 day);

struct Seal {
    int office = 0;
    QDate day;
    int records = 0;         // records created that day (reservations too)
    qint64 lastNumber = 0;   // the highest number of the year at the day's end, 0 when none
    int logRows = 0;         // change-log rows of the day
    QString logDigest;       // SHA-256 of those rows, hex
    QString written;         // the day's records: "250017+:fingerprint", see the create script
    QString head;            // the chain's head after this day, hex
    // SHA-256 of written (hex) when known already; made from written when empty.
    QByteArray writtenDigest;
};

// The head of a seal following the previous head (empty for an office's first seal).
QString chainHead(const QString &previousHead, const Seal &seal);

// A record's fingerprint: the first 128 bits of the SHA-256 of its canonical content.
using Fingerprint = std::array<std::uint8_t, 16>;

// The record list of a seal, parsed: number, created that day, fingerprint when last written then.
struct SealedRecord {
    qint64 number = 0;
    bool created = false;
    bool written = false;     // last written that day: fingerprint holds its content then
    Fingerprint fingerprint{};
};
// Parses a seal's record list (see the create script); an entry it cannot read has number 0.
std::vector<SealedRecord> parseWritten(std::string_view written);

// The canonical change-log rows of a day, kept in one buffer.
class DayRows {
public:
    void add(std::string_view row);
    int count() const { return int(m_rows.size()); }
    // The day's digest: its rows sorted (so by their moment first) and hashed one after the other.
    QString digest();

private:
    std::string m_bytes;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> m_rows;  // offset, length
};

// Where an office's chain stands after a seal.
struct ChainEnd {
    QString head;            // empty before the first seal
    qint64 lastNumber = 0;
    int lastYear = 0;
};
ChainEnd chainEndAfter(const Seal &seal);
// The seal of a day from its records (by number) and its change-log rows in canonical form,
// following the chain's end: the one place that decides what a seal holds.
Seal composeSeal(int office, qint64 day, const ChainEnd &before, const std::map<qint64, SealedRecord> &records,
                 DayRows &logRows);

// What a copy of a seal kept outside the database holds.
struct PrintedSeal {
    int office = 0;
    QDate day;
    int records = 0;
    qint64 lastNumber = 0;
    QString code;  // shortCode of the head
};

// The first 16 hex digits of a head in groups of four, e.g. "3F9A-C21B-77D0-41E8": short
// enough to copy by hand, long enough that nobody finds another history with the same code.
QString shortCode(const QString &head);
// One line: "Pečať podateľne 1 (A) za 12.03.2025: počet záznamov 14, posledné číslo 250231,
// kód 3F9A-C21B-77D0-41E8".
QString printedLine(const Seal &seal, const QString &sign);
std::optional<PrintedSeal> parsePrintedLine(const QString &line);
// The seals of an exported file: its seal lines (blank lines and lines beginning with "#" are
// skipped). Raises EKolvarError naming the file and the first line that is not a seal.
std::vector<PrintedSeal> readSealFile(const QString &path);
// Writes the seals' lines to the file whole or not at all; raises EKolvarError when it cannot.
void writeSealFile(const QString &path, const std::vector<Seal> &seals, const QHash<int, QString> &signs,
                   const QDateTime &now);

// Whether the database has the seal table (the program never adds it by itself).
bool tableExists(db::Connection &connection);
// The statements of the engine's create script that add the seal table and the indexes sealing
// reads by.
QStringList setupStatements(const db::Connection &connection);
// Adds the seal table and those indexes where they are missing: the administrator's command.
void addTable(db::Connection &connection);
// What to tell when the table is missing: how the administrator adds it.
QString missingTableText();

// Days before this one may be sealed at the moment now. A day is sealed from a quarter past
// midnight of the next one, so a workstation whose clock is a little behind, or a write that
// began before midnight, still lands in the day before it is sealed.
QDate firstOpenDay(const QDateTime &now);

struct SealOptions {
    std::vector<int> offices;  // empty: every office
    QDateTime now;
    QString user;              // written beside each seal
};

struct SealOutcome {
    std::vector<Seal> made;  // in the order they were stored
    bool cancelled = false;
    // Another workstation stored one of the seals first: it is sealing the same days, and
    // what was sealed so far stays.
    bool contended = false;
};

// progress(done, total) in days; false stops after the days sealed so far.
using Progress = util::Progress;

// Seals every day before firstOpenDay that has not been sealed and on which something happened
// in one of the offices, oldest first, each office's chain going on from its last seal. Work is
// stored a month at a time, so a stop or a failure keeps what was sealed. Costs what the unsealed
// days' rows cost to read; a table of seals that is missing raises EKolvarError (missingTableText).
SealOutcome sealPastDays(db::Connection &connection, const SealOptions &options, const Progress &progress = {});

// The stored seals, by office and day; unset office or day: all. Without their record lists
// unless recordLists (what a printed seal or an export needs is much less).
std::vector<Seal> storedSeals(db::Connection &connection, std::optional<int> office = std::nullopt,
                              std::optional<QDate> day = std::nullopt, bool recordLists = false);
// Each stored seal of the office (unset: all) in order of office and day, with its record list
// as stored (the seal's own written is left empty, its writtenDigest filled).
void forEachSeal(db::Connection &connection, std::optional<int> office,
                 const std::function<void(Seal &&seal, std::string_view written)> &take);
// The last seal of each office.
std::vector<Seal> lastSeals(db::Connection &connection);
// Whether any seal is stored.
bool anySeal(db::Connection &connection);
// The latest day the office (unset: any office) has sealed; none without the seal table or a seal.
std::optional<QDate> lastSealedDay(db::Connection &connection, std::optional<int> office = std::nullopt);
// The offices and their signs.
QHash<int, QString> officeSigns(db::Connection &connection);
// The office a change-log row belongs to by the sign its record's number begins with: the office
// of that sign (of two with one sign, the lower number).
class SignOwners {
public:
    SignOwners() = default;
    explicit SignOwners(const QHash<int, QString> &signs);
    int officeOf(std::string_view sign) const;  // -1 for a sign of no office

private:
    std::vector<std::pair<std::string, int>> m_owners;
};
// The offices in which the user may write (the rights of the users table: no row of the user
// for an office means every right there).
std::vector<int> writableOffices(db::Connection &connection, const QString &user);

// Reads the cells of journal rows that the seals need, whatever columns and order the statement
// has: office, number, dates, and the fingerprint of the record's content.
class RecordReader {
public:
    explicit RecordReader(const std::vector<db::ColumnInfo> &columns);
    void read(const db::PackedRow &row);
    int office() const;
    qint64 number() const;
    QString identity() const;
    std::optional<qint64> createdDay() const;  // d_posty
    std::optional<qint64> writtenDay() const;  // d_zmeny, d_posty for a record without it
    // Over every journal column of the row read last.
    Fingerprint fingerprint();

    static constexpr int SlotCount = 32;

private:
    std::vector<int> m_slotOf;  // result column -> journal column slot, -1 for others
    std::array<db::CellRef, SlotCount> m_cells{};
    std::array<db::FieldKind, SlotCount> m_slotKinds{};
    std::string m_canonical;
};

// A fingerprint as a record list writes it: 22 characters of base64url.
QByteArray fingerprintText(const Fingerprint &fingerprint);

// The canonical form of a change-log row read as
// "SELECT id_posty, d_zapis, kto_zapis, akcia, poznamka": the moment's 17 digits come first, so
// sorting the forms sorts a day's rows by time.
class LogRowReader {
public:
    static const QString Columns;
    // False for a row without a moment (it belongs to no day).
    bool read(const db::PackedRow &row);
    qint64 day() const { return m_day; }
    // The office sign its record's number begins with; valid until the next row.
    std::string_view sign() const { return m_sign; }
    const std::string &canonical() const { return m_canonical; }

private:
    qint64 m_day = 0;
    std::string_view m_sign;
    std::string m_canonical;
};

}  // namespace seals
