#pragma once

namespace db {
class Field;
class Query;
}  // namespace db
namespace widgets {
struct CellStyle;
}

// How the journal and dossier grids show a row's state. The grid has filled the style in
// (selection colours for a selected cell); these change what the record's state asks for.
namespace rowstyle {

// Journal and unresolved grids: deleted records silver and struck out; incoming records dark
// blue while unassigned and dark grey once resolved; the type letter of outgoing records green;
// published records on yellow. A selected cell keeps the selection's colours.
void journalCell(const db::Query &query, int row, const db::Field *field, widgets::CellStyle &style);

// Dossier grid: closed dossiers in grey, except in the selected cell.
void dossierCell(const db::Query &query, int row, widgets::CellStyle &style);

}  // namespace rowstyle
