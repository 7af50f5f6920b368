// The change log of registry records and the control code that seals them.
#include "data/KolvarDM.h"

#include "data/ChangeLogActions.h"
#include "data/ControlCode.h"

namespace {

// The control code of a query's current row: the columns before kontrolny_kod, at index code.
QString controlCodeOf(const db::Query &q, int code)
{
    std::vector<QVariant> values;
    std::vector<db::FieldKind> kinds;
    // Only the columns before the code's own index feed the code, so the stored code never enters
    // its own computation. For example, with kontrolny_kod at index 5, the values and kinds of
    // columns 0 to 4 are read.
    for (int i = 0; i < code; ++i) {
        values.push_back(q.Fields(i).Value());
        kinds.push_back(q.Fields(i).DataType());
    }
    return controlcode::of(values, kinds);
}

}  // namespace

// Appends one row to QKolvarZmeny for the record on QKolvar's current row, with the time and the
// user. Post adds it to the dataset's pending rows, which writeRecord then writes together with
// the record.
void TDMR::LogZmena(qint16 akcia, const QString &poznamka)
{
    if (!QKolvarZmeny.Active())
        QKolvarZmeny.Open();
    const QString id = QKolvar.FieldByName(QStringLiteral("id_posty")).AsString();
    QKolvarZmeny.Append();
    QKolvarZmeny.FieldByName(QStringLiteral("id_posty")).setAsString(id);
    QKolvarZmeny.FieldByName(QStringLiteral("d_zapis")).setAsDateTime(Now());
    QKolvarZmeny.FieldByName(QStringLiteral("kto_zapis")).setAsString(Uzivatel.Meno);
    QKolvarZmeny.FieldByName(QStringLiteral("akcia")).setAsInteger(akcia);
    QKolvarZmeny.FieldByName(QStringLiteral("poznamka")).setAsString(poznamka);
    QKolvarZmeny.Post();
}

void TDMR::dropUnwrittenRows(db::Query &dataSet, const QString &idPosty)
{
    // A closed dataset, or one with no pending updates, has nothing unwritten to drop.
    if (!dataSet.Active() || !dataSet.UpdatesPending())
        return;
    dataSet.DisableControls();
    dataSet.First();
    // Delete must leave the cursor on the following row, so Next runs only when the row stays;
    // otherwise a matching row would be skipped.
    while (!dataSet.Eof()) {
        if (dataSet.UpdateStatus() == db::Query::RowUpdateStatus::Inserted
            && dataSet.FieldByName(QStringLiteral("id_posty")).AsString() == idPosty)
            dataSet.Delete();
        else
            dataSet.Next();
    }
    dataSet.EnableControls();
}

void TDMR::logChanges()
{
    db::Query &q = QKolvar;
    const db::Field &id = q.FieldByName(QStringLiteral("id_posty"));
    // A refused post left its log rows unwritten: this post logs the same differences again.
    dropUnwrittenRows(QKolvarZmeny, q.postedValue(id.Index()).toString());
    auto changed = [&](const char *name) {
        const db::Field &f = q.FieldByName(QString::fromLatin1(name));
        return !db::sameValue(f.OldValue(), f.Value());
    };
    // Registration and change entries are logged only for an edited stored row; assignment and
    // settlement below are logged for new rows too.
    if (isExistingRecord()) {
        const db::Field &sender = q.FieldByName(QStringLiteral("odosielatel"));
        const db::Field &addressee = q.FieldByName(QStringLiteral("adresat"));
        const QString dash = QStringLiteral("-");
        // Every new record is first stored as a reservation ("-" for both, whatever a copy or a
        // reply proposes, RecordCommands::reserveNew): its first real save creates it.
        if (sender.OldValue().toString() == dash && sender.AsString() != dash && addressee.OldValue().toString() == dash
            && addressee.AsString() != dash) {
            LogZmena(akcia::Zaevidovanie, QString());
        } else {
            const int first = q.FieldByName(QStringLiteral("typ_posty1")).Index();
            const int last = q.FieldByName(QStringLiteral("poznamka")).Index();
            // The range is taken by position in the query, so it covers whatever columns lie
            // between typ_posty1 and poznamka. However many of them differ, the break keeps it to
            // one Zmena row.
            for (int i = first; i <= last; ++i) {
                if (!db::sameValue(q.Fields(i).OldValue(), q.Fields(i).Value())) {
                    LogZmena(akcia::Zmena, QString());
                    break;
                }
            }
        }
    }
    if (changed("komu_pridel"))
        LogZmena(akcia::Pridelenie, q.FieldByName(QStringLiteral("komu_pridel")).AsString());
    if (changed("d_vybav"))
        LogZmena(akcia::Vybavenie, QString());
}

void TDMR::QKolvarZmenyBeforeOpen(db::Query &q)
{
    q.ParamByName(QStringLiteral("id_posty")).setAsString(QKolvar.FieldByName(QStringLiteral("id_posty")).AsString());
}

void TDMR::QKolvarZmenyAfterOpen(db::Query &q)
{
    // LogZmena never fills nazov, so the column is made optional; otherwise its rows could not be
    // posted.
    if (db::Field *f = q.FindField(QStringLiteral("nazov")))
        f->Required = false;
    Unlock();
}

QString TDMR::KontrolnyKod()
{
    db::Field *code = QKolvar.FindField(QStringLiteral("kontrolny_kod"));
    // With codes switched off, or no kontrolny_kod column, the code is empty, and KontrolnyKodOK
    // accepts the record.
    if (!UseKontrolnyKod || !code)
        return QString();
    return controlCodeOf(QKolvar, code->Index());
}

QStringList TDMR::recordsWithValidCode(const QString &column, const QString &value)
{
    QStringList ids;
    if (!UseKontrolnyKod)
        return ids;
    db::Query q(&DBR, QStringLiteral("QKontrolnyKod"));
    q.setSQLText(QStringLiteral("SELECT * FROM Kolvar WHERE %1=:hodnota").arg(column));
    q.ParamByName(QStringLiteral("hodnota")).setAsString(value);
    q.Open();
    const db::Field *code = q.FindField(QStringLiteral("kontrolny_kod"));
    // If the column is missing, the loop condition stops before any row is examined, so the list
    // stays empty.
    for (q.First(); code && !q.Eof(); q.Next()) {
        if (code->AsString() == controlCodeOf(q, code->Index()))
            ids << q.FieldByName(QStringLiteral("id_posty")).AsString();
    }
    return ids;
}

void TDMR::renewControlCode(const QString &idPosty)
{
    db::Query q(&DBR, QStringLiteral("QKontrolnyKod"));
    q.setSQLText(QStringLiteral("SELECT * FROM Kolvar WHERE id_posty=:id_posty"));
    q.ParamByName(QStringLiteral("id_posty")).setAsString(idPosty);
    q.Open();
    const db::Field *code = q.FindField(QStringLiteral("kontrolny_kod"));
    // The code is recomputed from the row as it is now stored, read on a query of its own. This
    // lets it follow an update made just before, as RenumberSpis does. An unknown id leaves
    // everything unchanged.
    if (code && !q.Eof())
        DBR.execute(QStringLiteral("UPDATE Kolvar SET kontrolny_kod=? WHERE id_posty=?"), {controlCodeOf(q, code->Index()), idPosty});
}

bool TDMR::KontrolnyKodOK()
{
    db::Field *code = QKolvar.FindField(QStringLiteral("kontrolny_kod"));
    if (!UseKontrolnyKod || !code)
        return true;
    return code->AsString() == KontrolnyKod();
}
