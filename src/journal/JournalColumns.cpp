/*
 * Builds the column lists of the dossier, journal and unresolved grids from fixed titles, fields
 * and widths sized for a font with 6-pixel digits. The journal and unresolved lists begin with the
 * same four record columns, and fittedColumns then scales the widths for the actual font and sets
 * which columns take no typing.
 */
#include "journal/JournalColumns.h"

#include <QtMath>

namespace journal {

using widgets::DBGridColumn;

namespace {

// What both record lists begin with: the office, the kind, the record's identity and mark.
QList<DBGridColumn> recordColumns()
{
    return {
        {QStringLiteral("#"), QStringLiteral("c_podatelne"), 20, true},
        {QStringLiteral("Typ"), QStringLiteral("typ_posty1"), 26, true},
        {QStringLiteral("ID záznamu"), QStringLiteral("id_posty"), 74, true},
        {QStringLiteral("Značka"), QStringLiteral("znacka"), 44, true},
    };
}

DBGridColumn textColumn(const QString &title, const QString &field)
{
    // Every free-text column gets the same least width of 64.
    return {title, field, 64, false};
}

}  // namespace

QList<DBGridColumn> dossierColumns()
{
    return {
        {QStringLiteral("#"), QStringLiteral("c_podatelne"), 24, true},
        {QStringLiteral("Útvar"), QStringLiteral("utvar"), 80, true},
        {QStringLiteral("ID Spisu"), QStringLiteral("id_spisu"), 85, true},
        {QStringLiteral("Značka"), QStringLiteral("znacka"), 48, true},
        {QStringLiteral("Založený"), QStringLiteral("d_vystav"), 62, true},
        textColumn(QStringLiteral("Popis spisu"), QStringLiteral("popis")),
    };
}

QList<DBGridColumn> journalColumns()
{
    return recordColumns() + QList<DBGridColumn>{
        textColumn(QStringLiteral("Odosielateľ"), QStringLiteral("Odosielatel")),
        textColumn(QStringLiteral("Adresát"), QStringLiteral("Adresat")),
        textColumn(QStringLiteral("Vec"), QStringLiteral("Vec")),
        {QStringLiteral("Dátum záznamu"), QStringLiteral("d_posty"), 82, true},
        textColumn(QStringLiteral("Poznámka"), QStringLiteral("Poznamka")),
    };
}

QList<DBGridColumn> unresolvedColumns()
{
    return recordColumns() + QList<DBGridColumn>{
        textColumn(QStringLiteral("Odosielateľ"), QStringLiteral("Odosielatel")),
        textColumn(QStringLiteral("Vec"), QStringLiteral("Vec")),
        {QStringLiteral("Pridelené"), QStringLiteral("d_pridel"), 72, true},
        {QStringLiteral("Komu"), QStringLiteral("komu_pridel"), 100, true},
        textColumn(QStringLiteral("Poznámka"), QStringLiteral("Poznamka")),
    };
}

QList<DBGridColumn> fittedColumns(QList<DBGridColumn> columns, const QStringList &protectedNames, int digitWidth)
{
    // The factor never drops below 1: digits 9 pixels wide give 1.5, so a width of 64 becomes 96;
    // digits 5 pixels wide give 1 and leave widths as they are.
    const double factor = qMax(1.0, digitWidth / 6.0);
    for (DBGridColumn &c : columns) {
        c.width = qRound(c.width * factor);
        // readOnly is set anew for each column, so anything it held before is dropped; "ID_POSTY"
        // in protectedNames also protects "id_posty".
        c.readOnly = protectedNames.contains(c.fieldName, Qt::CaseInsensitive);
    }
    // The list came in by value, so the caller's copy keeps its unscaled widths.
    return columns;
}

}  // namespace journal
