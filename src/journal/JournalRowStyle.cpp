/*
 * Colours one grid cell at a time from the state of the record in that row, reading the row's
 * fields straight from the query by name. journalCell serves both journal grids and dossierCell
 * the dossier grid. Each starts from the style the grid already filled in and changes only what
 * the record's state calls for, leaving a selected cell's colours untouched.
 */
#include "journal/JournalRowStyle.h"

#include "db/Query.h"
#include "widgets/DBGrid.h"

namespace rowstyle {

namespace {

// A field the query lacks reads as an invalid QVariant, which isNull below counts as empty.
QVariant valueOf(const db::Query &q, int row, const char *name)
{
    const db::Field *f = q.FindField(QLatin1String(name));
    return f ? q.valueAt(row, f->Index()) : QVariant();
}

bool isNull(const QVariant &v) { return !v.isValid() || v.isNull(); }

// Asked for every drawn cell: the value is not decoded (dates go through the time zone).
bool isNullAt(const db::Query &q, int row, const char *name)
{
    const db::Field *f = q.FindField(QLatin1String(name));
    // A missing field counts as null, so a query without d_pridel shows every incoming record as
    // unassigned.
    return !f || q.isNullAt(row, f->Index());
}

const QColor Deleted(0xC0, 0xC0, 0xC0);
const QColor Unassigned(0x00, 0x00, 0x99);
const QColor Resolved(0x66, 0x66, 0x66);
const QColor OutgoingType(0x00, 0x80, 0x00);
const QColor Published(0xFF, 0xFF, 0x00);
const QColor Closed(0x80, 0x80, 0x80);

}  // namespace

void journalCell(const db::Query &q, int row, const db::Field *field, widgets::CellStyle &style)
{
    // An empty query has no row to read, so the grid's style stays as it is.
    if (q.IsEmpty())
        return;
    const QVariant state = valueOf(q, row, "stav_posty");
    // A missing or null state counts as 0: not deleted and not published.
    const qlonglong stav = isNull(state) ? 0 : state.toLongLong();
    QColor colour = style.foreground;
    // A negative state marks a deleted record. Strike-out is applied even to a selected cell,
    // because only the colours are skipped for selection below.
    if (stav < 0) {
        style.font.setStrikeOut(true);
        colour = Deleted;
    } else {
        const QString type = valueOf(q, row, "typ_posty1").toString();
        if (type == QLatin1String("D")) {
            // Incoming records are checked for assignment first; an unassigned one stays dark blue
            // even if a resolution date is set.
            if (isNullAt(q, row, "d_pridel"))
                colour = Unassigned;
            else if (!isNullAt(q, row, "d_vybav"))
                colour = Resolved;
        } else if (type == QLatin1String("O") && field && field->FieldName() == QLatin1String("typ_posty1")) {
            colour = OutgoingType;
        }
    }
    // The colour and the yellow background were worked out first but are applied only to
    // unselected cells, so the selection colours stay readable.
    if (style.selected)
        return;
    // -1, a deleted record, has every bit set: it shows as published too.
    if (stav & 2)
        style.background = Published;
    // colour is still the grid's own foreground when no rule matched, so this changes nothing for
    // ordinary rows.
    style.foreground = colour;
}

void dossierCell(const db::Query &q, int row, widgets::CellStyle &style)
{
    if (q.IsEmpty() || style.selected)
        return;
    if (!isNullAt(q, row, "d_vybav"))
        style.foreground = Closed;
}

}  // namespace rowstyle
