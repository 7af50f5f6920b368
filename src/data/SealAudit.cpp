/*
 * Verifier loads every seal of the audited offices at construction, indexed by office and day, and
 * flattens each sealed record into a compact Entry sorted by record and day. The audit then gives
 * each journal row to journalRow, which compares the record with the entries of the days it was
 * created and last written, or holds back findings for unsealed days inside the chain. finish
 * reads the change log up to the last sealed day, checks each office's log digests and chain,
 * reports sealed records missing from the journal and compares exported seals. verify runs the
 * whole sequence with its own read of the journal.
 */
#include "data/SealAudit.h"

#include "db/Connection.h"
#include "util/NumberForm.h"

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <set>

namespace seals {

using audit::FindingKind;

namespace {

// The low 48 bits of a key hold the record number; keyOf builds keys with this split and checkGone
// takes them apart with it.
constexpr qint64 NumberMask = (qint64(1) << 48) - 1;

// Office goes into the top 16 bits and number into the low 48, so sorting by key groups an
// office's records together, then by number; e.g. office 3, number 17 gives (3 << 48) | 17. Only
// the low 16 bits of office and the low 48 of number are kept.
std::uint64_t keyOf(int office, qint64 number)
{
    return (std::uint64_t(std::uint16_t(office)) << 48) | std::uint64_t(number & NumberMask);
}

QString dayText(qint64 day)
{
    return dateOfDay(day).toString(QStringLiteral("dd.MM.yyyy"));
}

QString rows(qlonglong count)
{
    // The noun form follows the count through util::numberForm; used in the details of log
    // findings.
    return QStringLiteral("%1 %2").arg(count).arg(util::numberForm(count, "riadok", "riadky", "riadkov"));
}

}  // namespace

// 32 bytes a sealed record.
struct Verifier::Entry {
    // Together with day this is the sort order of m_entries.
    std::uint64_t key = 0;  // office and number
    std::int32_t day = 0;
    bool created = false;
    // fingerprint is compared in journalRow only for an entry with written set.
    bool written = false;
    Fingerprint fingerprint{};
};

// Per office: its seals in load order, a day index into them, and what readLog and journalRow
// gather for checkChains.
struct Verifier::OfficeSeals {
    std::vector<Seal> seals;  // by day
    // Day number to position in seals; every "is this day sealed" test and sealOf go through it.
    std::unordered_map<qint64, std::size_t> byDay;
    // Log rows and record days after this day are not checked, as they are not sealed yet.
    qint64 lastDay = 0;
    // The change log of each sealed day as it is now: rows and digest.
    std::unordered_map<qint64, std::pair<int, QString>> logNow;
    // What happened on days the chain skips: change-log rows and records, and the findings they
    // make unless a removed seal explains them.
    std::map<qint64, DayRows> gapLog;
    // Records whose created or written day falls on an unsealed day, by day then number;
    // checkChains composes a seal from them to test whether a removed seal explains the gap.
    std::map<qint64, std::map<qint64, SealedRecord>> gapRecords;
    // Findings journalRow made for gap days, held back until checkChains knows whether that day's
    // seal was removed.
    std::map<qint64, std::vector<audit::Finding>> gapFindings;
};

Verifier::Verifier(db::Connection &connection, const audit::Options &options, bool records)
    : m_c(connection), m_options(options), m_records(records)
{
    // Seals and sealed records are read here, so active() is known right after construction.
    load();
}

Verifier::~Verifier() = default;

void Verifier::load()
{
    m_signs = officeSigns(m_c);
    m_owners = SignOwners(m_signs);
    if (tableExists(m_c)) {
        forEachSeal(m_c, m_options.office, [this](Seal &&seal, std::string_view written) {
            auto &office = m_offices[seal.office];
            // The first seal of an office creates its OfficeSeals.
            if (!office)
                office = std::make_unique<OfficeSeals>();
            const qint64 day = dayNumber(seal.day);
            // Without record checks the written list is not parsed and no entries are made; only
            // the seal itself is kept.
            for (const SealedRecord &r : m_records ? parseWritten(written) : std::vector<SealedRecord>()) {
                Entry e;
                e.key = keyOf(seal.office, r.number);
                e.day = std::int32_t(day);
                e.created = r.created;
                e.written = r.written;
                e.fingerprint = r.fingerprint;
                m_entries.push_back(e);
            }
            // The index is taken before push_back, so it is the seal's position in seals.
            office->byDay.emplace(day, office->seals.size());
            // Overwritten for each seal, so it ends as the day of the last seal forEachSeal
            // delivers.
            office->lastDay = day;
            office->seals.push_back(std::move(seal));
        });
    }
    // Sorted by record, then day: equal_range on the key finds a record's entries in day order,
    // and checkGone walks each record as one run.
    std::sort(m_entries.begin(), m_entries.end(),
              [](const Entry &a, const Entry &b) { return std::tie(a.key, a.day) < std::tie(b.key, b.day); });
    // One flag per entry, all zero; journalRow sets only the first entry of a record's run, which
    // is the one checkGone reads.
    m_seen.assign(m_entries.size(), 0);
    // An exported copy alone is enough to run compareExported even without a seal table.
    m_active = !m_offices.empty() || !m_options.exportedSeals.empty();
}

const Seal *Verifier::sealOf(int office, qint64 day) const
{
    const auto it = m_offices.find(office);
    if (it == m_offices.end())
        return nullptr;
    const auto found = it->second->byDay.find(day);
    // The pointer points into seals, which is not changed after load.
    return found == it->second->byDay.end() ? nullptr : &it->second->seals[found->second];
}

bool Verifier::inGap(int office, qint64 day) const
{
    const auto it = m_offices.find(office);
    // False for an office without seals; true only for unsealed days up to that office's last
    // seal.
    return it != m_offices.end() && day <= it->second->lastDay && !it->second->byDay.count(day);
}

QString Verifier::identity(int office, qint64 number) const
{
    // E.g. an office whose sign is S and number 42 give "S-000042-"; an office without a sign gets
    // "?". checkGone matches this text against the removed-records set.
    return QStringLiteral("%1-%2-").arg(m_signs.value(office, QStringLiteral("?"))).arg(number, 6, 10, QLatin1Char('0'));
}

void Verifier::add(FindingKind kind, int office, qint64 day, const QString &detail, const QString &record)
{
    const QDate date = dateOfDay(day);
    // The finding's year is taken from the date derived from the day number.
    m_findings.push_back(audit::Finding{kind, record, office, date.year(), detail, date});
}

void Verifier::journalRow(const std::vector<db::ColumnInfo> &columns, const db::PackedRow &row)
{
    // Nothing to compare with: no seals, or records are not checked.
    if (m_offices.empty() || !m_records)
        return;
    // The reader is built from the first row's columns and reused for every later row.
    if (!m_reader)
        m_reader = std::make_unique<RecordReader>(columns);
    m_reader->read(row);
    const int office = m_reader->office();
    const auto it = m_offices.find(office);
    if (it == m_offices.end())
        return;
    OfficeSeals &seals = *it->second;
    const qint64 number = m_reader->number();
    const std::uint64_t key = keyOf(office, number);
    // The comparator looks at the key alone, which agrees with the (key, day) sort; lo..hi are
    // this record's entries in day order, empty when no seal lists it.
    const auto [lo, hi] = std::equal_range(m_entries.begin(), m_entries.end(), Entry{key},
                                           [](const Entry &a, const Entry &b) { return a.key < b.key; });
    if (lo != hi)
        m_seen[std::size_t(lo - m_entries.begin())] = 1;
    // Linear over the record's own entries, which are few.
    auto entryOn = [&](qint64 day) -> const Entry * {
        for (auto e = lo; e != hi; ++e)
            if (e->day == day)
                return &*e;
        return nullptr;
    };
    // The record's number as text only for a finding.
    const auto id = [this] { return m_reader->identity(); };
    // For gap days the finding goes to gapFindings, not m_findings; checkChains publishes it only
    // if no removed seal explains the day.
    auto later = [&](FindingKind kind, qint64 day, const QString &detail) {
        const QDate date = dateOfDay(day);
        seals.gapFindings[day].push_back(audit::Finding{kind, id(), office, date.year(), detail, date});
    };

    // One finding a record: a record written in later is not also reported as changed.
    bool inserted = false;
    const std::optional<qint64> created = m_reader->createdDay();
    // A created day after the office's last seal is not sealed yet and is ignored.
    if (created && *created <= seals.lastDay) {
        const Entry *e = entryOn(*created);
        if (seals.byDay.count(*created)) {
            // Inserted when that day's seal has no entry for the record, or its entry does not
            // mark it created.
            inserted = !e || !e->created;
            if (inserted)
                add(FindingKind::RecordInserted, office, *created,
                    QStringLiteral("Záznam %1 s dátumom %2 nie je v pečati toho dňa: bol do denníka vložený spätne.")
                        .arg(id(), dayText(*created)),
                    id());
        } else {
            // On a gap day the record is kept as created so composeSeal can rebuild the day's
            // seal; its finding is always deferred.
            SealedRecord &r = seals.gapRecords[*created][number];
            r.number = number;
            r.created = true;
            inserted = true;
            later(FindingKind::RecordInserted, *created,
                  QStringLiteral("Záznam %1 má dátum %2, deň bez pečate, hoci neskoršie dni pečať majú: bol do denníka "
                                 "vložený spätne.")
                      .arg(id(), dayText(*created)));
        }
    }

    const std::optional<qint64> written = m_reader->writtenDay();
    // Starting from inserted keeps one finding per record: an inserted record reports no
    // alteration.
    bool altered = inserted;
    if (written && *written <= seals.lastDay) {
        const Fingerprint fingerprint = m_reader->fingerprint();
        if (seals.byDay.count(*written)) {
            const Entry *e = entryOn(*written);
            if (!e || !e->written) {
                if (!altered)
                    add(FindingKind::RecordAltered, office, *written,
                        QStringLiteral("Záznam %1 má čas poslednej zmeny %2, ale pečať toho dňa ho neobsahuje: bol "
                                       "zmenený spätne.")
                            .arg(id(), dayText(*written)),
                        id());
                // Set even when no finding is added, so the rollback check below is skipped.
                altered = true;
            } else if (!altered && fingerprint != e->fingerprint) {
                altered = true;
                add(FindingKind::RecordAltered, office, *written,
                    QStringLiteral("Záznam %1 bol zmenený po zapečatení dňa %2: jeho obsah nesúhlasí s pečaťou.")
                        .arg(id(), dayText(*written)),
                    id());
            }
        } else {
            // The record's written state and current fingerprint are kept for composeSeal on the
            // gap day.
            SealedRecord &r = seals.gapRecords[*written][number];
            r.number = number;
            r.written = true;
            r.fingerprint = fingerprint;
            if (!altered)
                later(FindingKind::RecordAltered, *written,
                      QStringLiteral("Záznam %1 má čas poslednej zmeny %2, deň bez pečate, hoci neskoršie dni pečať "
                                     "majú: bol zmenený spätne.")
                          .arg(id(), dayText(*written)));
            altered = true;
        }
    }
    // A record put back to an earlier state: a later seal holds a newer one.
    if (!altered) {
        // Walks the record's entries from latest to earliest and stops at the latest written one;
        // e.g. entries written on days 10 and 12 while the journal says day 10 with day 10's
        // fingerprint: 10 < 12, so the record is reported as reverted on day 12.
        for (auto e = hi; e != lo;) {
            --e;
            if (!e->written)
                continue;
            // Also reported when the journal row has no written day at all.
            if (!written || *written < e->day)
                add(FindingKind::RecordAltered, office, e->day,
                    QStringLiteral("Záznam %1 bol vrátený do staršieho stavu: pečať dňa %2 obsahuje jeho neskoršiu zmenu.")
                        .arg(id(), dayText(e->day)),
                    id());
            break;
        }
    }
}

bool Verifier::readLog(const db::RowStream::PulseFn &pulse)
{
    // The latest last seal over all offices bounds the query below.
    qint64 lastDay = std::numeric_limits<qint64>::min();
    for (const auto &[office, seals] : m_offices)
        lastDay = std::max(lastDay, seals->lastDay);
    if (m_offices.empty())
        return true;
    // The rows of the day being read, by owning office.
    std::unordered_map<int, DayRows> day;
    qint64 current = 0;
    // A sealed day keeps only its count and digest; a gap day keeps the rows themselves, for
    // composeSeal and for the count in findings.
    auto flush = [&] {
        for (auto &[office, rows] : day) {
            OfficeSeals &seals = *m_offices.at(office);
            if (seals.byDay.count(current))
                seals.logNow[current] = {rows.count(), rows.digest()};
            else
                seals.gapLog[current] = std::move(rows);
        }
        day.clear();
    };
    LogRowReader log;
    db::RowStream s(
        [&](const db::PackedRow &row) {
            if (!log.read(row))
                return true;
            // A row's office comes from the owner of its sign.
            const int owner = m_owners.officeOf(log.sign());
            const auto it = m_offices.find(owner);
            // The query bound is the latest day of all offices, so rows after this office's own
            // last seal are skipped here.
            if (it == m_offices.end() || log.day() > it->second->lastDay)
                return true;
            // The query is ordered by d_zapis, so a change of day means the previous day is
            // complete; the first row flushes an empty map.
            if (log.day() != current) {
                flush();
                current = log.day();
            }
            day[owner].add(log.canonical());
            return true;
        },
        pulse);
    // The bound is midnight starting the day after the latest sealed day, so every row of that day
    // is read and nothing later.
    m_c.select(QStringLiteral("SELECT %1 FROM KolvarZmeny WHERE d_zapis<? ORDER BY d_zapis").arg(LogRowReader::Columns),
               {QDateTime(dateOfDay(lastDay + 1), QTime(0, 0))}, s);
    // Stopped by pulse: no checks run and false is returned.
    if (s.stopped())
        return false;
    // The last day read has no following change of day to flush it.
    flush();
    return true;
}

void Verifier::checkChains()
{
    // A sealed day with no log rows left is compared against the digest of an empty day.
    const QString emptyDay = DayRows().digest();
    std::vector<int> offices;
    for (const auto &[office, seals] : m_offices)
        offices.push_back(office);
    // Offices are walked in number order so findings come out in a stable order.
    std::sort(offices.begin(), offices.end());
    for (const int office : offices) {
        OfficeSeals &seals = *m_offices.at(office);
        ChainEnd before;
        std::optional<qint64> previousDay;
        // Gap days accepted as removed seals; their deferred findings and log rows are not
        // reported as written in later.
        std::set<qint64> explained;
        for (const Seal &seal : seals.seals) {
            const qint64 day = dayNumber(seal.day);
            const auto now = seals.logNow.find(day);
            const int count = now == seals.logNow.end() ? 0 : now->second.first;
            const QString &digest = now == seals.logNow.end() ? emptyDay : now->second.second;
            if (digest != seal.logDigest) {
                const QString counts = QStringLiteral("zapečatených %1, teraz %2").arg(rows(seal.logRows)).arg(count);
                // Counts decide the kind: e.g. 5 sealed rows and 3 now is a deletion, 5 and 7 an
                // insertion, equal counts with another digest an alteration.
                if (count < seal.logRows)
                    add(FindingKind::LogDeleted, office, day,
                        QStringLiteral("Podateľňa %1, deň %2: z histórie zapečateného dňa boli zmazané riadky (%3).")
                            .arg(office)
                            .arg(dayText(day), counts));
                else if (count > seal.logRows)
                    add(FindingKind::LogInserted, office, day,
                        QStringLiteral("Podateľňa %1, deň %2: do histórie zapečateného dňa boli spätne vložené riadky (%3).")
                            .arg(office)
                            .arg(dayText(day), counts));
                else
                    add(FindingKind::LogAltered, office, day,
                        QStringLiteral("Podateľňa %1, deň %2: história zapečateného dňa bola zmenená (%3).")
                            .arg(office)
                            .arg(dayText(day), counts));
            }
            // For the first seal before is a default ChainEnd; the head computed from it and this
            // seal must equal the stored head.
            if (chainHead(before.head, seal) != seal.head) {
                // Days the chain skips although something happened on them: perhaps their seals were
                // removed, and the chain still follows from them.
                std::set<qint64> skipped;
                // Candidates are gap days strictly between the previous sealed day and this one
                // that have log rows or records.
                for (const auto &[gap, rows] : seals.gapLog)
                    if ((!previousDay || gap > *previousDay) && gap < day)
                        skipped.insert(gap);
                for (const auto &[gap, records] : seals.gapRecords)
                    if ((!previousDay || gap > *previousDay) && gap < day)
                        skipped.insert(gap);
                // Rebuilt from the same starting point, composing a seal for each skipped day in
                // order from its records and rows.
                ChainEnd rebuilt = before;
                for (const qint64 gap : skipped)
                    rebuilt = chainEndAfter(composeSeal(office, gap, rebuilt, seals.gapRecords[gap], seals.gapLog[gap]));
                // A removal is accepted only with at least one skipped day and a rebuilt chain
                // that reproduces this seal's head; otherwise one SealAltered finding for this
                // day.
                if (!skipped.empty() && chainHead(rebuilt.head, seal) == seal.head) {
                    for (const qint64 gap : skipped) {
                        explained.insert(gap);
                        add(FindingKind::SealRemoved, office, gap,
                            QStringLiteral("Podateľňa %1, deň %2: pečať tohto dňa bola z databázy odstránená (pečať dňa %3 "
                                           "na ňu nadväzuje).")
                                .arg(office)
                                .arg(dayText(gap), dayText(day)));
                    }
                } else {
                    add(FindingKind::SealAltered, office, day,
                        QStringLiteral("Podateľňa %1, deň %2: pečať nenadväzuje na predchádzajúcu, jedna z nich bola "
                                       "zmenená alebo medzi nimi odstránená.")
                            .arg(office)
                            .arg(dayText(day)));
                }
            }
            // The next link starts from this stored seal, whatever was found here.
            before = chainEndAfter(seal);
            previousDay = day;
        }
        // What happened on skipped days that no removed seal explains was written in later.
        for (const auto &[gap, rowsOfDay] : seals.gapLog) {
            // Rows of a day explained by a removed seal are not reported as inserted.
            if (explained.count(gap))
                continue;
            add(FindingKind::LogInserted, office, gap,
                QStringLiteral("Podateľňa %1, deň %2: história má %3 z dňa bez pečate, hoci neskoršie dni pečať majú: "
                               "boli vložené spätne.")
                    .arg(office)
                    .arg(dayText(gap), rows(rowsOfDay.count())));
        }
        // Deferred record findings are published only for days no removed seal explains.
        for (auto &[gap, findings] : seals.gapFindings) {
            if (!explained.count(gap))
                m_findings.insert(m_findings.end(), findings.begin(), findings.end());
        }
    }
}

void Verifier::checkGone()
{
    // What the program took out itself (a clerk's delete, the purge, a new record given up) left
    // its deletion entry, which the next seal takes in: read only when a sealed record is missing.
    std::optional<QSet<QString>> removed;
    // Each pass handles one record's run of entries [i, end).
    for (std::size_t i = 0; i < m_entries.size();) {
        std::size_t end = i;
        const Entry *created = nullptr;
        while (end < m_entries.size() && m_entries[end].key == m_entries[i].key) {
            // The earliest entry marking the record created, if any.
            if (m_entries[end].created && !created)
                created = &m_entries[end];
            ++end;
        }
        // Only the run's first flag is set by journalRow, so it alone tells whether the record was
        // in the journal.
        if (!m_seen[i]) {
            const int office = int(m_entries[i].key >> 48);
            const qint64 number = qint64(m_entries[i].key & std::uint64_t(NumberMask));
            const QString id = identity(office, number);
            // The removed-record set is read from the database at most once, and only when some
            // sealed record is missing.
            if (!removed)
                removed = audit::removedRecords(m_c);
            // The creation day when a seal lists it, otherwise the record's earliest sealed day.
            const qint64 day = created ? created->day : m_entries[i].day;
            // Records the program removed itself left a deletion entry and are not reported.
            if (!removed->contains(id))
                add(FindingKind::RecordGone, office, day,
                    QStringLiteral("Záznam %1 %2 dňa %3 a zapečatený v denníku chýba.")
                        .arg(id, created ? QStringLiteral("vytvorený") : QStringLiteral("zapísaný"), dayText(day)),
                    id);
        }
        i = end;
    }
}

void Verifier::compareExported()
{
    // Only exported seals of the audited office, or all when no office is chosen.
    std::map<int, std::vector<const PrintedSeal *>> byOffice;
    for (const PrintedSeal &p : m_options.exportedSeals) {
        if (!m_options.office || *m_options.office == p.office)
            byOffice[p.office].push_back(&p);
    }
    for (auto &[office, printed] : byOffice) {
        // Sorted by day, so the first mismatch found is the earliest.
        std::sort(printed.begin(), printed.end(), [](const PrintedSeal *a, const PrintedSeal *b) { return a->day < b->day; });
        audit::Finding *first = nullptr;
        int more = 0;
        for (const PrintedSeal *p : printed) {
            const qint64 day = dayNumber(p->day);
            const Seal *stored = sealOf(office, day);
            // Equal when a stored seal exists and its record count, last number and short head
            // code all match the exported copy.
            const bool same = stored && stored->records == p->records && stored->lastNumber == p->lastNumber
                              && shortCode(stored->head) == p->code;
            if (same)
                continue;
            // After the first mismatch of an office, later ones are only counted.
            if (first) {
                ++more;
                continue;
            }
            const QString exported =
                QStringLiteral("počet záznamov %1, posledné číslo %2, kód %3").arg(p->records).arg(p->lastNumber).arg(p->code);
            const QString prefix = QStringLiteral("Podateľňa %1, deň %2: ").arg(office).arg(dayText(day));
            if (!stored)
                add(FindingKind::SealRemoved, office, day,
                    prefix + QStringLiteral("pečať z exportovaného súboru v databáze chýba (v súbore: %1).").arg(exported));
            else
                add(FindingKind::SealAltered, office, day,
                    prefix + QStringLiteral("pečať sa líši od exportovanej (v súbore: %1; v databáze: počet záznamov %2, posledné "
                                            "číslo %3, kód %4).")
                                 .arg(exported)
                                 .arg(stored->records)
                                 .arg(stored->lastNumber)
                                 .arg(shortCode(stored->head)));
            // A pointer into m_findings, used at the end of this office's loop before any further
            // add could reallocate the vector; e.g. mismatches on four days give one finding for
            // the earliest with more = 3 appended.
            first = &m_findings.back();
        }
        // A history rewritten from one day on changes every later head too: one finding tells it.
        if (first && more > 0)
            first->detail += QStringLiteral(" Od exportu sa %1 aj %2 %3 po ňom.")
                                 .arg(util::numberForm(more, "líši", "líšia", "líši"))
                                 .arg(more)
                                 .arg(util::numberForm(more, "ďalšia pečať", "ďalšie pečate", "ďalších pečatí"));
    }
}

bool Verifier::finish(std::vector<audit::Finding> &findings, const db::RowStream::PulseFn &pulse)
{
    // Nothing was loaded, so no query runs.
    if (!m_active)
        return true;
    // The log goes first because checkChains needs logNow and gapLog; journalRow calls must come
    // before finish, as their gap records feed checkChains and m_seen feeds checkGone.
    if (!readLog(pulse))
        return false;
    checkChains();
    // Entries exist only with record checks.
    if (m_records)
        checkGone();
    compareExported();
    findings.insert(findings.end(), m_findings.begin(), m_findings.end());
    // Cleared so a second finish does not repeat them.
    m_findings.clear();
    return true;
}

std::vector<audit::Finding> verify(db::Connection &connection, const audit::Options &options, bool records)
{
    Verifier verifier(connection, options, records);
    std::vector<audit::Finding> findings;
    if (!verifier.active())
        return findings;
    // Chain and change log only; the journal is not read.
    if (!records) {
        verifier.finish(findings);
        return findings;
    }
    std::unique_ptr<db::RowStream> journal;
    // journal is assigned before select runs, so the lambda can ask it for the column info on each
    // row.
    journal = std::make_unique<db::RowStream>([&](const db::PackedRow &row) {
        verifier.journalRow(journal->columnInfo(), row);
        return true;
    });
    // Only the audited office's rows when one is chosen.
    connection.select(options.office ? QStringLiteral("SELECT * FROM Kolvar WHERE c_podatelne=?") : QStringLiteral("SELECT * FROM Kolvar"),
                      options.office ? std::vector<QVariant>{QVariant(*options.office)} : std::vector<QVariant>{}, *journal);
    verifier.finish(findings);
    return findings;
}

}  // namespace seals
