#include "detail/KolvarDLookups.h"

#include "data/KolvarDM.h"
#include "util/Errors.h"

namespace detail {

QStringList earlierValues(TDMR &dm, const QString &column, const QString &typed, qint64 office, const QString &type,
                          int count)
{
    // The column name is part of the statement text: only the journal's own columns get there.
    if (!dm.DBR.tableInfo(QStringLiteral("Kolvar")).hasColumn(column))
        throw EDatabaseError(QStringLiteral("Stĺpec \"%1\" v tabuľke Kolvar neexistuje").arg(column));
    // The typed text becomes a literal prefix pattern in the engine's own quoting.
    const QString sql = QStringLiteral("select distinct %1 from Kolvar where %2 and c_podatelne=:c_podatelne and "
                                       "typ_posty1=:typ_posty1")
                            .arg(column, dm.Dialect().likePrefix(column, typed.trimmed()));
    db::Query &q = dm.Query;
    q.Close();
    SetSQL(q, dm.LimitSQL(sql, count));
    q.ParamByName(QStringLiteral("c_podatelne")).setAsInteger(office);
    q.ParamByName(QStringLiteral("typ_posty1")).setAsString(type);
    QStringList values;
    try {
        q.Open();
        for (q.First(); !q.Eof(); q.Next())
            values << q.Fields(0).AsString();
    } catch (...) {
        q.Close();
        throw;
    }
    q.Close();
    return values;
}

}  // namespace detail
