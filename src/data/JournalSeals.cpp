/*
 * Makes, stores, reads back and prints daily seals of the journal, one per office and day, with
 * each seal's head hashing the previous head of its office. Sealer::run finds each office's last
 * seal, jumps over days with no activity, and reads the journal and change log a chunk of days at
 * a time. RecordReader turns each record into a fingerprint over a fixed list of columns, and
 * LogRowReader turns each change-log row into canonical bytes that DayRows collects and digests.
 * composeSeal then builds a day's seal and chainHead links it to the office's chain. Seals must be
 * composed in day order per office, since each head takes in the one before. The rest of the file
 * reads stored seals, writes and parses their printed lines for export, and adds the seal table
 * and its indexes.
 */
#include "data/JournalSeals.h"

#include "db/AtomicWrite.h"
#include "db/Connection.h"
#include "db/RowStream.h"
#include "db/SqlParams.h"
#include "util/DateUtil.h"
#include "util/Errors.h"
#include "util/NumberForm.h"
#include "util/Sha256.h"

#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>

// The create scripts are compiled in: the administrator's command adds the seal table with them.
static void initSchemaResource()
{
    // Registers the compiled-in schema resource. It must run before the ":/schema/" paths can be
    // opened, so scriptOf calls it first.
    Q_INIT_RESOURCE(KolvarSchema);
}

namespace seals {

// Used by tableExists and setupStatements to pick the seal table's statements out of the script.
const QString TableName = QStringLiteral("KolvarPecate");

namespace {

// 24 × 60 × 60 × 1000 milliseconds.
constexpr qint64 MsPerDay = 86400000;
// A day is sealed from this many minutes after the midnight that ends it.
constexpr int SettleMinutes = 15;
// Sealing stores its work a month of days at a time.
constexpr qint64 ChunkDays = 31;

// The journal's columns in the table's order: the fingerprint reads them in this order, by name,
// whatever order a statement returns them in.
const char *const RecordColumns[RecordReader::SlotCount] = {
    "c_podatelne", "c_posty",    "id_posty",   "d_posty",     "kto_zapis",    "typ_posty1",   "typ_posty3", "znacka",
    "odosielatel", "adresat",    "vec",        "d_vystav",    "c_vystav",     "sposob_podania", "listy",    "prilohy",
    "vs",          "hodnota",    "mena",       "hodn_dom",    "poznamka",     "id_spisu",     "id_rodica",  "d_pridel",
    "komu_pridel", "d_vybav",    "kto_vybav",  "sposob_vybav", "stav_posty",  "posledna_akcia", "d_zmeny", "kontrolny_kod"};
// Positions in RecordColumns: slot 30 is "d_zmeny". They must stay in step with that list.
enum Slot { OfficeSlot = 0, NumberSlot = 1, IdentitySlot = 2, PostedSlot = 3, ChangedSlot = 30 };

QString sha256Hex(QByteArrayView bytes)
{
    return QString::fromLatin1(util::Sha256::hex(util::Sha256::of(bytes)));
}

// The moment a date cell holds, in milliseconds since day zero; none for a cell without a date.
std::optional<qint64> msOf(const db::CellRef &c)
{
    // An integer cell is a whole day number: 3 gives 259200000. A float cell is a day number with
    // a fraction, and values past ten million days either way count as no date. Text is read as an
    // ISO date and time.
    switch (c.tag) {
    case db::TagInt:
        return c.i * MsPerDay;
    case db::TagFloat:
        if (!std::isfinite(c.f) || std::abs(c.f) > 1e7)
            return std::nullopt;
        return std::llround(c.f * double(MsPerDay));
    case db::TagText: {
        const QDateTime dt = util::parseIsoDateTime(QString::fromUtf8(c.bytes, qsizetype(c.length)));
        if (!dt.isValid())
            return std::nullopt;
        return dayNumber(dt.date()) * MsPerDay + dt.time().msecsSinceStartOfDay();
    }
    default:
        return std::nullopt;
    }
}

qint64 dayOfMs(qint64 ms)
{
    // Floor division, so a moment before day zero falls on the day before it: -1 ms gives day -1,
    // where plain division would give 0.
    return ms >= 0 ? ms / MsPerDay : -((-ms + MsPerDay - 1) / MsPerDay);
}

using util::putDigits;

// Year, month and day of a day number, in the proleptic Gregorian calendar, counted directly (a
// QDate per cell costs more than the rest of a row).
void civilDate(qint64 day, qint64 &year, int &month, int &dayOfMonth)
{
    // The days are shifted so that a year starts on 1 March, which puts the leap day at the end of
    // the year.
    const qint64 z = day - 25569 + 719468;  // days since 1 March of year 0
    // An era is 400 years, or 146097 days. The subtraction makes the division round down for
    // negative counts.
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const qint64 doe = z - era * 146097;
    // Year within the era, from 0 to 399. The small corrections remove the leap days of 4, 100 and
    // 400 year cycles.
    const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Month counted from March, 0 to 11. 153 days span the five months from March to July.
    const qint64 mp = (5 * doy + 2) / 153;
    dayOfMonth = int(doy - (153 * mp + 2) / 5 + 1);
    month = int(mp < 10 ? mp + 3 : mp - 9);
    // January and February belong to the next civil year, since the count's year starts in March.
    year = yoe + era * 400 + (month <= 2 ? 1 : 0);
}

void appendNumber(std::string &out, qint64 value)
{
    // 24 characters hold any qint64 written in decimal, with its sign.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, std::size_t(end - digits));
}

// Appends a value length-prefixed: "5:abcde,".
void appendField(std::string &out, const char *bytes, std::size_t length)
{
    // The length prefix keeps fields from running together: "ab" then "c" gives "2:ab,1:c,", while
    // "a" then "bc" gives "1:a,2:bc,".
    appendNumber(out, qint64(length));
    out += ':';
    out.append(bytes, length);
    out += ',';
}

// yyyyMMddHHmmsszzz of the moment, read as the digits were stored (no time zone involved); the
// milliseconds' number for a moment outside the years 1 to 9999.
void appendStamp(std::string &out, qint64 ms)
{
    // Thanks to floor division, rest is always from 0 to MsPerDay - 1.
    const qint64 day = dayOfMs(ms);
    const int rest = int(ms - day * MsPerDay);
    qint64 year = 0;
    int month = 0, dayOfMonth = 0;
    civilDate(day, year, month, dayOfMonth);
    if (year < 1 || year > 9999) {
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, ms).ptr;
        appendField(out, digits, std::size_t(end - digits));
        return;
    }
    char stamp[17];
    putDigits(stamp, int(year), 4);
    putDigits(stamp + 4, month, 2);
    putDigits(stamp + 6, dayOfMonth, 2);
    // Example: rest 45296789 gives 12, 34, 56 and 789, that is 12:34:56.789.
    putDigits(stamp + 8, rest / 3600000, 2);
    putDigits(stamp + 10, rest / 60000 % 60, 2);
    putDigits(stamp + 12, rest / 1000 % 60, 2);
    putDigits(stamp + 14, rest % 1000, 3);
    // The stamp is 17 characters with no terminator: 4 + 2 + 2 + 2 + 2 + 2 + 3.
    appendField(out, stamp, sizeof stamp);
}

// A whole number as an integer, anything else with 17 significant digits.
void appendReal(std::string &out, double value)
{
    char digits[32];
    // A whole value below 9.0e15 converts to qint64 exactly, so 3.0 gives "3". Any other value
    // keeps 17 significant digits, which is enough to read the same double back: 0.1 gives
    // "0.10000000000000001".
    const auto end = std::isfinite(value) && value == std::floor(value) && std::abs(value) < 9.0e15
                         ? std::to_chars(digits, digits + sizeof digits, qint64(value)).ptr
                         : std::to_chars(digits, digits + sizeof digits, value, std::chars_format::general, 17).ptr;
    appendField(out, digits, std::size_t(end - digits));
}

// A cell as the seals read it, by the kind of its column: the same value gives the same bytes on
// every engine, and a missing value the same as an empty one.
void appendValue(std::string &out, const db::CellRef &c, db::FieldKind kind)
{
    // A null value gives "0:,", the same bytes as an empty text.
    if (c.tag == db::TagNull) {
        appendField(out, "", 0);
        return;
    }
    // A date column gives the same stamp whether the engine stores it as a day number, a float or
    // text. A value that cannot be read as a date falls through to its raw form.
    if (db::isDateKind(kind)) {
        if (const auto ms = msOf(c)) {
            appendStamp(out, *ms);
            return;
        }
    }
    switch (c.tag) {
    case db::TagInt:
        // An integer stored in a float column goes through appendReal, so 5 and 5.0 give the same
        // bytes.
        if (kind == db::FieldKind::Float) {
            appendReal(out, double(c.i));
        } else {
            char digits[24];
            const auto end = std::to_chars(digits, digits + sizeof digits, c.i).ptr;
            appendField(out, digits, std::size_t(end - digits));
        }
        return;
    case db::TagFloat:
        appendReal(out, c.f);
        return;
    default:
        appendField(out, c.bytes, c.length);
        return;
    }
}

qint64 integerOf(const db::CellRef &c)
{
    switch (c.tag) {
    case db::TagInt: return c.i;
    case db::TagFloat: return std::isfinite(c.f) ? qint64(std::llround(c.f)) : 0;
    case db::TagText:
    // Text is trimmed before parsing, and text that does not parse gives 0.
    case db::TagBlob: return QByteArray(c.bytes, qsizetype(c.length)).trimmed().toLongLong();
    default: return 0;
    }
}

QString textOf(const db::CellRef &c)
{
    switch (c.tag) {
    case db::TagText:
    case db::TagBlob: return QString::fromUtf8(c.bytes, qsizetype(c.length));
    case db::TagInt: return QString::number(c.i);
    // Seventeen significant digits, so the text reads back as the same double.
    case db::TagFloat: return QString::number(c.f, 'g', 17);
    default: return QString();
    }
}

// The URL-safe base64 alphabet. Its order must match base64Value.
constexpr char Base64Url[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

int base64Value(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    return c == '-' ? 62 : (c == '_' ? 63 : -1);
}

// 22 characters of base64url back into a fingerprint; false for anything else.
bool decodeFingerprint(std::string_view text, Fingerprint &out)
{
    // Each character carries 6 bits, so 22 characters give 132 bits. Only whole bytes are taken,
    // at most 16, and leftover bits are dropped.
    if (text.size() != 22)
        return false;
    std::uint32_t bits = 0;
    int have = 0;
    std::size_t n = 0;
    for (const char c : text) {
        const int v = base64Value(c);
        if (v < 0)
            return false;
        // Only the low bits of bits are read. At most 13 bits are pending, so the bits shifted out
        // at the top do no harm.
        bits = (bits << 6) | std::uint32_t(v);
        have += 6;
        if (have >= 8) {
            have -= 8;
            if (n < out.size())
                out[n++] = std::uint8_t(bits >> have);
        }
    }
    return n == out.size();
}

QString scriptOf(const db::Connection &connection)
{
    initSchemaResource();
    // The script is chosen by engine: the SQLite script or the MySQL/MariaDB one.
    QFile f(connection.isSqlite() ? QStringLiteral(":/schema/sqlite.sql") : QStringLiteral(":/schema/mysql.sql"));
    if (!f.open(QIODevice::ReadOnly))
        throw EKolvarError(QStringLiteral("Skript databázy programu chýba: %1").arg(f.fileName()));
    return QString::fromUtf8(f.readAll());
}

// One value of the first row of a statement (bound by its parameters), or none.
std::optional<db::CellRef> firstCell(db::Connection &c, const QString &sql, const std::vector<QVariant> &params,
                                     QByteArray &keep)
{
    std::optional<db::CellRef> found;
    db::RowStream s([&](const db::PackedRow &row) {
        // The row's bytes are copied into keep, and the cell is taken from that copy. The caller
        // reads the returned cell only while keep lives.
        keep = QByteArray(reinterpret_cast<const char *>(row.data), qsizetype(row.size));
        const db::PackedRow copy{reinterpret_cast<const std::uint8_t *>(keep.constData()), row.size};
        found = db::cellAt(copy, 0);
        // Returning false ends the stream after the first row.
        return false;
    });
    c.select(sql, params, s);
    return found;
}

bool anyRow(db::Connection &c, const QString &sql, const std::vector<QVariant> &params)
{
    QByteArray keep;
    const auto cell = firstCell(c, sql, params, keep);
    // Fed a COUNT(*) statement, so true means at least one row matched.
    return cell && integerOf(*cell) > 0;
}

QDateTime midnight(qint64 day)
{
    // Bounds for datetime columns (d_zmeny, d_zapis) use the day's midnight, and date columns get
    // a plain QDate.
    return QDateTime(dateOfDay(day), QTime(0, 0));
}

// Writes every unsealed past day of the offices, chunk by chunk.
class Sealer {
public:
    Sealer(db::Connection &c, const SealOptions &o, const Progress &p) : m_c(c), m_options(o), m_progress(p) {}

    SealOutcome run()
    {
        // Sealing needs the seal table, and this code never creates it.
        if (!tableExists(m_c))
            throw EKolvarError(missingTableText());
        const QHash<int, QString> signs = officeSigns(m_c);
        std::vector<int> offices = m_options.offices;
        // No offices given means every office that has a sign.
        if (offices.empty())
            offices = std::vector<int>(signs.keyBegin(), signs.keyEnd());
        std::sort(offices.begin(), offices.end());
        m_owners = SignOwners(signs);
        for (const int office : offices) {
            // An office number without a sign row gets no chain, and so no seals.
            if (signs.contains(office))
                m_chains.push_back(chainOf(office));
        }
        // end is exclusive, so seals cover the days before the first open day.
        const qint64 end = dayNumber(firstOpenDay(m_options.now));
        // The cursor jumps to the next day with activity, so long quiet spans cost one query round
        // each rather than a chunk each.
        std::optional<qint64> cursor = nextActiveDay(std::nullopt, end);
        const qint64 first = cursor.value_or(end);
        while (cursor && *cursor < end) {
            const qint64 chunkEnd = std::min(*cursor + ChunkDays, end);
            std::vector<Seal> seals = sealChunk(*cursor, chunkEnd);
            // A contended store stops the run with the seals made so far. This chunk's seals are
            // not counted as made.
            if (!store(seals))
                return std::move(m_outcome);
            // Progress is counted in days since the first active day.
            if (m_progress && !m_progress(int(chunkEnd - first), int(end - first))) {
                m_outcome.cancelled = true;
                return std::move(m_outcome);
            }
            // nextActiveDay may return a day at or past end, which ends the loop.
            cursor = nextActiveDay(chunkEnd, end);
        }
        return std::move(m_outcome);
    }

private:
    struct Chain {
        int office = 0;
        std::optional<qint64> lastDay;
        ChainEnd end;
        // A chain never seals a day it has already sealed. With lastDay 100, from(90) gives 101
        // and from(105) gives 105.
        qint64 from(qint64 day) const { return lastDay ? std::max(day, *lastDay + 1) : day; }
    };

    struct DayWork {
        // Keyed by record number, so a day's record list comes out in ascending number.
        std::map<qint64, SealedRecord> records;
        DayRows log;
    };

    Chain chainOf(int office)
    {
        Chain chain;
        chain.office = office;
        std::optional<Seal> last;
        db::RowStream s([&](const db::PackedRow &row) {
            Seal seal;
            db::CellReader cells(row);
            const auto day = msOf(cells.next());
            seal.lastNumber = integerOf(cells.next());
            seal.head = textOf(cells.next());
            if (day)
                seal.day = dateOfDay(dayOfMs(*day));
            last = seal;
            return false;
        });
        // Only the newest seal is read, through LIMIT 1 and a callback that stops after one row.
        m_c.select(m_c.Dialect.limit(QStringLiteral("SELECT d_pecate, c_posty, kod FROM KolvarPecate WHERE c_podatelne=? "
                                                    "ORDER BY d_pecate DESC"),
                                     1),
                   {QVariant(office)}, s);
        // An office with no readable seal starts a chain with no last day and a default ChainEnd.
        if (last && last->day.isValid()) {
            chain.lastDay = dayNumber(last->day);
            chain.end = chainEndAfter(*last);
        }
        return chain;
    }

    // The first moment of a column at or after a day, as a day; none when there is none.
    std::optional<qint64> firstDay(const QString &column, const QString &table, const QString &where,
                                   std::vector<QVariant> params)
    {
        QByteArray keep;
        const auto cell = firstCell(
            m_c,
            m_c.Dialect.limit(QStringLiteral("SELECT %1 FROM %2 WHERE %1 IS NOT NULL%3 ORDER BY %1").arg(column, table, where), 1),
            params, keep);
        if (!cell)
            return std::nullopt;
        const auto ms = msOf(*cell);
        return ms ? std::optional<qint64>(dayOfMs(*ms)) : std::nullopt;
    }

    // The first day, from `from` on, on which something happened that an office still has to seal.
    std::optional<qint64> nextActiveDay(std::optional<qint64> from, qint64 end)
    {
        std::optional<qint64> next;
        auto consider = [&](std::optional<qint64> day) {
            if (day && (!next || *day < *next))
                next = day;
        };
        auto bound = [](std::optional<qint64> day, const char *column) {
            return day ? QStringLiteral(" AND %1>=?").arg(QLatin1String(column)) : QString();
        };
        // The change log is read from the earliest day an office still has to seal.
        bool fromTheBeginning = false;
        std::optional<qint64> logFrom;
        for (const Chain &chain : m_chains) {
            // The start is the day after the office's last seal, or from if that is later. An
            // office with no seal starts at from, or at the very beginning when from is none.
            const std::optional<qint64> start = chain.lastDay ? std::optional<qint64>(chain.from(from.value_or(0))) : from;
            // An office with nothing left before end adds nothing.
            if (start && *start >= end)
                continue;
            std::vector<QVariant> posted{QVariant(chain.office)}, changed{QVariant(chain.office)};
            if (start) {
                posted.push_back(dateOfDay(*start));
                changed.push_back(midnight(*start));
            }
            consider(firstDay(QStringLiteral("d_posty"), QStringLiteral("Kolvar"),
                              QStringLiteral(" AND c_podatelne=?") + bound(start, "d_posty"), posted));
            consider(firstDay(QStringLiteral("d_zmeny"), QStringLiteral("Kolvar"),
                              QStringLiteral(" AND c_podatelne=?") + bound(start, "d_zmeny"), changed));
            if (!start)
                fromTheBeginning = true;
            else if (!logFrom || *start < *logFrom)
                logFrom = start;
        }
        // Every office is already sealed up to end, so the change log need not be read.
        if (!fromTheBeginning && !logFrom)
            return next;
        if (fromTheBeginning)
            logFrom.reset();
        std::vector<QVariant> params;
        if (logFrom)
            params.push_back(midnight(*logFrom));
        // The change log is read once for all offices, from the earliest start, or from the
        // beginning if any office has no start at all.
        consider(firstDay(QStringLiteral("d_zapis"), QStringLiteral("KolvarZmeny"), bound(logFrom, "d_zapis"), params));
        return next;
    }

    QString journalColumns()
    {
        if (m_columns.isEmpty()) {
            QStringList present;
            const db::TableInfo &info = m_c.tableInfo(QStringLiteral("Kolvar"));
            // Only the listed columns the table has are selected. RecordReader maps them by name,
            // and absent ones stay at an empty CellRef.
            for (const char *name : RecordColumns) {
                if (info.hasColumn(QString::fromLatin1(name)))
                    present << QString::fromLatin1(name);
            }
            // Cached per Sealer, so the table's columns are looked up once per run.
            m_columns = present.join(QStringLiteral(", "));
        }
        return m_columns;
    }

    std::vector<Seal> sealChunk(qint64 from, qint64 to)
    {
        // Per office, per day: the records created or last written, and the change-log rows.
        std::map<int, std::map<qint64, DayWork>> work;
        // A day counts only if it lies in the chunk and after the chain's last sealed day.
        auto inRange = [&](const Chain &chain, std::optional<qint64> day) {
            return day && *day >= chain.from(from) && *day < to;
        };
        for (const Chain &chain : m_chains) {
            if (chain.from(from) >= to)
                continue;
            const QDate first = dateOfDay(chain.from(from));
            const QDate last = dateOfDay(to);
            std::unique_ptr<RecordReader> reader;
            auto take = [&](const db::RowStream &s, const db::PackedRow &row) {
                if (!reader)
                    reader = std::make_unique<RecordReader>(s.columnInfo());
                reader->read(row);
                const std::optional<qint64> created = reader->createdDay();
                const std::optional<qint64> written = reader->writtenDay();
                // A record posted and changed on the same day becomes one entry marked both
                // created and written.
                if (inRange(chain, created)) {
                    SealedRecord &r = work[chain.office][*created].records[reader->number()];
                    r.number = reader->number();
                    r.created = true;
                }
                if (inRange(chain, written)) {
                    SealedRecord &r = work[chain.office][*written].records[reader->number()];
                    r.number = reader->number();
                    r.written = true;
                    r.fingerprint = reader->fingerprint();
                }
            };
            std::unique_ptr<db::RowStream> created;
            created = std::make_unique<db::RowStream>([&](const db::PackedRow &row) {
                take(*created, row);
                return true;
            });
            // First pass: records posted in the chunk. The upper bound is exclusive.
            m_c.select(QStringLiteral("SELECT %1 FROM Kolvar WHERE c_podatelne=? AND d_posty>=? AND d_posty<?").arg(journalColumns()),
                       {QVariant(chain.office), first, last}, *created);
            reader.reset();
            std::unique_ptr<db::RowStream> changed;
            changed = std::make_unique<db::RowStream>([&](const db::PackedRow &row) {
                take(*changed, row);
                return true;
            });
            // Second pass: records changed in the chunk but posted outside it. The d_posty
            // condition keeps rows the first pass already read from being read again.
            m_c.select(QStringLiteral("SELECT %1 FROM Kolvar WHERE c_podatelne=? AND d_zmeny>=? AND d_zmeny<? "
                                      "AND (d_posty IS NULL OR d_posty<? OR d_posty>=?)")
                           .arg(journalColumns()),
                       {QVariant(chain.office), QDateTime(first, QTime(0, 0)), QDateTime(last, QTime(0, 0)), first, last},
                       *changed);
            reader.reset();
        }

        LogRowReader log;
        db::RowStream rows([&](const db::PackedRow &row) {
            // A log row without a readable d_zapis is skipped.
            if (!log.read(row))
                return true;
            // The office comes from the identity's sign. A sign no office owns gives -1 and
            // matches no chain.
            const int office = m_owners.officeOf(log.sign());
            for (const Chain &chain : m_chains) {
                if (chain.office == office && inRange(chain, log.day()))
                    work[office][log.day()].log.add(log.canonical());
            }
            return true;
        });
        m_c.select(QStringLiteral("SELECT %1 FROM KolvarZmeny WHERE d_zapis>=? AND d_zapis<?").arg(LogRowReader::Columns),
                   {midnight(from), midnight(to)}, rows);

        std::vector<Seal> seals;
        for (Chain &chain : m_chains) {
            // Days come in order from the std::map, so each seal chains to the one before it. A
            // day with no record and no log row gets no seal.
            for (auto &[day, w] : work[chain.office]) {
                Seal seal = composeSeal(chain.office, day, chain.end, w.records, w.log);
                chain.end = chainEndAfter(seal);
                chain.lastDay = day;
                seals.push_back(std::move(seal));
            }
        }
        // Stored in day order, office by office within a day.
        std::sort(seals.begin(), seals.end(),
                  [](const Seal &a, const Seal &b) { return std::tie(a.day, a.office) < std::tie(b.day, b.office); });
        return seals;
    }

    // Stores the chunk's seals as one write; false when another workstation stored one first.
    bool store(const std::vector<Seal> &seals)
    {
        if (seals.empty())
            return true;
        // A transaction is opened only if none is running already.
        if (!m_c.SQLTransaction().Active())
            m_c.SQLTransaction().StartTransaction();
        try {
            db::writeAtomically(m_c, {}, [&] {
                for (const Seal &s : seals) {
                    m_c.execute(QStringLiteral("INSERT INTO KolvarPecate (c_podatelne, d_pecate, pocet, c_posty, pocet_zmien, "
                                               "kod_zmien, zaznamy, kod, d_zapis, kto_zapis) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                                {QVariant(s.office), s.day, QVariant(s.records), QVariant(s.lastNumber), QVariant(s.logRows),
                                 s.logDigest, s.written, s.head, m_options.now, m_options.user});
                }
            });
        } catch (const EDatabaseError &e) {
            // A duplicate primary key means a seal for the same office and day is already stored,
            // so this chunk is dropped. Any other database error is passed on.
            if (!m_c.Dialect.isDuplicateKey(e, db::SqlDialect::KeyKind::PrimaryKey))
                throw;
            m_outcome.contended = true;
            return false;
        }
        // Seals are counted as made only after the whole chunk has been written.
        m_outcome.made.insert(m_outcome.made.end(), seals.begin(), seals.end());
        return true;
    }

    db::Connection &m_c;
    const SealOptions &m_options;
    const Progress &m_progress;
    std::vector<Chain> m_chains;
    SignOwners m_owners;
    QString m_columns;
    SealOutcome m_outcome;
};

}  // namespace

qint64 dayNumber(const QDate &date)
{
    // dayNumber and dateOfDay are inverses, both counted from util::dayZero().
    return util::dayZero().daysTo(date);
}

QDate dateOfDay(qint64 day)
{
    return util::dayZero().addDays(day);
}

void DayRows::add(std::string_view row)
{
    // Rows are kept as offset and length in one byte buffer, both 32-bit.
    m_rows.emplace_back(std::uint32_t(m_bytes.size()), std::uint32_t(row.size()));
    m_bytes.append(row);
}

QString DayRows::digest()
{
    const auto view = [this](const std::pair<std::uint32_t, std::uint32_t> &r) {
        return std::string_view(m_bytes.data() + r.first, r.second);
    };
    // Sorting by content makes the digest independent of the order the database returns rows in.
    // Identical rows each count.
    std::sort(m_rows.begin(), m_rows.end(), [&](const auto &a, const auto &b) { return view(a) < view(b); });
    util::Sha256 hash;
    // The version tag sets this digest apart from the record fingerprint's bytes. The rows need no
    // separator, because each canonical row is made of length-prefixed fields.
    hash.add("KolvarZmeny/1\n", 14);
    for (const auto &r : m_rows)
        hash.add(m_bytes.data() + r.first, r.second);
    return QString::fromLatin1(util::Sha256::hex(hash.result()));
}

Seal composeSeal(int office, qint64 day, const ChainEnd &before, const std::map<qint64, SealedRecord> &records,
                 DayRows &logRows)
{
    Seal seal;
    seal.office = office;
    seal.day = dateOfDay(day);
    const int year = seal.day.year();
    const qint64 base = qint64(year % 100) * 10000;
    // The last number carries over only within a year. With before.lastYear 2024 and a seal dated
    // 02.01.2025, it restarts at 0.
    seal.lastNumber = before.lastYear == year ? before.lastNumber : 0;
    QByteArray written;
    for (const auto &[number, r] : records) {
        if (r.created) {
            ++seal.records;
            // Only numbers created on the day and within the year's range count. For 2025 the base
            // is 250000, so numbers 250001 to 259999 count.
            if (number > base && number <= base + 9999)
                seal.lastNumber = std::max(seal.lastNumber, number);
        }
        if (!written.isEmpty())
            written += ',';
        written += QByteArray::number(number);
        if (r.created)
            written += '+';
        if (r.written)
            written += ':' + fingerprintText(r.fingerprint);
    }
    seal.written = QString::fromLatin1(written);
    seal.writtenDigest = util::Sha256::hex(util::Sha256::of(written));
    // The record count covers created records only, and lastNumber is taken from them too.
    seal.logRows = logRows.count();
    seal.logDigest = logRows.digest();
    seal.head = chainHead(before.head, seal);
    return seal;
}

ChainEnd chainEndAfter(const Seal &seal)
{
    return ChainEnd{seal.head, seal.lastNumber, seal.day.year()};
}

QString chainHead(const QString &previousHead, const Seal &seal)
{
    // The previous head comes first, so a changed seal changes every later head of its office.
    QByteArray text = previousHead.toLatin1() + "\nKolvar-pecat/1\n";
    text += QByteArray::number(seal.office) + '\n';
    text += seal.day.toString(Qt::ISODate).toLatin1() + '\n';
    text += QByteArray::number(seal.records) + '\n';
    text += QByteArray::number(seal.lastNumber) + '\n';
    text += QByteArray::number(seal.logRows) + '\n';
    text += seal.logDigest.toLatin1() + '\n';
    // The stored digest of the record list is used when present. Otherwise the list is hashed
    // here, which gives the same result.
    text += (seal.writtenDigest.isEmpty() ? util::Sha256::hex(util::Sha256::of(seal.written.toUtf8())) : seal.writtenDigest) + '\n';
    return sha256Hex(text);
}

QString shortCode(const QString &head)
{
    // Example: the head "3fa9c1d2e4b50617…" gives "3FA9-C1D2-E4B5-0617".
    const QString digits = head.left(16).toUpper();
    QStringList groups;
    for (int i = 0; i < digits.size(); i += 4)
        groups << digits.mid(i, 4);
    return groups.join(QLatin1Char('-'));
}

QString printedLine(const Seal &seal, const QString &sign)
{
    // The office shows as "3 (A)" with its sign, or as "3" without one.
    const QString office = sign.isEmpty() ? QString::number(seal.office) : QStringLiteral("%1 (%2)").arg(seal.office).arg(sign);
    return QStringLiteral("Pečať podateľne %1 za %2: počet záznamov %3, posledné číslo %4, kód %5")
        .arg(office, seal.day.toString(QStringLiteral("dd.MM.yyyy")))
        .arg(seal.records)
        .arg(seal.lastNumber)
        .arg(shortCode(seal.head));
}

std::optional<PrintedSeal> parsePrintedLine(const QString &line)
{
    static const QRegularExpression pattern(QStringLiteral(
        "^Pečať podateľne (\\d+)(?: \\([^)]*\\))? za (\\d{2}\\.\\d{2}\\.\\d{4}): počet záznamov (\\d+), posledné číslo "
        "(\\d+), kód ([0-9A-F]{4}(?:-[0-9A-F]{4}){3})$"));
    const QRegularExpressionMatch m = pattern.match(line.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    PrintedSeal seal;
    seal.office = m.captured(1).toInt();
    seal.day = QDate::fromString(m.captured(2), QStringLiteral("dd.MM.yyyy"));
    seal.records = m.captured(3).toInt();
    seal.lastNumber = m.captured(4).toLongLong();
    seal.code = m.captured(5);
    // The pattern lets a day such as 31.02.2024 through, but QDate rejects it here.
    if (!seal.day.isValid())
        return std::nullopt;
    return seal;
}

std::vector<PrintedSeal> readSealFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw EKolvarError(QStringLiteral("Súbor pečatí „%1“ sa nedá otvoriť: %2").arg(path, f.errorString()));
    std::vector<PrintedSeal> seals;
    int number = 0;
    while (!f.atEnd()) {
        QString line = QString::fromUtf8(f.readLine()).trimmed();
        ++number;
        // A byte-order mark at the start of the file is dropped.
        if (number == 1 && line.startsWith(QChar(0xFEFF)))
            line.remove(0, 1);
        // Blank lines and "#" lines are skipped, so the header writeSealFile puts in reads back
        // fine.
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const auto seal = parsePrintedLine(line);
        // Any other line that is not a seal rejects the whole file, naming its line number.
        if (!seal)
            throw EKolvarError(QStringLiteral("Súbor „%1“, riadok %2 nie je pečať denníka: „%3“").arg(path).arg(number).arg(line));
        seals.push_back(*seal);
    }
    if (seals.empty())
        throw EKolvarError(QStringLiteral("Súbor „%1“ neobsahuje žiadnu pečať denníka.").arg(path));
    return seals;
}

void writeSealFile(const QString &path, const std::vector<Seal> &seals, const QHash<int, QString> &signs,
                   const QDateTime &now)
{
    QSaveFile f(path);
    QByteArray text = QStringLiteral("# Pečate denníka Kolvar, uložené %1\n").arg(now.toString(QStringLiteral("dd.MM.yyyy hh:mm"))).toUtf8();
    for (const Seal &s : seals)
        text += printedLine(s, signs.value(s.office)).toUtf8() + '\n';
    // QSaveFile replaces the target only on commit, so a failed write leaves any earlier file
    // untouched.
    if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size() || !f.commit())
        throw EKolvarError(QStringLiteral("Súbor „%1“ sa nepodarilo uložiť: %2").arg(path, f.errorString()));
}

bool tableExists(db::Connection &connection)
{
    if (connection.isSqlite())
        return anyRow(connection, QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type='table' AND lower(name)=lower(?)"),
                      {TableName});
    // Another engine: a statement on the table tells.
    try {
        QByteArray keep;
        // The statement returns no rows, so it only tests whether the table can be queried. Any
        // database error counts as a missing table.
        firstCell(connection, QStringLiteral("SELECT c_podatelne FROM KolvarPecate WHERE 1=0"), {}, keep);
        return true;
    } catch (const EDatabaseError &) {
        return false;
    }
}

QStringList setupStatements(const db::Connection &connection)
{
    QStringList statements;
    for (const QString &statement : db::splitSqlScript(scriptOf(connection))) {
        // Picks from the full schema script the statements for the seal table and its two named
        // indexes.
        if (statement.contains(TableName) || statement.contains(QLatin1String("KolvarZmenyDZapis"))
            || statement.contains(QLatin1String("KolvarPodatelnaDZmeny")))
            statements << statement;
    }
    return statements;
}

void addTable(db::Connection &connection)
{
    auto indexExists = [&](const QString &name) {
        if (connection.isSqlite())
            return anyRow(connection, QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type='index' AND name=?"), {name});
        return anyRow(connection,
                      QStringLiteral("SELECT COUNT(*) FROM information_schema.statistics WHERE table_schema=DATABASE() "
                                     "AND index_name=?"),
                      {name});
    };
    static const QRegularExpression indexName(QStringLiteral("^CREATE INDEX (\\w+)"), QRegularExpression::CaseInsensitiveOption);
    const bool table = tableExists(connection);
    for (const QString &statement : setupStatements(connection)) {
        const QRegularExpressionMatch index = indexName.match(statement);
        // An index statement runs only if that index is missing. Any other statement runs only if
        // the table is missing.
        if (index.hasMatch() ? indexExists(index.captured(1)) : table)
            continue;
        connection.execute(statement);
    }
    // Commits the changes while keeping the transaction open.
    connection.SQLTransaction().CommitRetaining();
}

QString missingTableText()
{
    return QStringLiteral(
        "V databáze chýba tabuľka pečatí denníka (KolvarPecate); program ju sám nepridáva. Pridá ju správca: "
        "v programe spustenom s prepínačom -a príkazom „Pečate denníka“ → „Zapečatiť denník“, alebo príkazmi "
        "CREATE TABLE KolvarPecate a CREATE INDEX z konca skriptu databázy (schema/sqlite.sql, pre MariaDB a MySQL "
        "schema/mysql.sql).");
}

QDate firstOpenDay(const QDateTime &now)
{
    // Example: at 00:10 on the 5th the first open day is the 4th, so the 3rd is the last one that
    // can be sealed. At 00:20 the 5th is open and the 4th can be sealed.
    return now.time() < QTime(0, SettleMinutes) ? now.date().addDays(-1) : now.date();
}

SealOutcome sealPastDays(db::Connection &connection, const SealOptions &options, const Progress &progress)
{
    return Sealer(connection, options, progress).run();
}

namespace {

// The seals a condition selects, in order of office and day; take gets each with its record
// list as stored (written is left to take).
void readSeals(db::Connection &connection, const QString &where, const std::vector<QVariant> &params, bool recordLists,
               const std::function<void(Seal &&seal, std::string_view written)> &take)
{
    // With recordLists false, the column is the literal '', so the possibly long lists are not
    // read.
    const QString sql = QStringLiteral("SELECT c_podatelne, d_pecate, pocet, c_posty, pocet_zmien, kod_zmien, %1, kod "
                                       "FROM KolvarPecate p WHERE %2 ORDER BY c_podatelne, d_pecate")
                            .arg(recordLists ? QStringLiteral("zaznamy") : QStringLiteral("''"), where);
    db::RowStream s([&](const db::PackedRow &row) {
        db::CellReader cells(row);
        Seal seal;
        seal.office = int(integerOf(cells.next()));
        const auto ms = msOf(cells.next());
        seal.day = ms ? dateOfDay(dayOfMs(*ms)) : QDate();
        seal.records = int(integerOf(cells.next()));
        seal.lastNumber = integerOf(cells.next());
        seal.logRows = int(integerOf(cells.next()));
        seal.logDigest = textOf(cells.next());
        const db::CellRef written = cells.next();
        seal.head = textOf(cells.next());
        // The view points into the streamed row and stays valid only during take.
        const std::string_view list = written.tag == db::TagText || written.tag == db::TagBlob
                                          ? std::string_view(written.bytes, written.length)
                                          : std::string_view();
        take(std::move(seal), list);
        return true;
    });
    connection.select(sql, params, s);
}

std::vector<Seal> readSeals(db::Connection &connection, const QString &where, const std::vector<QVariant> &params,
                            bool recordLists)
{
    std::vector<Seal> seals;
    readSeals(connection, where, params, recordLists, [&](Seal &&seal, std::string_view written) {
        // The list is copied here, since the view dies with the row.
        seal.written = QString::fromUtf8(written.data(), qsizetype(written.size()));
        seals.push_back(std::move(seal));
    });
    return seals;
}

}  // namespace

std::vector<Seal> storedSeals(db::Connection &connection, std::optional<int> office, std::optional<QDate> day,
                              bool recordLists)
{
    // "1=1" lets each condition be appended with AND.
    QString where = QStringLiteral("1=1");
    std::vector<QVariant> params;
    if (office) {
        where += QStringLiteral(" AND c_podatelne=?");
        params.push_back(*office);
    }
    if (day) {
        where += QStringLiteral(" AND d_pecate=?");
        params.push_back(*day);
    }
    return readSeals(connection, where, params, recordLists);
}

void forEachSeal(db::Connection &connection, std::optional<int> office,
                 const std::function<void(Seal &&seal, std::string_view written)> &take)
{
    std::vector<QVariant> params;
    if (office)
        params.push_back(*office);
    readSeals(connection, office ? QStringLiteral("c_podatelne=?") : QStringLiteral("1=1"), params, true,
              [&](Seal &&seal, std::string_view written) {
                  // The digest is made from the stored list bytes, so chainHead can check the head
                  // without copying the list.
                  seal.writtenDigest = util::Sha256::hex(util::Sha256::of(QByteArrayView(written.data(), qsizetype(written.size()))));
                  take(std::move(seal), written);
              });
}

std::vector<Seal> lastSeals(db::Connection &connection)
{
    return readSeals(connection,
                     QStringLiteral("d_pecate=(SELECT MAX(d_pecate) FROM KolvarPecate q WHERE q.c_podatelne=p.c_podatelne)"),
                     {}, false);
}

bool anySeal(db::Connection &connection)
{
    QByteArray keep;
    // Any seal row at all, read with LIMIT 1.
    return firstCell(connection, connection.Dialect.limit(QStringLiteral("SELECT c_podatelne FROM KolvarPecate"), 1), {}, keep)
        .has_value();
}

std::optional<QDate> lastSealedDay(db::Connection &connection, std::optional<int> office)
{
    if (!tableExists(connection))
        return std::nullopt;
    std::optional<QDate> last;
    for (const Seal &seal : lastSeals(connection)) {
        if (!office || seal.office == *office)
            last = last ? std::max(*last, seal.day) : seal.day;
    }
    return last;
}

QHash<int, QString> officeSigns(db::Connection &connection)
{
    QHash<int, QString> signs;
    db::RowStream s([&](const db::PackedRow &row) {
        db::CellReader cells(row);
        const int office = int(integerOf(cells.next()));
        signs.insert(office, textOf(cells.next()));
        return true;
    });
    connection.select(QStringLiteral("SELECT c_podatelne, znak FROM RPodatelne"), {}, s);
    return signs;
}

SignOwners::SignOwners(const QHash<int, QString> &signs)
{
    for (auto it = signs.begin(); it != signs.end(); ++it) {
        const std::string sign = it.value().toStdString();
        const auto found = std::find_if(m_owners.begin(), m_owners.end(), [&](const auto &o) { return o.first == sign; });
        // When offices share a sign, the lowest office number owns it, whatever order the hash
        // iterates in.
        if (found == m_owners.end())
            m_owners.emplace_back(sign, it.key());
        else if (found->second > it.key())
            found->second = it.key();
    }
}

int SignOwners::officeOf(std::string_view sign) const
{
    for (const auto &[owned, office] : m_owners)
        if (owned == sign)
            return office;
    // -1 for a sign no office has. The search is linear over the distinct signs.
    return -1;
}

std::vector<int> writableOffices(db::Connection &connection, const QString &user)
{
    QHash<int, qint64> rights;  // the user's own row of each office
    db::RowStream s([&](const db::PackedRow &row) {
        db::CellReader cells(row);
        const int office = int(integerOf(cells.next()));
        // The user name is compared without regard to case. If one office has several matching
        // rows, the last one read wins.
        if (textOf(cells.next()).compare(user, Qt::CaseInsensitive) == 0)
            rights.insert(office, integerOf(cells.next()));
        return true;
    });
    connection.select(QStringLiteral("SELECT c_podatelne, user_name, opravnenie FROM RUzivatelia"), {}, s);
    std::vector<int> offices;
    for (const int office : officeSigns(connection).keys()) {
        // An office counts if the user has no row there, or a right value of 2 or more. The result
        // is sorted.
        if (!rights.contains(office) || rights.value(office) >= 2)
            offices.push_back(office);
    }
    std::sort(offices.begin(), offices.end());
    return offices;
}

RecordReader::RecordReader(const std::vector<db::ColumnInfo> &columns)
{
    m_slotKinds.fill(db::FieldKind::Unknown);
    for (const db::ColumnInfo &c : columns) {
        int slot = -1;
        for (int i = 0; i < SlotCount; ++i) {
            // Column names are matched without regard to case. A column not in RecordColumns gets
            // slot -1 and is skipped.
            if (c.name.compare(QLatin1String(RecordColumns[i]), Qt::CaseInsensitive) == 0) {
                slot = i;
                m_slotKinds[std::size_t(i)] = c.kind;
                break;
            }
        }
        m_slotOf.push_back(slot);
    }
}

void RecordReader::read(const db::PackedRow &row)
{
    // The cells are reset, so a column the statement lacks stays empty rather than keeping the
    // previous row's value.
    m_cells.fill(db::CellRef{});
    db::CellReader cells(row);
    for (const int slot : m_slotOf) {
        const db::CellRef cell = cells.next();
        // The cells refer to the row's bytes, so the reader is used before the stream moves to the
        // next row.
        if (slot >= 0)
            m_cells[std::size_t(slot)] = cell;
    }
}

int RecordReader::office() const
{
    return int(integerOf(m_cells[OfficeSlot]));
}

qint64 RecordReader::number() const
{
    return integerOf(m_cells[NumberSlot]);
}

QString RecordReader::identity() const
{
    return textOf(m_cells[IdentitySlot]);
}

std::optional<qint64> RecordReader::createdDay() const
{
    const auto ms = msOf(m_cells[PostedSlot]);
    return ms ? std::optional<qint64>(dayOfMs(*ms)) : std::nullopt;
}

std::optional<qint64> RecordReader::writtenDay() const
{
    // A d_zmeny that is set but cannot be read gives no day; it does not fall back to d_posty.
    if (m_cells[ChangedSlot].tag != db::TagNull) {
        const auto ms = msOf(m_cells[ChangedSlot]);
        return ms ? std::optional<qint64>(dayOfMs(*ms)) : std::nullopt;
    }
    return createdDay();
}

Fingerprint RecordReader::fingerprint()
{
    // All 32 slots are hashed in fixed order with their column kinds. Neither the statement's
    // column order nor the engine changes the bytes.
    m_canonical.assign("KolvarZaznam/1\n");
    for (int i = 0; i < SlotCount; ++i)
        appendValue(m_canonical, m_cells[std::size_t(i)], m_slotKinds[std::size_t(i)]);
    const util::Sha256::Digest digest = util::Sha256::of(QByteArrayView(m_canonical.data(), qsizetype(m_canonical.size())));
    Fingerprint fingerprint;
    // Only the first fingerprint.size() bytes of the SHA-256 digest are kept.
    std::copy(digest.begin(), digest.begin() + qsizetype(fingerprint.size()), fingerprint.begin());
    return fingerprint;
}

QByteArray fingerprintText(const Fingerprint &fingerprint)
{
    QByteArray text;
    text.reserve(22);
    std::uint32_t bits = 0;
    int have = 0;
    for (const std::uint8_t byte : fingerprint) {
        bits = (bits << 8) | byte;
        have += 8;
        // Six bits at a time, so each character stands for one alphabet entry.
        while (have >= 6) {
            have -= 6;
            text += Base64Url[(bits >> have) & 63];
        }
    }
    if (have > 0)
        text += Base64Url[(bits << (6 - have)) & 63];
    return text;
}

const QString LogRowReader::Columns = QStringLiteral("id_posty, d_zapis, kto_zapis, akcia, poznamka");

bool LogRowReader::read(const db::PackedRow &row)
{
    db::CellReader cells(row);
    const db::CellRef id = cells.next();
    const auto ms = msOf(cells.next());
    if (!ms)
        return false;
    m_day = dayOfMs(*ms);
    m_sign = id.tag == db::TagText || id.tag == db::TagBlob ? std::string_view(id.bytes, id.length) : std::string_view();
    // The sign is the identity up to its first '-': "A-240017-" gives "A". An identity without a
    // dash is kept whole.
    m_sign = m_sign.substr(0, std::min(m_sign.find('-'), m_sign.size()));
    m_canonical.clear();
    // The canonical row is the stamp followed by id_posty, kto_zapis, akcia and poznamka, in the
    // order of Columns.
    appendStamp(m_canonical, *ms);
    appendValue(m_canonical, id, db::FieldKind::String);
    appendValue(m_canonical, cells.next(), db::FieldKind::String);
    appendValue(m_canonical, cells.next(), db::FieldKind::Integer);
    appendValue(m_canonical, cells.next(), db::FieldKind::String);
    return true;
}

std::vector<SealedRecord> parseWritten(std::string_view written)
{
    std::vector<SealedRecord> records;
    std::size_t at = 0;
    while (at < written.size()) {
        // This reverses composeSeal's list. "240015+,240016:" followed by a fingerprint gives two
        // entries: the first created, the second written with its fingerprint.
        std::size_t end = written.find(',', at);
        if (end == std::string_view::npos)
            end = written.size();
        std::string_view entry = written.substr(at, end - at);
        at = end + 1;
        // Empty entries, such as those left by ",," or a trailing comma, are skipped.
        if (entry.empty())
            continue;
        SealedRecord r;
        const std::size_t colon = entry.find(':');
        if (colon != std::string_view::npos) {
            r.written = true;
            decodeFingerprint(entry.substr(colon + 1), r.fingerprint);
            entry = entry.substr(0, colon);
        }
        // The '+' sits before the ':', so it is looked for after the fingerprint is cut off.
        if (!entry.empty() && entry.back() == '+') {
            r.created = true;
            entry.remove_suffix(1);
        }
        // A number that does not parse leaves r.number at its default.
        std::from_chars(entry.data(), entry.data() + entry.size(), r.number);
        records.push_back(r);
    }
    return records;
}

}  // namespace seals
