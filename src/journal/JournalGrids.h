#pragma once

#include <functional>

class QTabWidget;
class QWidget;
class TDMR;

namespace Ui {
class TKolvar1Form;
}

// The set-up of the main window's lists, pages and pictures, done once when the window is made.
namespace journal {

// The pictures of the window's commands, pages and tool bar.
void setUpIcons(Ui::TKolvar1Form &ui);

// The dossier list, the journal and the unresolved list: their data, columns (fitted to the
// window's font), colours, sorting by the column titles, row styles, the rules of typing in
// place, and their popups. deleteRecord is the delete command the Delete key of a journal list
// runs.
void setUpGrids(Ui::TKolvar1Form &ui, TDMR &dm, QWidget *window, const std::function<void()> &deleteRecord);

// Ctrl+PgDn and Ctrl+PgUp switch the window's pages whichever control has the focus (the grids
// take Page Up and Page Down for themselves); the list of the page shown then has the focus.
void setUpPageKeys(QWidget *window, QTabWidget *pages);

}  // namespace journal
