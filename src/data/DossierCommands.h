#pragma once

#include "data/RecordCommands.h"

#include <QString>
#include <QVariant>

class TDMR;

// The commands on dossiers, without a window: the selected dossier is QRSpisy's current row, the
// record the journal's (QKolvar). A dossier is edited in the dossier dialog between the steps:
//
//   if (dossiers.appendFromRecord() && dossierForm.EditSpis())
//       dossiers.fileRecordInto(dossiers.selectedDossier());
class DossierCommands {
public:
    explicit DossierCommands(TDMR &dm) : m_dm(dm) {}

    // The dossier list has a current dossier.
    bool hasDossier() const;
    // The selected dossier's number; empty when the list is empty.
    QString selectedDossier() const;

    // "Nový" of the dossier list: a new dossier row made for the journal's current record, which
    // itself is not filed into it. Not done, with the reason, when the journal has no record.
    CommandOutcome appendForRecord();
    // "Založiť nový" of the journal: a new dossier row numbered after the current record's
    // dossier, or the record itself when it has none. False when there is nothing to number it by.
    bool appendFromRecord();
    // Opens the selected dossier for editing; false when the list is empty.
    bool openForEdit();

    // Puts the journal's current record into the dossier, or takes it out of its dossier with a
    // null number, and writes it. False when there is no record or the write was refused (shown).
    bool fileRecordInto(const QVariant &dossier);
    // After the journal was searched for the record id: files what was found into the dossier,
    // or says that no such record exists.
    widgets::Notice fileFoundRecord(const QString &id, const QString &dossier);

    // The question asked before deleting the selected dossier.
    QString deleteQuestion() const;
    // Deletes the selected dossier once the user confirmed; its records keep its number.
    void deleteDossier();

    // The dossier edited in QRSpisy may move to a new number: open, and made in an earlier year
    // (a dossier without a date counts as made on day zero).
    bool canTransfer() const;
    // Moves the edited dossier to the new number, remembering the old one; nothing is written
    // before the dialog's OK. Says so when no record has that number (the move still goes on).
    // Not done for an empty number, which would take every record out of the dossier.
    CommandOutcome transfer(const QString &newNumber);

private:
    // The department of a dossier made from the current record: its addressee for incoming
    // mail, its sender otherwise.
    QString departmentOfRecord() const;
    void appendDossier(int office, const QString &number);

    TDMR &m_dm;
};
