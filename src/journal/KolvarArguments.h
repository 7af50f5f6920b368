#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The main window's command-line switches, read from the first argument to the last:
//   -a          lists every office with a positive number besides those the user may see, lifts
//               the -r restriction (a later -r turns it on again) and shows the settings menu;
//   -r<digits>  restricts the office list to the offices numbered by single digits 0-9 (several
//               -r add up; other characters are skipped);
//   -d          lets the record date be changed in the detail dialog.
// Options are compared case-sensitively by their first two characters; anything else is ignored.
struct TKolvarArguments {
    bool settingsVisible = false;  // -a seen
    bool editRecordDate = false;   // -d seen
    bool allOffices = false;       // -a seen: the office statement is widened
    bool restricted = false;
    QList<int> offices;            // digits collected by -r, in order, without repeats

    static TKolvarArguments parse(const QStringList &arguments);

    // The office statement widened by -a: "WHERE " becomes "WHERE c_podatelne>0 or ".
    QString applyToOfficeSQL(QString sql) const;
    // The client-side filter of the office list; empty when every row passes.
    QString officeFilter() const;
};
