#include "data/RecordCommands.h"

#include "data/KolvarDM.h"

#include <utility>

namespace {

const QString Placeholder = QStringLiteral("-");
const QString Parties[] = {QStringLiteral("odosielatel"), QStringLiteral("adresat")};
// Logged whenever they change (assignment, resolution): what a copy brings along for them belongs
// to the record's first real save, not to the reservation, which must leave no history.
const QString Logged[] = {QStringLiteral("komu_pridel"), QStringLiteral("d_vybav")};
// The columns a copy leaves to the new record's rules: office, number, identity, date, creator.
constexpr int FirstCopiedColumn = 5;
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
    m_dm.changeOrDiscard([&] {
        q.Append();
        q.FieldByName(QStringLiteral("typ_posty1")).setAsString(kind);
        return true;
    });
}

bool RecordCommands::appendCopy()
{
    if (!hasRecord())
        return false;
    // A value the new row refuses (a rule, a number the rate question cannot read) gives the
    // copy up: half of it must not wait in the list to be stored.
    db::Query &q = m_dm.QKolvar;
    QStringList texts;
    for (int i = FirstCopiedColumn; i < q.FieldCount(); ++i)
        texts << q.Fields(i).AsString();
    q.Last();
    return m_dm.changeOrDiscard([&] {
        q.Append();
        for (int i = FirstCopiedColumn; i < q.FieldCount(); ++i)
            q.Fields(i).setAsString(texts[i - FirstCopiedColumn]);
        return true;
    });
}

bool RecordCommands::appendRelated()
{
    if (!hasRecord())
        return false;
    return m_dm.changeOrDiscard([this] {
        db::Query &q = m_dm.QKolvar;
        db::Field &parent = q.FieldByName(QStringLiteral("id_rodica"));
        if (parent.IsNull()) {
            q.Edit();
            parent.setAsString(q.FieldByName(QStringLiteral("id_posty")).AsString());
            if (!m_dm.PostZaznam().written)
                return false;
        }
        const QString chain = parent.AsString();
        const QString dossier = q.FieldByName(QStringLiteral("id_spisu")).AsString();
        const QString kind = q.FieldByName(QStringLiteral("typ_posty1")).AsString();
        q.Append();
        q.FieldByName(QStringLiteral("id_rodica")).setAsString(chain);
        q.FieldByName(QStringLiteral("id_spisu")).setAsString(dossier);
        q.FieldByName(QStringLiteral("typ_posty1")).setAsString(kind);
        return true;
    });
}

bool RecordCommands::appendReply()
{
    if (!hasRecord())
        return false;
    return m_dm.changeOrDiscard([this] {
        db::Query &q = m_dm.QKolvar;
        const QString dossier = q.FieldByName(QStringLiteral("id_spisu")).AsString();
        const QString kind = q.FieldByName(QStringLiteral("typ_posty1")).AsString();
        const QString sender = q.FieldByName(QStringLiteral("odosielatel")).AsString();
        const QString subject = q.FieldByName(QStringLiteral("vec")).AsString();
        q.Append();
        q.FieldByName(QStringLiteral("id_spisu")).setAsString(dossier);
        q.FieldByName(QStringLiteral("typ_posty1")).setAsString(kind == QLatin1String("D") ? QStringLiteral("O") : QStringLiteral("D"));
        // The answer goes back to whoever wrote, about the same matter.
        q.FieldByName(QStringLiteral("adresat")).setAsString(sender);
        q.FieldByName(QStringLiteral("vec")).setAsString(subject);
        return true;
    });
}

widgets::Notice RecordCommands::fileNewInto(const QString &dossier)
{
    m_dm.QKolvar.FieldByName(QStringLiteral("id_spisu")).setAsString(dossier);
    if (!dossier.isEmpty())
        return {};
    return {QStringLiteral("Nie je zvolený spis!"), QStringLiteral("Nový záznam"), widgets::MsgIcon::Error};
}

bool RecordCommands::reserveNew()
{
    db::Query &q = m_dm.QKolvar;
    QString proposed[std::size(Parties)];
    QVariant brought[std::size(Logged)];
    m_dm.changeOrDiscard([&] {
        for (std::size_t i = 0; i < std::size(Parties); ++i) {
            db::Field &f = q.FieldByName(Parties[i]);
            proposed[i] = f.AsString();
            f.setAsString(Placeholder);
        }
        for (std::size_t i = 0; i < std::size(Logged); ++i) {
            db::Field &f = q.FieldByName(Logged[i]);
            brought[i] = f.Value();
            f.Clear();
        }
        return true;
    });
    // A refusal or an error gives the row up there.
    if (!m_dm.reserveNumber().written)
        return false;
    m_reserved = q.FieldByName(QStringLiteral("id_posty")).AsString();
    try {
        q.Edit();
        for (std::size_t i = 0; i < std::size(Parties); ++i)
            q.FieldByName(Parties[i]).setAsString(proposed[i] == Placeholder ? QString() : proposed[i]);
        for (std::size_t i = 0; i < std::size(Logged); ++i)
            q.FieldByName(Logged[i]).setValue(brought[i]);
    } catch (...) {
        abandonNew();
        throw;
    }
    return true;
}

void RecordCommands::finishNew(bool confirmed)
{
    const QString reserved = std::exchange(m_reserved, QString());
    if (confirmed)
        m_dm.QKolvar.Last();
    else
        giveUpReservation(reserved);
}

void RecordCommands::giveUpReservation(const QString &id)
{
    db::Query &q = m_dm.QKolvar;
    if (!q.Active())
        return;
    q.Cancel();
    if (!id.isEmpty() && q.FieldByName(QStringLiteral("id_posty")).AsString() != id
        && !q.Locate(QStringLiteral("id_posty"), {id}))
        return;
    m_dm.changeOrDiscard([this] { return m_dm.cancelReservation().written; });
}

void RecordCommands::abandonNew()
{
    try {
        const QString reserved = std::exchange(m_reserved, QString());
        if (reserved.isEmpty())
            m_dm.discardRecordChanges();
        else
            giveUpReservation(reserved);
    } catch (...) {
        // The reservation could not be deleted: it stays stored, and the list shows it as such.
        try {
            m_dm.discardRecordChanges();
        } catch (...) {
        }
    }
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
    if (!m_dm.IsCurrentZaznam())
        opened.notice = {QStringLiteral("Staré záznamy nie je možné opravovať !"), QStringLiteral("Upozornenie")};
    m_dm.QKolvar.Edit();
    return opened;
}

widgets::Notice RecordCommands::deleteRefusal() const
{
    const QString caption = QStringLiteral("Upozornenie");
    if (!m_dm.IsCurrentZaznam())
        return {QStringLiteral("Staré záznamy nie je možné zmazať !"), caption, widgets::MsgIcon::Error};
    if (m_dm.QKolvar.FieldByName(QStringLiteral("kto_zapis")).AsString() != m_dm.Uzivatel.Meno)
        return {QStringLiteral("Záznam môže zmazať len ten kto ho vytvoril !"), caption, widgets::MsgIcon::Error};
    return {};
}

QString RecordCommands::deleteQuestion() const
{
    return QStringLiteral("Naozaj zmazať záznam ") + recordId() + QStringLiteral(" ?");
}

CommandOutcome RecordCommands::deleteRecord()
{
    if (!hasRecord())
        return {false, {}};
    if (const widgets::Notice refusal = deleteRefusal(); !refusal.isEmpty())
        return {false, refusal};
    return {m_dm.changeOrDiscard([this] { return m_dm.DeleteZaznam().written; }), {}};
}

bool RecordCommands::togglePublished()
{
    // Editing an empty list would create a record just to publish it.
    if (!hasRecord())
        return false;
    return m_dm.changeOrDiscard([this] {
        db::Query &q = m_dm.QKolvar;
        q.Edit();
        db::Field &state = q.FieldByName(QStringLiteral("stav_posty"));
        state.setAsInteger(state.AsInteger() ^ PublishedBit);
        return m_dm.PostZaznam().written;
    });
}
