// Rules of registry records and dossiers, run inside the datasets' events.
#include "data/KolvarDM.h"
#include "data/Retention.h"

#include "data/ChangeLogActions.h"
#include "data/ControlCode.h"
#include "data/JournalSeals.h"
#include "platform/FormatSettings.h"
#include "util/DateUtil.h"
#include "util/Errors.h"
#include "widgets/DialogService.h"

#include <QCryptographicHash>
#include <QScopedValueRollback>

namespace {

const QStringList AppendOnlyFields = {QStringLiteral("vec"),         QStringLiteral("d_pridel"),
                                      QStringLiteral("komu_pridel"), QStringLiteral("d_vybav"),
                                      QStringLiteral("kto_vybav"),   QStringLiteral("sposob_vybav")};

bool isAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// New must begin with old, byte for byte; only ASCII letters match without case.
bool beginsWith(const QByteArray &text, const QByteArray &prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (qsizetype i = 0; i < prefix.size(); ++i) {
        const char a = text[i], b = prefix[i];
        if (a == b)
            continue;
        if (isAsciiLetter(a) && isAsciiLetter(b) && (a | 0x20) == (b | 0x20))
            continue;
        return false;
    }
    return true;
}

// The first of the named columns whose value differs from the one read when the edit began;
// empty when none does.
QString firstChanged(const db::Query &q, std::initializer_list<const char *> names)
{
    for (const char *name : names) {
        const db::Field *f = q.FindField(QString::fromLatin1(name));
        if (f && !db::sameValue(f->OldValue(), f->Value()))
            return f->FieldName();
    }
    return QString();
}

bool isEmptyValue(const QVariant &v)
{
    return !v.isValid() || v.isNull() || (v.metaType().id() == QMetaType::QString && v.toString().isEmpty());
}

}  // namespace

int TDMR::NextCPosty(qint16 cPodatelne)
{
    const int yy = Today().year() % 100;
    const int first = yy * 10000;
    const int r = QueryInt(QStringLiteral("select max(c_posty) from Kolvar where c_podatelne=%1 and c_posty between %2 and %3")
                               .arg(cPodatelne)
                               .arg(first)
                               .arg(first + 9999));
    if (r == 0)
        return first + 1;
    // The four digits of a year's range are used up: the next number would belong to next year.
    if (r >= first + 9999)
        throw EDatabaseError(QStringLiteral("Podateľňa %1 už má v roku %2 zaevidovaných 9999 záznamov, "
                                            "ďalší registratúrny záznam nie je možné vytvoriť!")
                                 .arg(cPodatelne)
                                 .arg(Today().year()));
    return r + 1;
}

QString TDMR::recordIdentity(qint16 cPodatelne, int cPosty)
{
    // Office sign, the number in six digits, hyphens around: A-240017-.
    return ZnakPodatelne(cPodatelne) + QLatin1Char('-') + QStringLiteral("%1").arg(cPosty, 6, 10, QLatin1Char('0'))
           + QLatin1Char('-');
}

void TDMR::QKolvarNewRecord(db::Query &q)
{
    q.FieldByName(QStringLiteral("c_podatelne")).setAsInteger(Podatelna);
    const int cPosty = NextCPosty(Podatelna);
    q.FieldByName(QStringLiteral("c_posty")).setAsInteger(cPosty);
    q.FieldByName(QStringLiteral("id_posty")).setAsString(recordIdentity(Podatelna, cPosty));
    const QDateTime today(Today(), QTime(0, 0));
    q.FieldByName(QStringLiteral("d_posty")).setAsDateTime(today);
    q.FieldByName(QStringLiteral("d_vystav")).setAsDateTime(today);
    q.FieldByName(QStringLiteral("stav_posty")).setAsInteger(0);
    q.FieldByName(QStringLiteral("kto_zapis")).setAsString(Uzivatel.Meno);
    q.FieldByName(QStringLiteral("posledna_akcia")).setAsInteger(0);
}

void TDMR::QKolvarAfterOpen(db::Query &q)
{
    if (db::Field *f = q.FindField(QStringLiteral("znacka")))
        f->OnChange = [this](db::Field &field) { QKolvarznackaChange(field); };
    if (db::Field *f = q.FindField(QStringLiteral("d_posty")))
        f->OnValidate = [this](db::Field &field) { QKolvard_postyValidate(field); };
    if (db::Field *f = q.FindField(QStringLiteral("d_vystav")))
        f->OnValidate = [this](db::Field &field) { QKolvard_vystavValidate(field); };
    for (const char *name : {"hodnota", "mena"}) {
        if (db::Field *f = q.FindField(QString::fromLatin1(name)))
            f->OnChange = [this](db::Field &field) { QKolvarmenaChange(field); };
    }
    Unlock();
}

void TDMR::QKolvarznackaChange(db::Field &field)
{
    db::Query &q = field.DataSet();
    const QString mark = field.AsString();
    if (IsFaktura(mark)) {
        if (q.FieldByName(QStringLiteral("adresat")).AsString().isEmpty())
            q.FieldByName(QStringLiteral("adresat")).setAsString(QStringLiteral("FU"));
        if (q.FieldByName(QStringLiteral("mena")).AsString().isEmpty())
            q.FieldByName(QStringLiteral("mena")).setAsString(DomacaMena());
    } else {
        // A record that is no invoice carries no invoice data.
        q.FieldByName(QStringLiteral("vs")).setAsString(QString());
        q.FieldByName(QStringLiteral("hodnota")).setAsFloat(0);
        q.FieldByName(QStringLiteral("mena")).setAsString(QString());
        q.FieldByName(QStringLiteral("hodn_dom")).setAsFloat(0);
    }
    if (!QRZnacky.Active())
        QRZnacky.Open();
    if (QRZnacky.Locate(QStringLiteral("znacka"), {mark})) {
        const QString subject = QRZnacky.FieldByName(QStringLiteral("vec")).AsString();
        db::Field &vec = q.FieldByName(QStringLiteral("vec"));
        if (vec.AsString().isEmpty() && !subject.isEmpty())
            vec.setAsString(subject);
    }
}

void TDMR::QKolvard_postyValidate(db::Field &field)
{
    if (!field.IsNull() && field.AsDateTime() > QDateTime(Today(), QTime(0, 0)))
        throw EDatabaseError(QStringLiteral("Datum je väčší ako aktuálny datum !"));
}

void TDMR::QKolvard_vystavValidate(db::Field &field)
{
    // An empty date counts as day zero.
    const double posty = field.DataSet().FieldByName(QStringLiteral("d_posty")).AsFloat();
    if (field.AsFloat() > posty)
        throw EDatabaseError(QStringLiteral("Datum vystavenia je väčší ako dátum prijatia pošty !"));
}

void TDMR::QKolvarmenaChange(db::Field &field)
{
    db::Query &q = field.DataSet();
    db::Field &mena = q.FieldByName(QStringLiteral("mena"));
    db::Field &hodnota = q.FieldByName(QStringLiteral("hodnota"));
    if (isEmptyValue(mena.Value()) || hodnota.IsNull())
        return;
    double rate = 1;
    if (mena.AsString() != DomacaMena() && hodnota.AsFloat() != 0) {
        const QString answer = widgets::DialogService::instance().inputBox(QStringLiteral("Zadaj kurz pre prepočet meny"),
                                                                           mena.AsString(), QStringLiteral("1"));
        if (!platform::FormatSettings::current().parseFloat(answer, &rate))
            throw EConvertError(QStringLiteral("\"%1\" nie je platné číslo").arg(answer));
    }
    if (rate != 0)
        q.FieldByName(QStringLiteral("hodn_dom")).setAsFloat(hodnota.AsFloat() / rate);
}

QDateTime TDMR::changeStamp() const
{
    const QDateTime now = Now();
    const QTime t = now.time();
    return QDateTime(now.date(), QTime(t.hour(), t.minute(), t.second(), 500));
}

const QStringList &TDMR::ProtectedRecordColumns()
{
    static const QStringList columns = [] {
        QStringList c{QStringLiteral("c_podatelne"), QStringLiteral("c_posty"),       QStringLiteral("id_posty"),
                      QStringLiteral("d_posty"),     QStringLiteral("kto_zapis"),     QStringLiteral("typ_posty1"),
                      QStringLiteral("id_spisu"),    QStringLiteral("id_rodica"),     QStringLiteral("stav_posty"),
                      QStringLiteral("posledna_akcia"), QStringLiteral("d_zmeny"),   QStringLiteral("kontrolny_kod")};
        return c + AppendOnlyFields;
    }();
    return columns;
}

const QStringList &TDMR::ProtectedDossierColumns()
{
    static const QStringList columns{QStringLiteral("c_podatelne"), QStringLiteral("id_spisu"),
                                     QStringLiteral("id_spisu_povodne"), QStringLiteral("d_vystav"),
                                     QStringLiteral("kto_zapis"), QStringLiteral("stav_spisu")};
    return columns;
}

void TDMR::checkInPlaceEdit(const QString &column)
{
    if (ProtectedRecordColumns().contains(column, Qt::CaseInsensitive))
        throw EDatabaseError(QStringLiteral("Pole „%1“ nastavuje program, v zozname ho nie je možné meniť.").arg(column));
    if (!QKolvar.Active() || QKolvar.IsEmpty())
        return;
    // Checked when the row is opened: the code of a row being changed is recomputed at its post.
    if (QKolvar.State() == db::DatasetState::Browse && !KontrolnyKodOK())
        throw EDatabaseError(QStringLiteral("Kontrolný kód záznamu nesúhlasí!\rZáznam mohol byť neoprávnene zmenený alebo poškodený!"));
    if (CanEditZaznam())
        return;
    // What the detail dialog still lets change on a record whose registration is closed.
    static const QStringList always{QStringLiteral("poznamka")};
    if (always.contains(column, Qt::CaseInsensitive))
        return;
    if (column.compare(QLatin1String("prilohy"), Qt::CaseInsensitive) == 0 && PrilohyZmena > 0)
        return;
    // The subject, also completable in the dialog, is one of the protected columns above.
    const bool completable = column.compare(QLatin1String("adresat"), Qt::CaseInsensitive) == 0;
    if (completable && QKolvar.FieldByName(column).AsString().trimmed().isEmpty())
        return;
    throw EDatabaseError(QStringLiteral("Registratúrne údaje záznamu %1 už nie je možné opravovať.")
                             .arg(QKolvar.FieldByName(QStringLiteral("id_posty")).AsString()));
}

void TDMR::checkIdentityKept()
{
    if (const QString name = firstChanged(QKolvar, {"c_podatelne", "c_posty", "id_posty", "kto_zapis"}); !name.isEmpty())
        throw EDatabaseError(QStringLiteral("Registratúrny záznam %1: pole „%2“ nie je možné zmeniť, "
                                            "podateľňu, číslo a autora záznamu určuje program.")
                                 .arg(QKolvar.FieldByName(QStringLiteral("id_posty")).OldValue().toString(), name));
}

void TDMR::QKolvarBeforePost(db::Query &q)
{
    if (isExistingRecord())
        checkIdentityKept();
    // A record in no dossier or chain has no number there, not an empty one: the lists ask for
    // "IS NULL", and a copy brings the references over as (empty) texts.
    for (const char *name : {"id_spisu", "id_rodica"}) {
        if (db::Field *f = q.FindField(QString::fromLatin1(name)); f && !f->IsNull() && f->AsString().isEmpty())
            f->Clear();
    }
    if (db::Field *f = q.FindField(QStringLiteral("d_zmeny")))
        f->setAsDateTime(changeStamp());
    if (db::Field *f = q.FindField(QStringLiteral("kontrolny_kod")))
        f->setAsString(KontrolnyKod());
    // A reservation's first real save makes the record: nothing of it was there to add to.
    if (isExistingRecord() && ZaznamyZmena == 0 && !isReservation())
        checkAppendOnly();
    logChanges();
}

void TDMR::checkAppendOnly()
{
    const auto &fs = platform::FormatSettings::current();
    for (const QString &name : AppendOnlyFields) {
        db::Field *f = QKolvar.FindField(name);
        if (!f)
            continue;
        const QVariant oldValue = f->OldValue();
        QString oldText;
        if (oldValue.isValid() && !oldValue.isNull()) {
            oldText = db::isDateKind(f->DataType()) ? fs.formatDateTime(oldValue.toDateTime()) : f->textOf(oldValue);
        }
        if (oldText.isEmpty())
            continue;
        const QVariant newValue = f->Value();
        const QString newText =
            db::isDateKind(f->DataType()) && newValue.isValid() ? fs.formatDateTime(newValue.toDateTime()) : f->AsString();
        if (!beginsWith(newText.toUtf8(), oldText.toUtf8()))
            throw EDatabaseError(QStringLiteral("Obsah pola \"%1\" nemôže byť zmenený len doplnený!").arg(name));
    }
}

void TDMR::QKolvarBeforeDelete(db::Query &q)
{
    const QString id = q.FieldByName(QStringLiteral("id_posty")).AsString();
    // A record never written takes only its own unwritten rows with it: rows stored under its
    // number belong to the record another workstation stored with that number.
    if (q.UpdateStatus() == db::Query::RowUpdateStatus::Inserted) {
        dropUnwrittenRows(QKolvarZmeny, id);
        if (QKolvarPrilohy.Active() && QKolvarPrilohy.ParamByName(QStringLiteral("id_posty")).AsString() == id)
            dropUnwrittenRows(QKolvarPrilohy, id);
        return;
    }
    // The attachments query may still show another record: it must show this one.
    if (QKolvarPrilohy.Active() && QKolvarPrilohy.ParamByName(QStringLiteral("id_posty")).AsString() != id)
        QKolvarPrilohy.Close();
    if (!QKolvarPrilohy.Active())
        QKolvarPrilohy.Open();
    QKolvarPrilohy.First();
    while (!QKolvarPrilohy.IsEmpty())
        QKolvarPrilohy.Delete();
}

bool TDMR::isReservation() const
{
    if (!QKolvar.Active() || QKolvar.IsEmpty() || QKolvar.UpdateStatus() == db::Query::RowUpdateStatus::Inserted)
        return false;
    const QString dash = QStringLiteral("-");
    return QKolvar.FieldByName(QStringLiteral("odosielatel")).OldValue().toString() == dash
           && QKolvar.FieldByName(QStringLiteral("adresat")).OldValue().toString() == dash;
}

bool TDMR::isExistingRecord() const
{
    // A row whose first post the database refused is still a new record.
    return QKolvar.State() == db::DatasetState::Edit && QKolvar.UpdateStatus() != db::Query::RowUpdateStatus::Inserted;
}

bool TDMR::ApplyIfActive(db::Query &dataSet)
{
    if (!dataSet.Active())
        return true;
    std::optional<db::UpdateRefusal> refused;
    try {
        refused = dataSet.TryWriteUpdates();
    } catch (...) {
        dataSet.ConfirmUpdates();
        throw;
    }
    // The rows before a refused one are written and stay written.
    dataSet.ConfirmUpdates();
    if (!refused)
        return true;
    // Reported once the locks are given back.
    Unlock();
    dataSet.ReportUpdateError(*refused);
    return false;
}

db::WriteOutcome TDMR::writeRecord()
{
    // The change log, the attachments and the record reach the database together or not at all.
    // A refused change-log or attachment row (another workstation's lock, say) refuses the record.
    return db::writeAtomically(DBR, {&QKolvarZmeny, &QKolvarPrilohy, &QKolvar});
}

void TDMR::QKolvarApplyUpdates(db::Query &)
{
    // A change made through writeRecordChange is written there, by the one who wants its outcome.
    if (m_recordWriteHeld)
        return;
    reportRecordRefusal(writeRecord());
}

db::WriteOutcome TDMR::writeRecordChange(const std::function<void()> &change)
{
    {
        const QScopedValueRollback hold(m_recordWriteHeld, true);
        change();
    }
    return writeRecord();
}

void TDMR::reportRecordRefusal(const db::WriteOutcome &write)
{
    // Whichever of the record's rows the database refused, it refused the record.
    if (write.refusal)
        QKolvarUpdateError(QKolvar, write.refusal->error, write.refusal->kind);
}

TPostOutcome TDMR::outcomeOf(const db::WriteOutcome &write) const
{
    TPostOutcome outcome;
    if (write.refusal) {
        const EDatabaseError &error = write.refusal->error;
        outcome.written = false;
        outcome.duplicate = Dialect().isDuplicateKey(error, db::SqlDialect::KeyKind::Unique);
        outcome.reason = error.message();
    }
    return outcome;
}

TPostOutcome TDMR::PostZaznam()
{
    // A row not being edited has nothing to post (an inactive journal raises in Post).
    if (QKolvar.Active() && !QKolvar.IsEditing())
        return TPostOutcome();
    const db::WriteOutcome write = writeRecordChange([this] { QKolvar.Post(); });
    reportRecordRefusal(write);
    return outcomeOf(write);
}

bool TDMR::isTakenNumber(const db::WriteOutcome &write) const
{
    return write.refusal && write.refusal->kind == db::UpdateKind::Insert
           && Dialect().isDuplicateKey(write.refusal->error, db::SqlDialect::KeyKind::Unique);
}

QString TDMR::numberLockName(const QString &database, qint16 office)
{
    const QString name = QStringLiteral("kolvar:%1:%2").arg(database).arg(office);
    if (name.size() <= db::SqlDialect::MaxLockName)
        return name;
    // A long database name stands in by its digest, which keeps names of different databases apart.
    const QByteArray digest = QCryptographicHash::hash(database.toUtf8(), QCryptographicHash::Sha1).toHex();
    return QStringLiteral("kolvar:%1:%2").arg(QString::fromLatin1(digest)).arg(office);
}

void TDMR::lockNumbering(std::optional<db::NamedLock> &lock, qint16 office)
{
    if (!numberLockEnabled || !Dialect().hasNamedLocks())
        return;
    if (!m_databaseName) {
        // Read on a query of its own: the transaction stays as it was until the lock is had.
        db::Query current(&DBR, QStringLiteral("QDatabaseName"));
        current.setSQLText(Dialect().currentDatabase());
        current.Open();
        m_databaseName = current.Fields(0).AsString();
    }
    lock.emplace(DBR, numberLockName(*m_databaseName, office), numberLockSeconds);
    if (!lock->held())
        ++numbering.withoutLock;
}

TPostOutcome TDMR::reserveNumber()
{
    db::WriteOutcome write;
    std::exception_ptr raised;
    {
        std::optional<db::NamedLock> lock;
        try {
            lockNumbering(lock, qint16(QKolvar.FieldByName(QStringLiteral("c_podatelne")).AsInteger()));
            if (lock && lock->held()) {
                // The highest number is read now, seeing every record committed before the lock was
                // had: nothing read earlier in the transaction may stand for it.
                Unlock();
                renumberNewRow();
            }
            write = writeRecordChange([this] { QKolvar.Post(); });
            // Taken meanwhile by another workstation: the next free number, told only when even the
            // last one tried was taken.
            for (int attempt = 0; isTakenNumber(write) && attempt <= MaxRenumberings; ++attempt) {
                ++numbering.renumbered;
                write = writeRecordChange([this] {
                    renumberNewRow();
                    QKolvar.Post();
                });
            }
        } catch (...) {
            raised = std::current_exception();
        }
        // The lock goes back here, before anything is shown or given up.
    }
    if (raised) {
        // A rule refused the row: it is given up, not left half-made in the list.
        ++numbering.givenUp;
        giveUpNewRecord();
        std::rethrow_exception(raised);
    }
    if (write.refusal) {
        ++numbering.givenUp;
        reportRecordRefusal(write);
        giveUpNewRecord();
    } else {
        ++numbering.reserved;
    }
    return outcomeOf(write);
}

void TDMR::giveUpNewRecord()
{
    if (QKolvar.IsEditing())
        QKolvar.Cancel();
    if (QKolvar.UpdatesPending() && QKolvar.UpdateStatus() == db::Query::RowUpdateStatus::Inserted)
        QKolvar.Delete();
}

void TDMR::QKolvarBeforeCancel(db::Query &q)
{
    // A new record given up: change-log rows a failed post of it left behind go too.
    if (q.State() == db::DatasetState::Insert)
        dropUnwrittenRows(QKolvarZmeny, q.FieldByName(QStringLiteral("id_posty")).AsString());
}

void TDMR::QKolvarUpdateError(db::Query &, const EDatabaseError &error, db::UpdateKind)
{
    if (Dialect().isDuplicateKey(error, db::SqlDialect::KeyKind::Unique))
        widgets::showError(QStringLiteral("Registratúrny záznam s rovnakým číslom už existuje!"),
                           QStringLiteral("Duplicitný registratúrny záznam"));
    else
        widgets::showError(error.message(), QStringLiteral("Chyba pri zápise registratúrneho záznamu"));
}

void TDMR::QKolvarPrilohyBeforeOpen(db::Query &q)
{
    q.ParamByName(QStringLiteral("id_posty")).setAsString(QKolvar.FieldByName(QStringLiteral("id_posty")).AsString());
}

void TDMR::QKolvarPrilohyAfterOpen(db::Query &)
{
    Unlock();
}

void TDMR::QKolvarPrilohyNewRecord(db::Query &q)
{
    q.FieldByName(QStringLiteral("id_posty")).setAsString(QKolvar.FieldByName(QStringLiteral("id_posty")).AsString());
}

bool TDMR::CanEditZaznam()
{
    if (QKolvar.FieldByName(QStringLiteral("odosielatel")).AsString().isEmpty()
        && QKolvar.FieldByName(QStringLiteral("adresat")).AsString().isEmpty())
        return true;
    // Also when a copy or a reply proposed its sender or addressee.
    if (isReservation())
        return true;
    if (ZaznamyZmena >= 2)
        return true;
    if (ZaznamyZmena == 1)
        return Today() <= QKolvar.FieldByName(QStringLiteral("d_posty")).AsDateTime().date();
    return false;
}

bool TDMR::IsCurrentZaznam()
{
    const QDate posty = QKolvar.FieldByName(QStringLiteral("d_posty")).AsDateTime().date();
    return (posty.isValid() && posty >= Today()) || ZaznamyZmena > 1;
}

TPostOutcome TDMR::DeleteZaznam()
{
    // A record never written has nothing stored to keep: it goes, whatever the policy.
    if (ZaznamyZmena < 1 && QKolvar.UpdateStatus() != db::Query::RowUpdateStatus::Inserted) {
        QKolvar.Edit();
        QKolvar.FieldByName(QStringLiteral("stav_posty")).setAsInteger(-1);
        return PostZaznam();
    }
    const bool stored = QKolvar.UpdateStatus() != db::Query::RowUpdateStatus::Inserted;
    const db::WriteOutcome write = writeRecordChange([this, stored] {
        if (stored)
            LogZmena(akcia::Zmazanie, QString());
        QKolvar.Delete();
    });
    reportRecordRefusal(write);
    return outcomeOf(write);
}

TPostOutcome TDMR::cancelReservation()
{
    if (QKolvar.IsEditing())
        QKolvar.Cancel();
    if (!QKolvar.Active() || QKolvar.IsEmpty())
        return TPostOutcome();
    // A number a later record follows, or one a seal has taken in, leaves a deletion entry, so
    // the audit knows where it went; the last number, not sealed, is simply free again.
    bool followed = false;
    if (QKolvar.UpdateStatus() != db::Query::RowUpdateStatus::Inserted) {
        const int office = int(QKolvar.FieldByName(QStringLiteral("c_podatelne")).AsInteger());
        const int number = int(QKolvar.FieldByName(QStringLiteral("c_posty")).AsInteger());
        followed = QueryInt(QStringLiteral("select count(*) from Kolvar where c_podatelne=%1 and c_posty>%2 and c_posty<=%3")
                                .arg(office)
                                .arg(number)
                                .arg(number / 10000 * 10000 + 9999))
                   > 0;
        if (!followed) {
            const std::optional<QDate> sealed = seals::lastSealedDay(DBR, office);
            followed = sealed && QKolvar.FieldByName(QStringLiteral("d_posty")).AsDateTime().date() <= *sealed;
        }
    }
    const db::WriteOutcome write = writeRecordChange([this, followed] {
        if (followed)
            LogZmena(akcia::Zmazanie, QStringLiteral("nový záznam zrušený"));
        QKolvar.Delete();
    });
    reportRecordRefusal(write);
    return outcomeOf(write);
}

void TDMR::discardRecordChanges()
{
    for (db::Query *q : {&QKolvar, &QKolvarZmeny, &QKolvarPrilohy}) {
        if (q->Active())
            q->CancelUpdates();
    }
}

bool TDMR::changeOrDiscard(const std::function<bool()> &change)
{
    try {
        if (change())
            return true;
    } catch (...) {
        discardRecordChanges();
        throw;
    }
    discardRecordChanges();
    return false;
}

TPostOutcome TDMR::RenumberNewRecord()
{
    if (QKolvar.UpdateStatus() != db::Query::RowUpdateStatus::Inserted)
        return TPostOutcome();
    renumberNewRow();
    return PostZaznam();
}

void TDMR::renumberNewRow()
{
    db::Field &id = QKolvar.FieldByName(QStringLiteral("id_posty"));
    // A row never posted has its number only in the edit buffer.
    const QString oldId = QKolvar.State() == db::DatasetState::Insert ? id.AsString() : QKolvar.postedValue(id.Index()).toString();
    QKolvar.Edit();
    const qint16 office = qint16(QKolvar.FieldByName(QStringLiteral("c_podatelne")).AsInteger());
    const int cPosty = NextCPosty(office);
    const QString newId = recordIdentity(office, cPosty);
    QKolvar.FieldByName(QStringLiteral("c_posty")).setAsInteger(cPosty);
    id.setAsString(newId);
    if (QKolvarPrilohy.Active()) {
        QKolvarPrilohy.DisableControls();
        for (QKolvarPrilohy.First(); !QKolvarPrilohy.Eof(); QKolvarPrilohy.Next()) {
            db::Field &attachmentId = QKolvarPrilohy.FieldByName(QStringLiteral("id_posty"));
            if (QKolvarPrilohy.UpdateStatus() == db::Query::RowUpdateStatus::Inserted && attachmentId.AsString() == oldId) {
                QKolvarPrilohy.Edit();
                attachmentId.setAsString(newId);
                QKolvarPrilohy.Post();
            }
        }
        if (QKolvarPrilohy.ParamByName(QStringLiteral("id_posty")).AsString() == oldId)
            QKolvarPrilohy.ParamByName(QStringLiteral("id_posty")).setAsString(newId);
        QKolvarPrilohy.EnableControls();
    }
}

// Dossiers.

void TDMR::QRSpisyNewRecord(db::Query &q)
{
    q.FieldByName(QStringLiteral("d_vystav")).setAsDateTime(QDateTime(Today(), QTime(0, 0)));
    q.FieldByName(QStringLiteral("stav_spisu")).setAsInteger(0);
    q.FieldByName(QStringLiteral("kto_zapis")).setAsString(Uzivatel.Meno);
}

void TDMR::QRSpisyBeforePost(db::Query &q)
{
    // A dossier changes its number only by a transfer (postDossier), which moves its records along.
    if (q.State() != db::DatasetState::Edit || q.UpdateStatus() == db::Query::RowUpdateStatus::Inserted
        || m_dossierWriteHeld)
        return;
    if (const QString name = firstChanged(q, {"c_podatelne", "id_spisu"}); !name.isEmpty())
        throw EDatabaseError(QStringLiteral("Spis %1: pole „%2“ nie je možné zmeniť, číslo spisu sa mení len "
                                            "prenesením spisu.")
                                 .arg(q.FieldByName(QStringLiteral("id_spisu")).OldValue().toString(), name));
}

void TDMR::QRSpisyAfterOpen(db::Query &)
{
    Unlock();
}

void TDMR::QRSpisyApplyUpdates(db::Query &)
{
    if (m_dossierWriteHeld)
        return;
    ApplyIfActive(QRSpisy);
    Unlock();
}

void TDMR::QRSpisyUpdateError(db::Query &, const EDatabaseError &error, db::UpdateKind)
{
    if (Dialect().isDuplicateKey(error, db::SqlDialect::KeyKind::PrimaryKey))
        widgets::showError(QStringLiteral("Spis s rovnakým číslom už existuje!"), QStringLiteral("Duplicitný spis"));
    else
        widgets::showError(error.message(), QStringLiteral("Chyba pri zápise spisu"));
}

bool TDMR::IsUnused(const QString &column, const QString &value, int cPosty)
{
    if (value.isEmpty())
        return true;
    // The column name goes into the statement text, so it must be one of the journal's columns.
    if (!DBR.tableInfo(QStringLiteral("Kolvar")).hasColumn(column))
        throw EDatabaseError(QStringLiteral("Stĺpec \"%1\" v tabuľke Kolvar neexistuje").arg(column));
    Query.Close();
    SetSQL(Query, QStringLiteral("SELECT count(*) FROM Kolvar where %1=:hodnota AND c_posty<>%2").arg(column).arg(cPosty));
    Query.ParamByName(QStringLiteral("hodnota")).setAsString(value);
    Query.Open();
    const bool unused = Query.Fields(0).AsInteger() == 0;
    Query.Close();
    return unused;
}

void TDMR::RenumberSpis(const QString &oldId, const QString &newId)
{
    if (oldId == newId)
        return;
    // Moving the records writes them: a record whose control code held gets the code of its new
    // content, so it still opens; one whose code did not hold keeps showing that it was changed
    // outside the program. Their time of change is now, as the journal's seals expect of a write.
    const QStringList valid = recordsWithValidCode(QStringLiteral("id_spisu"), oldId);
    Query.Close();
    const bool stamped = DBR.tableInfo(QStringLiteral("Kolvar")).hasColumn(QStringLiteral("d_zmeny"));
    SetSQL(Query, stamped ? QStringLiteral("UPDATE Kolvar SET id_spisu=:nove, d_zmeny=:zmena WHERE id_spisu=:povodne")
                          : QStringLiteral("UPDATE Kolvar SET id_spisu=:nove WHERE id_spisu=:povodne"));
    Query.ParamByName(QStringLiteral("nove")).setAsString(newId);
    Query.ParamByName(QStringLiteral("povodne")).setAsString(oldId);
    if (stamped)
        Query.ParamByName(QStringLiteral("zmena")).setAsDateTime(changeStamp());
    Query.ExecSQL();
    for (const QString &id : valid)
        renewControlCode(id);
}

bool TDMR::postDossier(const QString &oldId)
{
    if (QRSpisy.State() == db::DatasetState::Edit || QRSpisy.State() == db::DatasetState::Insert) {
        const QScopedValueRollback hold(m_dossierWriteHeld, true);
        QRSpisy.Post();
    }
    const QString newId = QRSpisy.FieldByName(QStringLiteral("id_spisu")).AsString();
    const db::WriteOutcome write = db::writeAtomically(DBR, {&QRSpisy}, [&] { RenumberSpis(oldId, newId); });
    if (write.refusal)
        QRSpisyUpdateError(QRSpisy, write.refusal->error, write.refusal->kind);
    return write.written();
}

TPurgeCounts TDMR::purgeCounts(const QDate &before)
{
    Query.Close();
    SetSQL(Query, retention::purgeCountSQL(Dialect(), before, Today()));
    Query.Open();
    TPurgeCounts counts;
    counts.total = Query.FieldByName(QStringLiteral("celkom")).AsInteger();
    counts.withinRetention = Query.FieldByName(QStringLiteral("v_lehote")).AsInteger();
    counts.archival = Query.FieldByName(QStringLiteral("archivne")).AsInteger();
    counts.retained = Query.FieldByName(QStringLiteral("chranene")).AsInteger();
    Query.Close();
    // The administrator is asked next: no read lock may wait with him.
    Unlock();
    return counts;
}

bool TDMR::deleteDossier()
{
    {
        const QScopedValueRollback hold(m_dossierWriteHeld, true);
        QRSpisy.Delete();
    }
    const db::WriteOutcome write = db::writeAtomically(DBR, {&QRSpisy});
    if (write.written())
        return true;
    QRSpisyUpdateError(QRSpisy, write.refusal->error, write.refusal->kind);
    QRSpisy.CancelUpdates();
    return false;
}

void TDMR::purgeRecords(const QDate &before, bool keepRetained)
{
    db::writeAtomically(DBR, {}, [&] {
        // Each deleted record leaves one line of its history: who purged it and when, so its
        // number is not taken for a lost record.
        DBR.execute(retention::purgeLogSQL(Dialect(), before, Today(), keepRetained),
                    {Now(), Uzivatel.Meno,
                     QStringLiteral("Zmazaný ako vystavený pred %1").arg(before.toString(QStringLiteral("dd.MM.yyyy")))});
        DBR.execute(retention::purgeDeleteSQL(Dialect(), before, Today(), keepRetained));
        DBR.execute(QStringLiteral("delete from KolvarPrilohy where ID_posty not in (select ID_posty from Kolvar)"));
        // The history of a sealed day stays whole, as its seal vouches for every line of it; the
        // deletion entries tell the audit that the records went by the purge.
        QString orphanLog = QStringLiteral("delete from KolvarZmeny where ID_posty not in (select ID_posty from Kolvar) AND akcia<>%1")
                                .arg(akcia::Zmazanie);
        std::vector<QVariant> params;
        if (const std::optional<QDate> sealed = seals::lastSealedDay(DBR)) {
            orphanLog += QStringLiteral(" AND d_zapis>=?");
            params.push_back(QDateTime(sealed->addDays(1), QTime(0, 0)));
        }
        DBR.execute(orphanLog, params);
    });
}
