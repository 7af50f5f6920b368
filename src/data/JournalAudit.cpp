/*
 * Audits a whole journal in one run and returns a sorted list of findings. Auditor::run first
 * reads the office signs and dossier ids into memory, then streams the journal once. During that
 * pass it checks each record's control code, stale reservations and dossier link, marks its number
 * in a per-office, per-year bitset, and feeds the same row to the seal verifier. After the pass it
 * reports gaps between each office's first and last number of a year, then runs a few set-based
 * queries for missing creation entries and orphaned change-log and attachment rows. It then lets
 * the seal verifier finish and lists unlisted attachment files. The progress callback is asked now
 * and then and can stop the run at any stage, and the findings gathered so far are still returned.
 */
#include "data/JournalAudit.h"

#include "data/ChangeLogActions.h"
#include "data/ControlCode.h"
#include "data/SealAudit.h"
#include "data/UnlistedFiles.h"
#include "db/Connection.h"
#include "db/RowStore.h"
#include "db/RowStream.h"
#include "util/NumberForm.h"

#include <QDir>
#include <QHash>
#include <QLocale>
#include <QSet>
#include <algorithm>
#include <tuple>
#include <bitset>
#include <map>
#include <memory>

namespace audit {

namespace {

// The progress callback is asked when the count of checked records is a multiple of this: at 2000,
// 4000, and so on.
constexpr int progressStep = 2000;

// The two-digit year and running number of a c_posty value.
int yearOf(qlonglong cPosty) { return 2000 + int(cPosty / 10000); }

// Office sign, year and number read back from an identity such as "A-240017-".
struct IdentityParts {
    QString sign;
    int year = 0;
};

IdentityParts partsOf(const QString &idPosty)
{
    IdentityParts parts;
    // Example: "A-240017-" has its dash at 1, so the sign is "A", the six characters after it are
    // "240017", and the year is 2000 + 24 = 2024. An identity without a dash gives an empty sign
    // and year 0.
    const int dash = idPosty.indexOf(QLatin1Char('-'));
    if (dash < 0)
        return parts;
    parts.sign = idPosty.left(dash);
    bool ok = false;
    const int number = idPosty.mid(dash + 1, 6).toInt(&ok);
    // The length check keeps year 0 for a short number part: "A-2400" parses as a number but is
    // only four characters long.
    if (ok && idPosty.mid(dash + 1, 6).size() == 6)
        parts.year = yearOf(number);
    return parts;
}

using db::RowStream;

QString text(const db::PackedRow &row, int column)
{
    // A column index of -1, for a column the statement lacks, gives a null string, which the
    // checks treat like an empty cell.
    return column < 0 ? QString() : db::cellValue(row, column, db::FieldKind::String).toString();
}

// One instance serves one run. It keeps references to the connection, options and progress
// callback, so these must outlive it.
class Auditor {
public:
    Auditor(db::Connection &c, const Options &o, const Progress &p) : m_c(c), m_options(o), m_progress(p) {}

    Result run()
    {
        readOffices();
        readDossiers();
        m_seals = std::make_unique<seals::Verifier>(m_c, m_options);
        // m_total is kept so that stillWanted's pulse can report the same total after the journal
        // pass.
        const int total = m_total = countRecords();
        // If the run is stopped during the journal pass, the later stages are skipped, and what
        // was found so far is sorted and returned as cancelled.
        if (!readJournal(total))
            return finish(true);
        // Gaps can only be told once every record has been marked in m_numbers, so this runs after
        // the whole pass.
        reportGaps();
        if (!m_stopped)
            readMissingCreation();
        // The history of a record the program took out of the journal ends with its deletion entry.
        if (!m_stopped)
            readOrphans(QStringLiteral("KolvarZmeny"), FindingKind::OrphanLog,
                        QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM KolvarZmeny d WHERE d.id_posty=t.id_posty AND d.akcia=%1)")
                            .arg(akcia::Zmazanie));
        if (!m_stopped)
            readOrphans(QStringLiteral("KolvarPrilohy"), FindingKind::OrphanAttachment);
        // The verifier is finished only after it has been fed every journal row. Its own queries
        // pulse through stillWanted, and false from it stops the run.
        if (!m_stopped && m_seals->active() && !m_seals->finish(m_result.findings, stillWanted()))
            m_stopped = true;
        // Unlisted files are looked for only in an audit of every office, because a file belongs
        // to no office.
        if (!m_stopped && !m_options.office)
            readUnlistedFiles();
        return finish(m_stopped);
    }

private:
    Result finish(bool cancelled)
    {
        m_result.cancelled = cancelled;
        // The stable sort keeps findings with the same office, year and identity in the order they
        // were found. Unlisted files have office 0 and an empty identity, so they come first,
        // ordered by year.
        std::stable_sort(m_result.findings.begin(), m_result.findings.end(), [](const Finding &a, const Finding &b) {
            return std::tie(a.office, a.year, a.idPosty) < std::tie(b.office, b.year, b.idPosty);
        });
        return std::move(m_result);
    }

    void add(FindingKind kind, const QString &id, int office, int year, const QString &detail = QString())
    {
        m_result.findings.push_back(Finding{kind, id, office, year, detail});
    }

    QString officeFilter(const QString &column) const
    {
        // officeFilter and officeParams go together. The filter adds a placeholder only when an
        // office is set, and only then does officeParams supply its one value.
        return m_options.office ? QStringLiteral(" WHERE %1=?").arg(column) : QString();
    }
    std::vector<QVariant> officeParams() const
    {
        return m_options.office ? std::vector<QVariant>{QVariant(qlonglong(*m_options.office))} : std::vector<QVariant>{};
    }

    void readOffices()
    {
        RowStream s([this](const db::PackedRow &row) {
            const int office = int(db::cellValue(row, 0, db::FieldKind::Integer).toLongLong());
            const QString sign = text(row, 1);
            // A sign shared by two offices maps back to the office read last in m_officeOfSign.
            m_signOf.insert(office, sign);
            m_officeOfSign.insert(sign, office);
            return true;
        });
        m_c.select(QStringLiteral("SELECT c_podatelne, znak FROM RPodatelne"), {}, s);
    }

    void readDossiers()
    {
        RowStream s([this](const db::PackedRow &row) {
            m_dossiers.insert(text(row, 0));
            return true;
        });
        // Every dossier id is held in a set, so a record's dossier is checked without a query per
        // record.
        m_c.select(QStringLiteral("SELECT id_spisu FROM RSpisy"), {}, s);
    }

    int countRecords()
    {
        int total = 0;
        RowStream s([&](const db::PackedRow &row) {
            // COUNT(*) gives one row. If none arrives, total stays 0.
            total = int(db::cellValue(row, 0, db::FieldKind::Integer).toLongLong());
            return true;
        });
        m_c.select(QStringLiteral("SELECT COUNT(*) FROM Kolvar") + officeFilter(QStringLiteral("c_podatelne")),
                   officeParams(), s);
        return total;
    }

    bool tick(int done, int total)
    {
        // When the progress callback returns false, m_stopped is set. The false returned to the
        // row stream then ends the journal's statement.
        if (m_progress && done % progressStep == 0 && !m_progress(done, total))
            m_stopped = true;
        return !m_stopped;
    }

    bool readJournal(int total)
    {
        // The stream is held by a pointer so that its own callback can ask it for column positions
        // and column info. The pointer is set before select runs any row.
        std::unique_ptr<RowStream> stream;
        int office = -1, cPosty = -1, id = -1, sender = -1, addressee = -1, dossier = -1, changed = -1, posted = -1,
            code = -1;
        const QDateTime dayAgo = m_options.now.addDays(-1);
        stream = std::make_unique<RowStream>([&](const db::PackedRow &row) {
            // Column positions are looked up once, on the first row. A column the table lacks
            // gives -1, which text() and checkRecord handle.
            if (office < 0) {
                office = stream->column("c_podatelne");
                cPosty = stream->column("c_posty");
                id = stream->column("id_posty");
                sender = stream->column("odosielatel");
                addressee = stream->column("adresat");
                dossier = stream->column("id_spisu");
                changed = stream->column("d_zmeny");
                posted = stream->column("d_posty");
                code = stream->column("kontrolny_kod");
            }
            checkRecord(row, *stream, office, cPosty, id, sender, addressee, dossier, changed, posted, code, dayAgo);
            // The seal verifier gets the same row here, so the journal is read only once for both
            // checks.
            if (m_seals->active())
                m_seals->journalRow(stream->columnInfo(), row);
            return tick(++m_result.recordsChecked, total);
        });
        m_c.select(QStringLiteral("SELECT * FROM Kolvar") + officeFilter(QStringLiteral("c_podatelne")), officeParams(),
                   *stream);
        // A last call reports the exact count, since tick only reports multiples of progressStep.
        // With 4513 records, progress is told at 2000, 4000 and then 4513.
        if (m_progress && !m_stopped)
            m_stopped = !m_progress(m_result.recordsChecked, total);
        return !m_stopped;
    }

    void checkRecord(const db::PackedRow &row, const RowStream &s, int office, int cPosty, int id, int sender,
                     int addressee, int dossier, int changed, int posted, int code, const QDateTime &dayAgo)
    {
        const auto &kinds = s.kinds();
        const int officeNo = int(db::cellValue(row, office, db::FieldKind::Integer).toLongLong());
        const qlonglong number = db::cellValue(row, cPosty, db::FieldKind::Integer).toLongLong();
        const QString identity = text(row, id);
        const int year = yearOf(number);

        // Only positive numbers take part in gap finding. 240017 at office 3 sets bit 17 of the
        // bitset keyed {3, 24}.
        if (number > 0) {
            auto &seen = m_numbers[{officeNo, int(number / 10000)}];
            if (!seen)
                seen = std::make_unique<std::bitset<10000>>();
            seen->set(std::size_t(number % 10000));
        }

        // Control codes are checked only when the options ask for it, the column exists and the
        // record has a stored code.
        if (m_options.checkControlCodes && code >= 0) {
            const QString stored = text(row, code);
            if (!stored.isEmpty()) {
                // The sealer is built once from the kinds of the columns ahead of the control-code
                // column. These stay the same for every row of the one statement.
                if (!m_sealer)
                    m_sealer = std::make_unique<controlcode::RowSealer>(
                        std::vector<db::FieldKind>(kinds.begin(), kinds.begin() + code));
                if (m_sealer->codeOf(row) != stored)
                    add(FindingKind::ControlCode, identity, officeNo, year);
            }
        }

        // A reservation is a record whose sender and addressee are both "-".
        const bool reservation = text(row, sender) == QLatin1String("-") && text(row, addressee) == QLatin1String("-");
        if (reservation) {
            // The reservation's time is d_zmeny, else d_posty. With neither readable, the
            // reservation is not reported.
            QDateTime at = changed >= 0 ? db::cellValue(row, changed, kinds[std::size_t(changed)]).toDateTime() : QDateTime();
            if (!at.isValid() && posted >= 0)
                at = db::cellValue(row, posted, kinds[std::size_t(posted)]).toDateTime();
            // Example: with now at 10.03. 12:00, dayAgo is 09.03. 12:00. A reservation last
            // changed at 09.03. 11:59 is reported, and one changed at 09.03. 12:01 is not.
            if (at.isValid() && at < dayAgo)
                add(FindingKind::StaleReservation, identity, officeNo, year, at.toString(QStringLiteral("dd.MM.yyyy hh:mm")));
        }

        const QString inDossier = text(row, dossier);
        // An empty id_spisu means the record is in no dossier, so it needs no check.
        if (!inDossier.isEmpty() && !m_dossiers.contains(inDossier))
            add(FindingKind::MissingDossier, identity, officeNo, year, inDossier);
    }

    void reportGaps()
    {
        // std::map orders the keys by office and then two-digit year.
        for (const auto &[key, seen] : m_numbers) {
            const auto [officeNo, yy] = key;
            int first = -1, last = -1;
            // The scan starts at 1, so bit 0 (a number such as 240000) never opens a range.
            for (int n = 1; n < 10000; ++n) {
                if (seen->test(std::size_t(n))) {
                    if (first < 0)
                        first = n;
                    last = n;
                }
            }
            // Only numbers strictly between the first and last are reported. With bits 1, 2 and 5
            // set, numbers 3 and 4 are reported. If no bit from 1 to 9999 is set, first stays -1
            // and nothing is reported.
            for (int n = first + 1; first > 0 && n < last; ++n) {
                if (seen->test(std::size_t(n)))
                    continue;
                const int c = yy * 10000 + n;
                // The number is padded to six digits: yy 5 and n 3 give c = 50003 and the identity
                // "<sign>-050003-". An office without a sign shows "?".
                const QString id = QStringLiteral("%1-%2-").arg(m_signOf.value(officeNo, QStringLiteral("?"))).arg(c, 6, 10, QLatin1Char('0'));
                // A missing number whose identity has a deletion entry is no gap.
                if (!removedRecords().contains(id))
                    add(FindingKind::NumberGap, id, officeNo, 2000 + yy, QString::number(c));
            }
        }
    }

    // The records the program took out of the journal (deleted, purged, given up) keep a deletion
    // entry: their numbers are no gaps. Read only when there is a gap to explain.
    const QSet<QString> &removedRecords()
    {
        // The deletion entries are read at most once per run, on the first gap found.
        if (!m_removed)
            m_removed = audit::removedRecords(m_c);
        return *m_removed;
    }

    // The searches after the journal's pass give back few rows and may take seconds on a large
    // journal: the progress is told meanwhile, so a window stays alive and can stop them.
    RowStream::PulseFn stillWanted()
    {
        if (!m_progress)
            return {};
        // Row streams call this pulse during slow queries. It repeats the journal's final count,
        // so the progress stands still but can still stop the query.
        return [this] {
            if (!m_stopped && !m_progress(m_result.recordsChecked, m_total))
                m_stopped = true;
            return !m_stopped;
        };
    }

    void readMissingCreation()
    {
        // Reservations ("-" sender and addressee) are left out. A creation entry is a change-log
        // row of the same id_posty with akcia 0.
        QString sql = QStringLiteral(
            "SELECT k.id_posty, k.c_podatelne, k.c_posty FROM Kolvar k"
            " WHERE NOT (k.odosielatel='-' AND k.adresat='-')"
            " AND NOT EXISTS (SELECT 1 FROM KolvarZmeny z WHERE z.id_posty=k.id_posty AND z.akcia=0)");
        if (m_options.office)
            sql += QStringLiteral(" AND k.c_podatelne=?");
        RowStream s(
            [this](const db::PackedRow &row) {
                add(FindingKind::MissingCreation, text(row, 0), int(db::cellValue(row, 1, db::FieldKind::Integer).toLongLong()),
                    yearOf(db::cellValue(row, 2, db::FieldKind::Integer).toLongLong()));
                return true;
            },
            stillWanted());
        m_c.select(sql, officeParams(), s);
    }

    // condition: which of the table's rows count (an empty text for all).
    void readOrphans(const QString &table, FindingKind kind, const QString &condition = QString())
    {
        // The condition is pasted after the NOT EXISTS. The count of each identity's rows becomes
        // the finding's detail.
        const QString sql = QStringLiteral(
                                "SELECT t.id_posty, COUNT(*) FROM %1 t WHERE NOT EXISTS"
                                " (SELECT 1 FROM Kolvar k WHERE k.id_posty=t.id_posty)%2 GROUP BY t.id_posty")
                                .arg(table, condition);
        RowStream s([&](const db::PackedRow &row) {
            const QString id = text(row, 0);
            const IdentityParts parts = partsOf(id);
            // The office comes from the identity's sign. An unknown sign gives office 0, which is
            // reported only when no office is chosen.
            const int officeNo = m_officeOfSign.value(parts.sign, 0);
            if (!m_options.office || *m_options.office == officeNo)
                add(kind, id, officeNo, parts.year, QString::number(db::cellValue(row, 1, db::FieldKind::Integer).toLongLong()));
            return true;
        }, stillWanted());
        // No office parameter is bound, because the office is filtered in the callback from the
        // identity's sign.
        m_c.select(sql, {}, s);
    }

    void readUnlistedFiles()
    {
        const RowStream::PulseFn pulse = stillWanted();
        // The pulse lets a long folder scan be stopped through the progress callback.
        for (const UnlistedFile &file : unlistedFiles(m_c, m_options.attachmentsFolder, pulse)) {
            // A year folder tells the year the file was added in.
            const QString folder = file.path.section(QLatin1Char('/'), 0, 0);
            // Example: "2024/scan.pdf" gives 2024. "scan.pdf" has no '/', and "misc/x.pdf" has a
            // five-character folder, so both give 0. A four-character folder that is not a number
            // also gives 0.
            const int year = file.path.contains(QLatin1Char('/')) && folder.size() == 4 ? folder.toInt() : 0;
            add(FindingKind::UnlistedFile, QString(), 0, year, QDir(m_options.attachmentsFolder).filePath(file.path));
            // The size goes onto the finding that add just pushed.
            m_result.findings.back().bytes = file.size;
        }
    }

    db::Connection &m_c;
    const Options &m_options;
    const Progress &m_progress;
    Result m_result;
    int m_total = 0;
    bool m_stopped = false;
    QHash<int, QString> m_signOf;
    QHash<QString, int> m_officeOfSign;
    QSet<QString> m_dossiers;
    // There is one bitset per office and two-digit year, made on that pair's first number. Bit n
    // marks running number n.
    std::map<std::pair<int, int>, std::unique_ptr<std::bitset<10000>>> m_numbers;
    std::unique_ptr<controlcode::RowSealer> m_sealer;
    // Unset until removedRecords() first needs it.
    std::optional<QSet<QString>> m_removed;
    std::unique_ptr<seals::Verifier> m_seals;
};

}  // namespace

QString kindName(FindingKind kind)
{
    switch (kind) {
    case FindingKind::ControlCode: return QStringLiteral("Kontrolný kód nesúhlasí");
    case FindingKind::NumberGap: return QStringLiteral("Chýba číslo v číselnom rade");
    case FindingKind::MissingCreation: return QStringLiteral("Chýba záznam o vytvorení");
    case FindingKind::OrphanLog: return QStringLiteral("História bez záznamu");
    case FindingKind::OrphanAttachment: return QStringLiteral("Príloha bez záznamu");
    case FindingKind::MissingDossier: return QStringLiteral("Neexistujúci spis");
    case FindingKind::StaleReservation: return QStringLiteral("Nedokončená rezervácia čísla");
    case FindingKind::LogAltered: return QStringLiteral("Zmenená zapečatená história");
    case FindingKind::LogDeleted: return QStringLiteral("Zmazaná zapečatená história");
    case FindingKind::LogInserted: return QStringLiteral("História vložená spätne");
    case FindingKind::RecordGone: return QStringLiteral("Zapečatený záznam chýba");
    case FindingKind::RecordAltered: return QStringLiteral("Záznam zmenený po zapečatení");
    case FindingKind::RecordInserted: return QStringLiteral("Záznam vložený spätne");
    case FindingKind::SealAltered: return QStringLiteral("Pečať zmenená");
    case FindingKind::SealRemoved: return QStringLiteral("Pečať chýba");
    case FindingKind::UnlistedFile: return QStringLiteral("Súbor bez prílohy");
    }
    // Reached only for a value outside the listed kinds.
    return QString();
}

QString Finding::text() const
{
    // Picks the Slovak word form for the row count held in detail, such as 1 riadok, 3 riadky, 5
    // riadkov.
    const auto rows = [](const QString &count) { return util::numberForm(count.toLongLong(), "riadok", "riadky", "riadkov"); };
    switch (kind) {
    case FindingKind::ControlCode:
        return QStringLiteral("Záznam %1: kontrolný kód nesúhlasí, záznam mohol byť zmenený mimo programu.").arg(idPosty);
    case FindingKind::NumberGap:
        return QStringLiteral("Podateľňa %1, rok %2: chýba záznam číslo %3 (%4).").arg(office).arg(year).arg(detail, idPosty);
    case FindingKind::MissingCreation:
        return QStringLiteral("Záznam %1 nemá v histórii záznam o vytvorení.").arg(idPosty);
    case FindingKind::OrphanLog:
        return QStringLiteral("História obsahuje %1 %2 záznamu %3, ktorý neexistuje.").arg(detail, rows(detail), idPosty);
    case FindingKind::OrphanAttachment:
        return QStringLiteral("Prílohy obsahujú %1 %2 záznamu %3, ktorý neexistuje.").arg(detail, rows(detail), idPosty);
    case FindingKind::MissingDossier:
        return QStringLiteral("Záznam %1 je zaradený do spisu %2, ktorý neexistuje.").arg(idPosty, detail);
    case FindingKind::StaleReservation:
        return QStringLiteral("Záznam %1 je len rezervované číslo z %2, nebol dokončený.").arg(idPosty, detail);
    // The seals' findings say it all in their detail: office, day and what differs.
    case FindingKind::LogAltered:
    case FindingKind::LogDeleted:
    case FindingKind::LogInserted:
    case FindingKind::RecordGone:
    case FindingKind::RecordAltered:
    case FindingKind::RecordInserted:
    case FindingKind::SealAltered:
    case FindingKind::SealRemoved:
        return detail;
    case FindingKind::UnlistedFile:
        // The size is grouped the Slovak way, and the word for bytes takes the form that fits the
        // count.
        return QStringLiteral("Súbor %1 (%2 %3) v priečinku príloh neuvádza žiadna príloha.")
            .arg(QDir::toNativeSeparators(detail), QLocale(QLocale::Slovak, QLocale::Slovakia).toString(bytes),
                 util::numberForm(bytes, "bajt", "bajty", "bajtov"));
    }
    return QString();
}

Result run(db::Connection &connection, const Options &options, const Progress &progress)
{
    // A fresh Auditor per call, so no state is carried between runs.
    return Auditor(connection, options, progress).run();
}

QSet<QString> removedRecords(db::Connection &connection)
{
    QSet<QString> removed;
    RowStream s([&removed](const db::PackedRow &row) {
        removed.insert(text(row, 0));
        return true;
    });
    // Read in one statement as a set, so each identity is listed once however many deletion
    // entries it has.
    connection.select(QStringLiteral("SELECT DISTINCT id_posty FROM KolvarZmeny WHERE akcia=%1").arg(akcia::Zmazanie), {}, s);
    return removed;
}

}  // namespace audit
