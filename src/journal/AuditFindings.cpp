/*
 * Words the audit's counts as Slovak sentences, and copies the findings into a table of an
 * in-memory database that FindingsTable owns. fill rebuilds the table from a finding list and
 * reopens the query, which reads the rows in the list's order.
 */
#include "journal/AuditFindings.h"

#include "util/NumberForm.h"

#include <QLocale>

namespace audit {

namespace {

QVariant knownOrNull(int value)
{
    // Zero or less counts as unknown and becomes null, so the cell shows empty.
    return value > 0 ? QVariant(qlonglong(value)) : QVariant();
}

}  // namespace

QString recordCount(int count)
{
    // Grouped as Slovak groups thousands whatever the desktop's locale: in a Slovak sentence a
    // comma would read as the decimal separator.
    const QString number = QLocale(QLocale::Slovak, QLocale::Slovakia).toString(count);
    // For example 3 gives "3 záznamy" and 12345 gives the digits grouped, then "záznamov".
    return number + QLatin1Char(' ') + util::numberForm(count, "záznam", "záznamy", "záznamov");
}

QString checkedRecords(int count)
{
    return util::numberForm(count, "skontrolovaný", "skontrolované", "skontrolovaných") + QLatin1Char(' ') + recordCount(count);
}

QString cleanJournalText(int recordsChecked)
{
    return QStringLiteral("Denník je v poriadku: %1.").arg(checkedRecords(recordsChecked));
}

QString cancelledText(int recordsChecked)
{
    return QStringLiteral("Kontrola denníka bola zrušená (%1). Neúplný výsledok sa nezobrazuje.")
        .arg(checkedRecords(recordsChecked));
}

// m_connection is declared before m_query, so it already exists when the query is given its
// address.
FindingsTable::FindingsTable() : m_query(&m_connection, QStringLiteral("QNalezy"))
{
    m_connection.DatabaseName = QStringLiteral(":memory:");
    m_connection.CreateIfMissing = true;
    m_connection.Open();
    m_connection.execute(QStringLiteral("CREATE TABLE Nalezy (poradie INTEGER PRIMARY KEY, druh VARCHAR(60), "
                                        "id_posty VARCHAR(20), c_podatelne INTEGER, rok INTEGER, popis VARCHAR(250))"));
    // The commit makes the new table visible while CommitRetaining keeps the transaction going.
    m_connection.SQLTransaction().CommitRetaining();
    m_query.setSQLText(QStringLiteral("SELECT druh, id_posty, c_podatelne, rok, popis FROM Nalezy ORDER BY poradie"));
}

void FindingsTable::fill(const std::vector<audit::Finding> &findings)
{
    // Closed first so the query holds no rows while they are deleted and inserted.
    m_query.Close();
    m_connection.execute(QStringLiteral("DELETE FROM Nalezy"));
    // poradie counts from 1 in the vector's order, and the query's ORDER BY poradie gives that
    // order back.
    int order = 0;
    for (const audit::Finding &f : findings) {
        m_connection.execute(QStringLiteral("INSERT INTO Nalezy (poradie, druh, id_posty, c_podatelne, rok, popis) "
                                            "VALUES (?, ?, ?, ?, ?, ?)"),
                             {++order, audit::kindName(f.kind), f.idPosty, knownOrNull(f.office), knownOrNull(f.year), f.text()});
    }
    m_connection.SQLTransaction().CommitRetaining();
    m_query.Open();
}

}  // namespace audit
