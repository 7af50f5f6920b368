#pragma once

#include "widgets/DBGrid.h"

#include <QList>
#include <QStringList>

// The columns of the main window's three lists, as data: titles, fields and the least widths
// for a small font.
namespace journal {

QList<widgets::DBGridColumn> dossierColumns();
QList<widgets::DBGridColumn> journalColumns();
QList<widgets::DBGridColumn> unresolvedColumns();

// The columns as a grid shows them: the widths fit a small font whose digits are 6 pixels wide
// and grow alike with a larger font (digitWidth), never shrink; the columns that identify a row
// or that rules set (protectedNames, matched without case) are shown, never typed into.
QList<widgets::DBGridColumn> fittedColumns(QList<widgets::DBGridColumn> columns, const QStringList &protectedNames,
                                           int digitWidth);

}  // namespace journal
