/*
 * Carries out the registry-record commands on the data module's journal query QKolvar, with no
 * window of their own. The predicates read the current row. The append commands start a new row in
 * append mode, filled from the current one. reserveNew stores that row, and finishNew keeps or
 * deletes it once the window's dialog has run. Writes go through the data module, and each command
 * passes on its written flag, so a refused write ends the command with false.
 */
#include "data/RecordCommands.h"

#include "data/KolvarDM.h"

namespace {

const QString Placeholder = QStringLiteral("-");
// The columns a copy leaves to the new record's rules: office, number, identity, date, creator.
constexpr int FirstCopiedColumn = 5;
// A mask rather than a bit index: isPublished tests it with AND and togglePublished flips it with
// XOR.
constexpr int PublishedBit = 2;

}  // namespace

bool RecordCommands::hasRecord() const
{
    const db::Query &q = m_dm.QKolvar;
    return q.Active() && !q.IsEmpty();
}

QString RecordCommands::recordId() const
{
    return hasRecord() ? m_dm.QKolvar.FieldByName(QStringLiteral("id_posty")).AsString() : QString();
}

QString RecordCommands::recordDossier() const
{
    return hasRecord() ? m_dm.QKolvar.FieldByName(QStringLiteral("id_spisu")).AsString() : QString();
}

bool RecordCommands::isPublished() const
{
    return hasRecord() && (m_dm.QKolvar.FieldByName(QStringLiteral("stav_posty")).AsInteger() & PublishedBit) != 0;
}

void RecordCommands::appendNew(const QString &kind)
{
    db::Query &q = m_dm.QKolvar;
    q.Last();
    q.Append();
    q.FieldByName(QStringLiteral("typ_posty1")).setAsString(kind);
}

bool RecordCommands::appendCopy()
{
    if (!hasRecord())
        return false;
    db::Query &q = m_dm.QKolvar;
    QStringList texts;
    // The texts are read before Append, because after Append the fields belong to the new row;
    // with 12 fields, columns 5 to 11 go into texts[0] to texts[6].
    for (int i = FirstCopiedColumn; i < q.FieldCount(); ++i)
        texts << q.Fields(i).AsString();
    q.Last();
    q.Append();
    // The loop indexes texts by the same offset, so it relies on FieldCount being the same after
    // Append as before.
    for (int i = FirstCopiedColumn; i < q.FieldCount(); ++i)
        q.Fields(i).setAsString(texts[i - FirstCopiedColumn]);
    return true;
}

bool RecordCommands::appendRelated()
{
    if (!hasRecord())
        return false;
    db::Query &q = m_dm.QKolvar;
    db::Field &parent = q.FieldByName(QStringLiteral("id_rodica"));
    // A record with no chain yet becomes its own chain's head: its id_posty is stored in id_rodica
    // and posted before anything is appended.
    if (parent.IsNull()) {
        q.Edit();
        parent.setAsString(q.FieldByName(QStringLiteral("id_posty")).AsString());
        // If that write is refused, nothing is appended and the current row stays as it was.
        if (!m_dm.PostZaznam().written)
            return false;
    }
    // Read after the possible post, so a record already in a chain passes on the existing head,
    // not its own id.
    const QString chain = parent.AsString();
    const QString dossier = q.FieldByName(QStringLiteral("id_spisu")).AsString();
    const QString kind = q.FieldByName(QStringLiteral("typ_posty1")).AsString();
    q.Append();
    q.FieldByName(QStringLiteral("id_rodica")).setAsString(chain);
    q.FieldByName(QStringLiteral("id_spisu")).setAsString(dossier);
    q.FieldByName(QStringLiteral("typ_posty1")).setAsString(kind);
    return true;
}

bool RecordCommands::appendReply()
{
    if (!hasRecord())
        return false;
    db::Query &q = m_dm.QKolvar;
    const QString dossier = q.FieldByName(QStringLiteral("id_spisu")).AsString();
    const QString kind = q.FieldByName(QStringLiteral("typ_posty1")).AsString();
    q.Append();
    q.FieldByName(QStringLiteral("id_spisu")).setAsString(dossier);
    // Only "D" turns into "O"; "O", "I" and any other kind give "D".
    q.FieldByName(QStringLiteral("typ_posty1")).setAsString(kind == QLatin1String("D") ? QStringLiteral("O") : QStringLiteral("D"));
    return true;
}

widgets::Notice RecordCommands::fileNewInto(const QString &dossier)
{
    // The dossier is written even when it is empty, and the notice then tells the user the record
    // has none.
    m_dm.QKolvar.FieldByName(QStringLiteral("id_spisu")).setAsString(dossier);
    if (!dossier.isEmpty())
        return {};
    return {QStringLiteral("Nie je zvolený spis!"), QStringLiteral("Nový záznam"), widgets::MsgIcon::Error};
}

bool RecordCommands::reserveNew()
{
    db::Query &q = m_dm.QKolvar;
    // Empty sender and addressee get the placeholder so the reserving write can go through.
    for (const char *name : {"odosielatel", "adresat"}) {
        db::Field &f = q.FieldByName(QString::fromLatin1(name));
        if (f.IsNull())
            f.setAsString(Placeholder);
    }
    if (!m_dm.reserveNumber().written)
        return false;
    q.Edit();
    // After the write the record is reopened, and only fields still holding the placeholder are
    // emptied again.
    for (const char *name : {"odosielatel", "adresat"}) {
        db::Field &f = q.FieldByName(QString::fromLatin1(name));
        if (f.AsString() == Placeholder)
            f.setAsString(QString());
    }
    return true;
}

void RecordCommands::finishNew(bool confirmed)
{
    // On cancel, the row reserved by reserveNew is deleted, so its number is not kept.
    if (confirmed)
        m_dm.QKolvar.Last();
    else
        m_dm.QKolvar.Delete();
}

CommandOutcome RecordCommands::openForEdit()
{
    // An empty list has no record to open; new records come from the new-record commands.
    if (!hasRecord())
        return {false, {}};
    if (!m_dm.KontrolnyKodOK()) {
        return {false,
                {QStringLiteral("Kontrolný kód záznamu nesúhlasí!\rZáznam mohol byť neoprávnene zmenený alebo poškodený!"),
                 QStringLiteral("Výstraha!"), widgets::MsgIcon::Error}};
    }
    CommandOutcome opened;
    // A record that is not current is still opened for editing; the user only gets the notice.
    if (!m_dm.IsCurrentZaznam())
        opened.notice = {QStringLiteral("Staré záznamy nie je možné opravovať !"), QStringLiteral("Upozornenie")};
    m_dm.QKolvar.Edit();
    return opened;
}

QString RecordCommands::deleteQuestion() const
{
    return QStringLiteral("Naozaj zmazať záznam ") + recordId() + QStringLiteral(" ?");
}

CommandOutcome RecordCommands::deleteRecord()
{
    if (!hasRecord())
        return {false, {}};
    const QString caption = QStringLiteral("Upozornenie");
    if (!m_dm.IsCurrentZaznam())
        return {false, {QStringLiteral("Staré záznamy nie je možné zmazať !"), caption, widgets::MsgIcon::Error}};
    // Deletion is allowed only when kto_zapis equals the logged-in user's name.
    if (m_dm.QKolvar.FieldByName(QStringLiteral("kto_zapis")).AsString() != m_dm.Uzivatel.Meno)
        return {false, {QStringLiteral("Záznam môže zmazať len ten kto ho vytvoril !"), caption, widgets::MsgIcon::Error}};
    return {m_dm.DeleteZaznam().written, {}};
}

bool RecordCommands::togglePublished()
{
    // Editing an empty list would create a record just to publish it.
    if (!hasRecord())
        return false;
    db::Query &q = m_dm.QKolvar;
    q.Edit();
    db::Field &state = q.FieldByName(QStringLiteral("stav_posty"));
    // XOR flips only the mask's bit: a state of 3 becomes 1, and 1 becomes 3.
    state.setAsInteger(state.AsInteger() ^ PublishedBit);
    return m_dm.PostZaznam().written;
}
