#pragma once

#include "data/JournalAudit.h"
#include "data/JournalSeals.h"
#include "db/RowStream.h"

#include <QHash>
#include <memory>
#include <unordered_map>
#include <vector>

namespace db {
class Connection;
}

namespace seals {

// Checks a journal against its daily seals, as part of the journal audit: each sealed day's
// change-log rows against the day's digest, each record against the fingerprint of the day it was
// last written and the list of the day it was created, each seal against the one before it
// (and against an exported copy when there is one). A day the chain skips although something
// happened on it is either a removed seal (the chain still holds its head) or rows written in
// later. Only sealed days are checked: what happened since the last seal is not sealed yet.
//
// Memory: the sealed records of the audited offices, about 32 bytes each, and one day of the
// change log at a time.
class Verifier {
public:
    // records: check each record too (the journal's rows are then given to journalRow);
    // without, only the chain and each sealed day's change log.
    Verifier(db::Connection &connection, const audit::Options &options, bool records = true);
    ~Verifier();
    // Whether there is anything to check: the seal table with a seal of an audited office, or
    // an exported copy to compare with.
    bool active() const { return m_active; }

    // Each row of the journal, read by the audit (any columns, in any order).
    void journalRow(const std::vector<db::ColumnInfo> &columns, const db::PackedRow &row);
    // Reads the change log of the sealed days and checks the chain; the findings are appended.
    // pulse keeps a window alive meanwhile and stops the check when it returns false; the result
    // is then false.
    bool finish(std::vector<audit::Finding> &findings, const db::RowStream::PulseFn &pulse = {});

private:
    struct Entry;
    struct OfficeSeals;
    struct DayKey;

    void load();
    bool readLog(const db::RowStream::PulseFn &pulse);
    void checkChains();
    void checkGone();
    void compareExported();
    void add(audit::FindingKind kind, int office, qint64 day, const QString &detail, const QString &record = QString());
    QString identity(int office, qint64 number) const;
    const Seal *sealOf(int office, qint64 day) const;
    // The day lies within the office's chain (not after its last seal) without a seal of its own.
    bool inGap(int office, qint64 day) const;

    db::Connection &m_c;
    const audit::Options &m_options;
    bool m_records;
    bool m_active = false;
    QHash<int, QString> m_signs;
    SignOwners m_owners;
    std::unordered_map<int, std::unique_ptr<OfficeSeals>> m_offices;
    std::vector<Entry> m_entries;        // every record of every seal, by record and day
    std::vector<std::uint8_t> m_seen;    // per entry: its record is in the journal
    std::unique_ptr<RecordReader> m_reader;
    std::vector<audit::Finding> m_findings;
};

// The check on its own, reading the journal itself (the audit reads it once for all its checks);
// without records, the chain and the change log only.
std::vector<audit::Finding> verify(db::Connection &connection, const audit::Options &options, bool records = true);

}  // namespace seals
