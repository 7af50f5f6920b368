/*
 * Carries out the dossier commands on the data module's queries: QRSpisy holds dossiers, and
 * QKolvar holds the journal's records. Each command first checks that the query it needs is active
 * and not empty. It then puts that query into Append or Edit and sets fields. fileRecordInto
 * writes through PostZaznam, while appends and edits leave the row in that state for the dialog.
 * New dossier rows take their number and department from the current record.
 */
#include "data/DossierCommands.h"

#include "data/KolvarDM.h"
#include "util/DateUtil.h"

bool DossierCommands::hasDossier() const
{
    const db::Query &d = m_dm.QRSpisy;
    // Beyond an active, non-empty list, the cursor must also not stand past the last row.
    return d.Active() && !d.IsEmpty() && !d.Eof();
}

QString DossierCommands::selectedDossier() const
{
    const db::Query &d = m_dm.QRSpisy;
    return d.Active() && !d.IsEmpty() ? d.FieldByName(QStringLiteral("id_spisu")).AsString() : QString();
}

QString DossierCommands::departmentOfRecord() const
{
    const db::Query &q = m_dm.QKolvar;
    // Type "D" selects the addressee as the department; any other type selects the sender.
    const bool incoming = q.FieldByName(QStringLiteral("typ_posty1")).AsString() == QLatin1String("D");
    return q.FieldByName(incoming ? QStringLiteral("adresat") : QStringLiteral("odosielatel")).AsString();
}

void DossierCommands::appendDossier(int office, const QString &number)
{
    db::Query &d = m_dm.QRSpisy;
    // Append comes first so that the fields set below belong to the new row.
    d.Append();
    d.FieldByName(QStringLiteral("c_podatelne")).setAsInteger(office);
    d.FieldByName(QStringLiteral("id_spisu")).setAsString(number);
    d.FieldByName(QStringLiteral("utvar")).setAsString(departmentOfRecord());
}

CommandOutcome DossierCommands::appendForRecord()
{
    const db::Query &q = m_dm.QKolvar;
    if (!q.Active() || q.IsEmpty() || q.Eof()) {
        return {false,
                {QStringLiteral("Spis je možné založiť len k už existujúcemu registratúrnemu záznamu!\r\n"
                                "(číslo spisu je číslo prvého registratúrneho záznamu v spise)"),
                 util::ProgramName, widgets::MsgIcon::None}};
    }
    // The dossier number is the current record's own id, taken together with its office.
    appendDossier(q.FieldByName(QStringLiteral("c_podatelne")).AsInteger(), q.FieldByName(QStringLiteral("id_posty")).AsString());
    return {};
}

bool DossierCommands::appendFromRecord()
{
    const db::Query &q = m_dm.QKolvar;
    if (!q.Active() || q.IsEmpty())
        return false;
    // A record already in a dossier numbers the new row after that dossier; the record's own id is
    // used only as the fallback.
    QString number = q.FieldByName(QStringLiteral("id_spisu")).AsString();
    if (number.isEmpty())
        number = q.FieldByName(QStringLiteral("id_posty")).AsString();
    if (number.isEmpty())
        return false;
    // The office here is the module's Podatelna, not the record's c_podatelne as in
    // appendForRecord.
    appendDossier(m_dm.Podatelna, number);
    return true;
}

bool DossierCommands::openForEdit()
{
    db::Query &d = m_dm.QRSpisy;
    // An empty list has nothing to open; a dossier is made only from a record.
    if (!d.Active() || d.IsEmpty())
        return false;
    d.Edit();
    return true;
}

bool DossierCommands::fileRecordInto(const QVariant &dossier)
{
    db::Query &q = m_dm.QKolvar;
    // An empty list has no record to file.
    if (!q.Active() || q.IsEmpty())
        return false;
    // Edit comes before setting the field; a null dossier value takes the record out of its
    // dossier.
    q.Edit();
    q.FieldByName(QStringLiteral("id_spisu")).setValue(dossier);
    // A refused write returns false.
    return m_dm.PostZaznam().written;
}

widgets::Notice DossierCommands::fileFoundRecord(const QString &id, const QString &dossier)
{
    const db::Query &q = m_dm.QKolvar;
    if (!q.Active() || q.IsEmpty())
        return {QStringLiteral("Registratúrny záznam %1 neexistuje!").arg(id), util::ProgramName, widgets::MsgIcon::None};
    // The result of fileRecordInto is not passed on; an empty notice is returned either way.
    fileRecordInto(dossier);
    return {};
}

QString DossierCommands::deleteQuestion() const
{
    return QStringLiteral("Naozaj zmazať spis ") + selectedDossier() + QStringLiteral(" ?");
}

void DossierCommands::deleteDossier()
{
    if (hasDossier())
        m_dm.QRSpisy.Delete();
}

bool DossierCommands::canTransfer() const
{
    const db::Query &d = m_dm.QRSpisy;
    const db::Field &made = d.FieldByName(QStringLiteral("d_vystav"));
    const QDate day = made.IsNull() ? util::dayZero() : made.AsDateTime().date();
    return d.FieldByName(QStringLiteral("d_vybav")).IsNull() && util::yearOf(day) < util::yearOf(m_dm.Today());
}

CommandOutcome DossierCommands::transfer(const QString &newNumber)
{
    // An empty number gives "not done" with an empty notice.
    if (newNumber.isEmpty())
        return {false, {}};
    CommandOutcome moved;
    // The notice is only informative; the number still changes below.
    if (m_dm.IsUnused(QStringLiteral("id_posty"), newNumber, 0))
        moved.notice = {QStringLiteral("Registratúrny záznam %1 neexistuje!").arg(newNumber)};
    db::Query &d = m_dm.QRSpisy;
    // Edit is called only from Browse, so a dossier already being edited or appended stays in that
    // state.
    if (d.State() == db::DatasetState::Browse)
        d.Edit();
    db::Field &number = d.FieldByName(QStringLiteral("id_spisu"));
    // The old number must be copied before it is overwritten on the next line.
    d.FieldByName(QStringLiteral("id_spisu_povodne")).setAsString(number.AsString());
    number.setAsString(newNumber);
    return moved;
}
