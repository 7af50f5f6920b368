#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

class TDMR;
namespace db {
class Query;
}

// What the journal filter panel holds when it is applied.
struct JournalFilterFields {
    QString dateFrom;       // texts of the masked date edits: one with a blank was not typed in full
    QString dateTo;
    QString id;             // "ID záznamu": the beginning of id_posty, or a whole id_spisu or c_posty
    QString sender;         // anywhere in odosielatel
    QString addressee;      // beginning of adresat
    QString subject;        // anywhere in vec
    QString invoiceNumber;  // whole vs or c_vystav
    QString amount;         // hodnota, a number in SQL syntax
    QString mark;           // beginning of znacka
    QString type3;          // whole typ_posty3
};

// What the dossier filter panel holds when it is applied.
struct DossierFilterFields {
    QString dateFrom;  // masked date edits, as in the journal filter
    QString dateTo;
    QString id;        // beginning of id_spisu
    QString unit;      // beginning of utvar
    QString text;      // anywhere in popis
    bool openOnly = true;
};

// The statements the journal window gives its queries. Every typed text is matched literally:
// it becomes a quoted literal or a LIKE pattern of the configured engine, never SQL of its own.
namespace journalsql {

// The journal filter panel's statement for an office: the conditions of the filled fields, or
// the last seven days (today included) when none is filled. Raises EConvertError when a filled
// field cannot be used (a date that is no date, an amount that is no number): the window then
// shows emptyList().
QStringList filter(const TDMR &dm, const JournalFilterFields &fields, qint16 office, const QDate &today);
// The empty list a filter that could not be applied shows.
QStringList emptyList();

// The records assigned to the user or to the department, unresolved, dated after the day 31
// days before today.
QStringList unresolved(const TDMR &dm, qint16 office, const QString &user, const QString &department,
                       const QDate &today);

// What a change of office shows: the open dossiers the user made in the office, and the
// office's records of the day.
QStringList ownOpenDossiers(const TDMR &dm, qint16 office, const QString &user);
QStringList recordsOfDay(const TDMR &dm, qint16 office, const QDate &day);

// The records of one dossier, of any office.
QStringList dossierRecords(const TDMR &dm, const QString &idSpisu);
// One record by its identity, of any office.
QStringList recordById(const TDMR &dm, const QString &idPosty);

// The dossier filter panel's statement: every creator's dossiers of the office, open ones only
// unless asked for all. Raises EConvertError like filter().
QStringList dossierFilter(const TDMR &dm, const DossierFilterFields &fields, qint16 office);

// Quick filters: a condition added to, or taken away from, whatever the journal shows.
QString unresolvedInternalFragment();   // "Nevybavené"
QString unfiledFragment();              // "Nezaradené"
QString recommendedFragment();          // "Doporučené"
QString relatedFragment(const TDMR &dm, const QString &idRodica);  // "Súvisiace"
// Every occurrence of fragment removed (in any letter case) when the text holds it exactly,
// otherwise fragment appended.
QString toggleFragment(const QString &sql, const QString &fragment);

// The period a list shows, for the printed heading (reports::periodText): the journal filter's
// dates typed in full, or from the day seven days back when no field is filled at all; the
// dossier filter's dates; the unresolved list's 31 days. Empty when the statement limits no dates.
QString filterPeriod(const JournalFilterFields &fields, const QDate &today);
QString dossierFilterPeriod(const DossierFilterFields &fields);
QString unresolvedPeriod(const QDate &today);
QString dayPeriod(const QDate &day);

// Closes the query, gives it the statement (lines joined by CR LF) and opens it again.
void reopen(db::Query &query, const QString &sql);
void reopen(db::Query &query, const QStringList &lines);

// A number as SQL writes it: digits with an optional sign, decimal point and exponent.
bool isSqlNumber(const QString &text);

}  // namespace journalsql
