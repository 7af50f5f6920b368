#pragma once

#include "db/AtomicWrite.h"
#include "db/Connection.h"
#include "db/DataSource.h"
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
    int NextCPosty(qint16 cPodatelne);
    bool CanEditZaznam();
    bool IsCurrentZaznam();
    // Deletes the current record by the policy (marks it deleted under the strict one); what
    // became of the write (a refusal has been shown).
    TPostOutcome DeleteZaznam();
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
    TPostOutcome reserveNumber();
    static constexpr int MaxRenumberings = 100;

    // Change log and control code.
    void LogZmena(qint16 akcia, const QString &poznamka);
    QString KontrolnyKod();
    bool KontrolnyKodOK();

    // Dossiers.
    bool IsUnused(const QString &column, const QString &value, int cPosty);
    void RenumberSpis(const QString &oldId, const QString &newId);
    // Posts the dossier row edited in QRSpisy and moves the records of dossier oldId to its
    // number as one write: the dossier and its records change together or not at all. False
    // when the database refused the dossier (shown); the row then waits in QRSpisy unwritten.
    // Any other error is raised after the rollback, the row waiting likewise.
    bool postDossier(const QString &oldId);

    // Deletes the records issued before the day, then the attachment and change-log rows left
    // without a record, as one write: all three or none.
    void purgeRecords(const QDate &before);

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
    void QRSpisyAfterOpen(db::Query &);
    void QRSpisyApplyUpdates(db::Query &);
    void QRSpisyUpdateError(db::Query &, const EDatabaseError &error, db::UpdateKind);

private:
    QString recordIdentity(qint16 cPodatelne, int cPosty);
    void UnlockAfterOpen(db::Query &);
    // Raises a Slovak error naming the program's tables the open database lacks.
    void checkTables();
    // Looks up the current user's row of the current office in QRUzivatelia.
    bool locateUserRow();
    void bindEvents();
    void checkAppendOnly();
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

    TDMRSetup m_setup;
    // QRSpisy's post leaves the writing to postDossier.
    bool m_dossierWriteHeld = false;
    // QKolvar's post or delete leaves the writing to writeRecordChange.
    bool m_recordWriteHeld = false;
};

QString GetSQL(const db::Query &query);
void SetSQL(db::Query &query, const QString &text);
