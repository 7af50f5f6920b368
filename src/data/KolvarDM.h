#pragma once

#include "db/AtomicWrite.h"
#include "db/Connection.h"
#include "db/DataSource.h"
#include "db/NamedLock.h"
#include "db/Query.h"
#include "platform/FormatSettings.h"

#include <QDate>
#include <QString>
#include <functional>
#include <optional>

// Where the data module comes from: the program folder holding the INI file and the default
// database, the log-on name and the locale formats. Unset values are asked of the system;
// tests set them all.
struct TDMRSetup {
    QString programFolder;                              // empty: the executable's folder
    QString iniFileName;                                // empty: the executable's name + ".ini"
    std::optional<QString> logonName;                   // unset: the operating system's
    std::optional<QString> commonAppDataFolder;         // unset: the system's; empty: not available
    std::optional<platform::FormatSettings> formats;    // unset: the user's locale
    bool readOnly = false;                              // only reads (the journal audit)
};

// The current user.
struct TUzivatel {
    QString Meno;                     // log-on name, written into every kto_zapis
    std::optional<qint16> Podatelna;  // office of the last department lookup
    QString Utvar;                    // the user's department in that office
};

// Rights of the current user in the current office.
struct TOpravnenie {
    bool read = false;
    bool write = false;
    bool operator==(const TOpravnenie &) const = default;
};

// What became of writing the journal's current record (TDMR::PostZaznam and the other writes).
struct TPostOutcome {
    // The record, its change-log and its attachment rows are in the database. When false,
    // none of them is, the record stays pending in QKolvar and the refusal has been shown.
    bool written = true;
    // Refused because another workstation took the record's number: RenumberNewRecord gives
    // it the next free one and posts it again.
    bool duplicate = false;
    // Refused: the database's message.
    QString reason;
};

// How this workstation's new records got their numbers since it started.
struct TNumberingStats {
    int reserved = 0;     // numbers reserved: new records stored at once
    int renumbered = 0;   // numbers another workstation stored first, replaced by the next free one
    int withoutLock = 0;  // reservations on a server that went on without the office's lock
    int givenUp = 0;      // reservations given up (the refusal was shown or raised)
};

// What the purge of old records would delete (TDMR::purgeCounts).
struct TPurgeCounts {
    int total = 0;
    int withinRetention = 0;  // their mark's retention has not run out
    int archival = 0;         // their mark carries "A": the archive receives them
    int retained = 0;         // one or the other: kept unless the administrator says otherwise
};

// The data module: the one connection and transaction, every query and data source,
// the configuration, and the rules every record and dossier obeys.
class TDMR {
public:
    explicit TDMR(const TDMRSetup &setup = TDMRSetup());
    ~TDMR();
    TDMR(const TDMR &) = delete;
    TDMR &operator=(const TDMR &) = delete;

    // Components.
    db::Connection DBR;
    db::Transaction &SQLTransaction;
    db::Query Query;
    db::Query QKolvar;
    db::Query QKolvarPrilohy;
    db::Query QKolvarZmeny;
    db::Query QRSpisy;
    db::Query QRPodatelne;
    db::Query QRUtvary;
    db::Query QRZnacky;
    db::Query QRUzivatelia;
    db::Query QRAkcie;
    db::DataSource DSKolvar;
    db::DataSource DSKolvarPrilohy;
    db::DataSource DSKolvarZmeny;
    db::DataSource DSRSpisy;
    db::DataSource DSRPodatelne;
    db::DataSource DSRUtvary;
    db::DataSource DSRZnacky;
    db::DataSource DSRUzivatelia;
    db::DataSource DSRAkcie;

    // Configuration (read once at creation).
    QString Driver;
    int ZaznamyZmena = 0;
    bool UseKontrolnyKod = false;
    QString ZnackaFaktur;
    QString PrilohyAdresar;
    int PrilohyZmena = 0;
    QString Typ3;
    QString ProgramFolder;  // with a trailing separator
    // The connection could not be opened at creation (the error was shown).
    bool ConnectionFailed = false;

    // User and office state.
    TUzivatel Uzivatel;
    qint16 Podatelna = 0;
    QString Utvary;

    void DataModuleCreate();
    void DataModuleDestroy();

    // Commits the transaction and continues it at once.
    void Unlock();

    // SQL dialect and lookups.
    int QueryInt(const QString &sql);
    QString SQLDate(const QDate &date) const;
    QString SQLDate(const QDateTime &dateTime) const { return SQLDate(dateTime.date()); }
    // Raises EConvertError for a text that is not a date in the locale's short format.
    QString SQLDateText(const QString &text) const;
    QString LimitSQL(const QString &sql, int count) const;
    // The SQL forms of the configured driver: literals, LIKE patterns, row limits, savepoints,
    // duplicate keys. Chosen from Driver when the module is created.
    const db::SqlDialect &Dialect() const { return DBR.Dialect; }
    QString ZnakPodatelne(qint16 cPodatelne);
    QString DomacaMena() const;
    bool IsFaktura(const QString &znacka) const;
    // Filters QRZnacky (opened when closed) to the registry marks of a record type: its own and
    // those of no type. Returns them in the query's order, or nothing when the query already
    // showed exactly these, so a list filled from it need not be filled again.
    // listTexts, when given, receives the list's text of each mark (ZnackaText).
    std::optional<QStringList> FilterZnacky(const QString &typ, QStringList *listTexts = nullptr);
    // How a mark shows in a list: "A1-05 Sťažnosti (5 rokov)"; without a retention, code and
    // description alone.
    static QString ZnackaText(const QString &znacka, const QString &popis, const QVariant &lehota);

    // Users, offices and rights.
    void SetPodatelna(qint16 cPodatelne);
    TOpravnenie Opravnenie();
    QString UtvarUzivatela();
    // The statement listing the offices offered to the current user.
    QStringList offeredOfficesSQL() const;

    // Registry records.
    // The columns of the journal and of the dossiers that identify a row or that the rules set
    // (office, numbers, record date, kind, chain, creator, state, control code, and the columns
    // the strict policy only lets grow): a list never lets them be typed into.
    static const QStringList &ProtectedRecordColumns();
    static const QStringList &ProtectedDossierColumns();
    // Raises a Slovak EDatabaseError when a column of the current record may not be changed in a
    // list, by the same rules as the detail dialog: not a protected column, the control code
    // matches, and the edit policy still lets the registration data change (an empty addressee or
    // subject may always be completed, the attachment count while attachments may change).
    void checkInPlaceEdit(const QString &column);
    int NextCPosty(qint16 cPodatelne);
    bool CanEditZaznam();
    bool IsCurrentZaznam();
    // Deletes the current record by the policy (marks it deleted under the strict one); what
    // became of the write (a refusal has been shown). A record removed from the table leaves a
    // deletion entry in the change log, written with it.
    TPostOutcome DeleteZaznam();
    // Deletes the reservation of a new record the clerk gave up (the current row). When a later
    // number of its office and year is already taken, a deletion entry keeps its number
    // accounted for; otherwise the number is simply free again. What became of the write (a
    // refusal has been shown).
    TPostOutcome cancelReservation();
    // Gives up every change of the journal that is not in the database: the row being edited or
    // appended, rows the database refused, and the change-log and attachment rows waiting with
    // them. The journal shows again what is stored.
    void discardRecordChanges();
    // Runs a change of the journal that writes at once and tells whether it was written. When it
    // fails, refused (false) or raising (raised on), nothing of it stays waiting to be written
    // with the next change.
    bool changeOrDiscard(const std::function<bool()> &change);
    // Posts QKolvar's current row (as QKolvar.Post() does, with every rule; a rule that
    // refuses raises as there) and tells whether it reached the database. A refusal of the
    // database has been shown (QKolvarUpdateError).
    TPostOutcome PostZaznam();
    bool ApplyIfActive(db::Query &dataSet);
    // A new record refused because another workstation took its number in the meantime: gives it
    // the next free number (its waiting attachment rows follow) and posts it again; what became
    // of that post (nothing to do: written).
    TPostOutcome RenumberNewRecord();
    // Stores the new row QKolvar holds in insert state at once, so its number is taken. A number
    // another workstation took in the meantime is no error for the user: the row gets the next
    // free one, up to MaxRenumberings times. A row the database refuses for good (the refusal
    // shown) or a rule refuses (raised) is given up: nothing of it stays in the journal.
    //
    // On a server with named locks (MySQL/MariaDB) the number is read and its row stored under a
    // lock per filing office the server holds, so workstations take numbers one after another
    // instead of finding at the insert that another was first. A lock not had within
    // numberLockSeconds (a workstation stuck while holding it, say) leaves the old rule alone.
    TPostOutcome reserveNumber();
    static constexpr int MaxRenumberings = 100;
    bool numberLockEnabled = true;
    double numberLockSeconds = 10;
    TNumberingStats numbering;
    // The server's name of the lock over an office's numbers in a database: made of the
    // database's name and the office's number only, and short enough for any server.
    static QString numberLockName(const QString &database, qint16 office);

    // Change log and control code.
    void LogZmena(qint16 akcia, const QString &poznamka);
    QString KontrolnyKod();
    bool KontrolnyKodOK();

    // Dossiers.
    bool IsUnused(const QString &column, const QString &value, int cPosty);
    // Moves the records of dossier oldId to newId; with control codes on they are sealed anew,
    // since the dossier number is part of what a code seals.
    void RenumberSpis(const QString &oldId, const QString &newId);
    // Posts the dossier row edited in QRSpisy and moves the records of dossier oldId to its
    // number as one write: the dossier and its records change together or not at all. False
    // when the database refused the dossier (shown); the row then waits in QRSpisy unwritten.
    // Any other error is raised after the rollback, the row waiting likewise.
    bool postDossier(const QString &oldId);
    // Deletes the selected dossier of QRSpisy at once. False when the database refused it
    // (shown); the dossier is then back in the list, nothing of the deletion waiting.
    bool deleteDossier();

    // What the purge of the records issued before a day would delete: how many records, how
    // many of them are still within their mark's retention or carry "A", and both together.
    TPurgeCounts purgeCounts(const QDate &before);
    // Deletes the records issued before the day, then the attachment and change-log rows left
    // without a record, as one write: all of it or none. Each deleted record keeps one change-log
    // row of action akcia::Zmazanie. keepRetained spares the records within their
    // retention and those with "A" (purgeCounts).
    void purgeRecords(const QDate &before, bool keepRetained);

    // The clock of the rules ("today", "now"); tests set it.
    std::function<QDateTime()> Now = [] { return QDateTime::currentDateTime(); };
    QDate Today() const { return Now().date(); }

    // Dataset events.
    void QKolvarNewRecord(db::Query &);
    void QKolvarAfterOpen(db::Query &);
    void QKolvarBeforePost(db::Query &);
    void QKolvarBeforeDelete(db::Query &);
    void QKolvarBeforeCancel(db::Query &);
    void QKolvarApplyUpdates(db::Query &);
    void QKolvarUpdateError(db::Query &, const EDatabaseError &error, db::UpdateKind);
    void QKolvarznackaChange(db::Field &field);
    void QKolvard_postyValidate(db::Field &field);
    void QKolvard_vystavValidate(db::Field &field);
    void QKolvarmenaChange(db::Field &field);
    void QKolvarPrilohyBeforeOpen(db::Query &);
    void QKolvarPrilohyAfterOpen(db::Query &);
    void QKolvarPrilohyNewRecord(db::Query &);
    void QKolvarZmenyBeforeOpen(db::Query &);
    void QKolvarZmenyAfterOpen(db::Query &);
    void QRSpisyNewRecord(db::Query &);
    void QRSpisyBeforePost(db::Query &);
    void QRSpisyAfterOpen(db::Query &);
    void QRSpisyApplyUpdates(db::Query &);
    void QRSpisyUpdateError(db::Query &, const EDatabaseError &error, db::UpdateKind);

private:
    QString recordIdentity(qint16 cPodatelne, int cPosty);
    // The time of change a write stamps on a record: now, with 500 for the milliseconds.
    QDateTime changeStamp() const;
    // The records whose column holds the value and whose control code holds (none when control
    // codes are off), and a record's code made anew from its stored content.
    QStringList recordsWithValidCode(const QString &column, const QString &value);
    void renewControlCode(const QString &idPosty);
    void UnlockAfterOpen(db::Query &);
    // Raises a Slovak error naming the program's tables the open database lacks.
    void checkTables();
    // Looks up the current user's row of the current office in QRUzivatelia.
    bool locateUserRow();
    void bindEvents();
    void checkAppendOnly();
    // A stored record keeps its office, number, identity and creator: a post changing one of
    // them would orphan its history and attachments.
    void checkIdentityKept();
    // The current record is stored as a reservation ("-" for both sender and addressee as
    // read from the database): it is being filled in for the first time.
    bool isReservation() const;
    // The journal row being posted was read from the database (not a new one).
    bool isExistingRecord() const;
    void logChanges();
    // Drops the rows of record idPosty that were added to dataSet and never written (change-log
    // rows of a refused post, attachment rows of a record given up); stored rows stay.
    void dropUnwrittenRows(db::Query &dataSet, const QString &idPosty);
    // Writes the record's pending rows with its change-log and attachment rows, as one write.
    db::WriteOutcome writeRecord();
    // Makes a change of QKolvar (a post or a delete) and writes it at once, handing back what
    // became of the write instead of showing it.
    db::WriteOutcome writeRecordChange(const std::function<void()> &change);
    void reportRecordRefusal(const db::WriteOutcome &write);
    TPostOutcome outcomeOf(const db::WriteOutcome &write) const;
    // The new row another workstation's record with the same number keeps out of the database.
    bool isTakenNumber(const db::WriteOutcome &write) const;
    // Gives the new row of QKolvar the next free number; its waiting attachment rows follow.
    void renumberNewRow();
    // Drops the new row of QKolvar that never reached the database.
    void giveUpNewRecord();
    // Waits for the lock over the office's numbers where the engine has such locks; nothing
    // where it has none or the lock is switched off.
    void lockNumbering(std::optional<db::NamedLock> &lock, qint16 office);

    TDMRSetup m_setup;
    // QRSpisy's post leaves the writing to postDossier.
    bool m_dossierWriteHeld = false;
    // QKolvar's post or delete leaves the writing to writeRecordChange.
    bool m_recordWriteHeld = false;
    // The database the connection works in, asked once for the numbering lock's name.
    std::optional<QString> m_databaseName;
};

QString GetSQL(const db::Query &query);
void SetSQL(db::Query &query, const QString &text);
