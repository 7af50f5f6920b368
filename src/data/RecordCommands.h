#pragma once

#include "widgets/DialogService.h"

#include <QString>

class TDMR;

// What a command came to: whether it did what it was asked (or may go on to the dialog), and
// what the user must be told first (nothing when the notice is empty).
struct CommandOutcome {
    bool done = true;
    widgets::Notice notice;
};

// The commands on registry records, without a window: each works on the journal's current
// record (QKolvar) through the data module's rules and hands back what the user must be told.
// A new record is made in steps, so the window runs the detail dialog between them:
//
//   records.appendNew(QStringLiteral("D"));    // or appendCopy, appendRelated, appendReply
//   show(records.fileNewInto(dossier));        // on the dossier page only
//   if (records.reserveNew())
//       records.finishNew(detail.EditRecord());
class RecordCommands {
public:
    explicit RecordCommands(TDMR &dm) : m_dm(dm) {}

    // The journal is open and has a current record.
    bool hasRecord() const;
    // The current record's identity (id_posty); empty without one.
    QString recordId() const;
    // The current record's dossier (id_spisu); empty without one.
    QString recordDossier() const;
    // The current record carries the publishing mark (bit 2 of stav_posty).
    bool isPublished() const;

    // A new record of the kind ("D", "O", "I") appended after the last row; the rules give it
    // its number and defaults.
    void appendNew(const QString &kind);
    // A copy of the current record: every column from the sixth on, through its text; number,
    // identity, date and creator are the new record's own. False when there is none to copy.
    bool appendCopy();
    // A related record: the current record first becomes the head of a chain (written at once),
    // then the new one takes the chain's head, the kind and the dossier. False when there is no
    // record or the head's write was refused (the refusal has been shown).
    bool appendRelated();
    // A reply: the same dossier, the kind turned (incoming gets an outgoing reply, anything else
    // an incoming one). False when there is no record to reply to.
    bool appendReply();

    // Puts the appended record into the dossier selected on the dossier page; says so when no
    // dossier is selected (the record then goes on without one).
    widgets::Notice fileNewInto(const QString &dossier);
    // Stores the appended record at once, so its number is reserved ("-" standing for a sender
    // and addressee not given yet), and opens it for editing again with those emptied. False
    // when it was refused (said) and given up.
    bool reserveNew();
    // The end of a new record: confirmed, the journal moves to its last row; cancelled, the
    // reserved record is deleted again.
    void finishNew(bool confirmed);

    // Opens the current record for editing, when it may be opened: not done when the journal is
    // empty or the control code does not match (with the warning). A record of an earlier day
    // is opened with a notice.
    CommandOutcome openForEdit();
    // The question asked before deleting the current record.
    QString deleteQuestion() const;
    // Deletes the current record by the policy, once the user confirmed. Not done, with the
    // reason, for a record of an earlier day or of another creator.
    CommandOutcome deleteRecord();
    // Switches the publishing mark of the current record and writes it. False when there is no
    // record or the write was refused (shown).
    bool togglePublished();

private:
    TDMR &m_dm;
};
