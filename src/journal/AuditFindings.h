#pragma once

#include "data/JournalAudit.h"
#include "db/Connection.h"
#include "db/Query.h"

#include <QString>
#include <vector>

// What the journal audit found, in the forms the audit window shows it.
namespace audit {

// "1 záznam", "3 záznamy", "12 345 záznamov": thousands set apart by a no-break space, the noun
// in the form the number asks for.
QString recordCount(int count);
// "skontrolovaný 1 záznam", "skontrolované 3 záznamy", "skontrolovaných 5 záznamov".
QString checkedRecords(int count);
// The message of an audit that found nothing.
QString cleanJournalText(int recordsChecked);
// The message of an audit the user stopped.
QString cancelledText(int recordsChecked);

// The findings as a table of a private in-memory database, so the grid, the export and the
// print read them as they read the journal. The query's columns: druh, id_posty, c_podatelne,
// rok, popis; an office or year the audit could not tell is null.
class FindingsTable {
public:
    FindingsTable();
    // Replaces the rows by these findings, in their order, and opens the query on them.
    void fill(const std::vector<audit::Finding> &findings);
    db::Query &query() { return m_query; }

private:
    db::Connection m_connection;
    db::Query m_query;
};

}  // namespace audit
