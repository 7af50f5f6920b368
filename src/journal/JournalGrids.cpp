/*
 * Sets up, once, the main window's pictures, its three record lists and its page-switching keys.
 * setUpIcons gives each command, page tab and the tool bar a picture from journalIcon. setUpGrids
 * binds the dossier grid to DSRSpisy and both journal grids to DSKolvar, so those two show one
 * query. It also fits their columns to the window's font and installs the row-style, edit-check
 * and delete hooks and the popups. setUpPageKeys adds window-wide shortcuts that cycle the tabs
 * and hand the focus to the new page's grid.
 */
#include "journal/JournalGrids.h"

#include "ui_Kolvar1.h"

#include "data/KolvarDM.h"
#include "journal/JournalColumns.h"
#include "journal/JournalIcons.h"
#include "journal/JournalRowStyle.h"

#include <QMenu>
#include <QShortcut>

namespace journal {

void setUpIcons(Ui::TKolvar1Form &ui)
{
    using I = JournalIcon;
    // Each action is paired with the picture it shows. Several pictures serve more than one
    // command, such as Outgoing for both new outgoing mail and reply, and New for submenus and the
    // journal tab.
    const std::pair<QAction *, I> icons[] = {
        {ui.tbDPosta, I::Incoming},        {ui.tbOPosta, I::Outgoing},          {ui.tbIPosta, I::Internal},
        {ui.tbOtvor, I::Edit},             {ui.tbZmaz, I::Delete},              {ui.tbTlac, I::Print},
        {ui.tbFilter, I::Filter},          {ui.tbKoniec, I::Exit},              {ui.tbPomoc, I::Manual},
        {ui.PostaNova1->menuAction(), I::New}, {ui.mnuDPosta1, I::Incoming},    {ui.mnuOPosta1, I::Outgoing},
        {ui.mnuIPosta1, I::Internal},      {ui.mnuKopia1, I::Copy},             {ui.mnuSuvisiaca1, I::RelatedRecord},
        {ui.mnuOdpoved1, I::Outgoing},     {ui.PostaOprav1, I::Edit},           {ui.PostaZmaz1, I::Delete},
        {ui.PostaTlac->menuAction(), I::Print}, {ui.PostaExport1->menuAction(), I::Export},
        {ui.popDennikNovy->menuAction(), I::New}, {ui.popDPosta, I::Incoming},  {ui.popOPosta, I::Outgoing},
        {ui.popIPosta, I::Internal},       {ui.popKopia, I::Copy},              {ui.popSuvisiaca, I::RelatedRecord},
        {ui.popOdpoved, I::Outgoing},      {ui.popDennikOprav, I::Edit},        {ui.popDennikZmaz, I::Delete},
        {ui.popDennikFilter->menuAction(), I::Filter}, {ui.popDennikTlac, I::Print}, {ui.popDennikZmeny, I::History},
        {ui.popDennikSpis->menuAction(), I::Dossiers}, {ui.popKoniec, I::Exit},
        {ui.popSpisyZaznamy, I::New},      {ui.popSpisyNovy, I::Dossiers},      {ui.popSpisyVloz->menuAction(), I::New},
        {ui.popSpisyVlozDPosta, I::Incoming}, {ui.popSpisyVlozOPosta, I::Outgoing}, {ui.popSpisyVlozIPosta, I::Internal},
        {ui.popSpisyVlozExist, I::ExistingRecord}, {ui.popSpisyOprav, I::Edit}, {ui.popSpisyZmaz, I::Delete},
        {ui.popSpisyTlac, I::Print},       {ui.popNevybaveneOtvor, I::Edit},
    };
    for (const auto &[action, icon] : icons)
        action->setIcon(journalIcon(icon));
    // Tabs are looked up by their page widget, so the icons stay right even if the tabs are
    // reordered in the form.
    ui.pcKolvar->setTabIcon(ui.pcKolvar->indexOf(ui.tabRSpisy), journalIcon(I::Dossiers));
    ui.pcKolvar->setTabIcon(ui.pcKolvar->indexOf(ui.tabKolvar), journalIcon(I::New));
    ui.pcKolvar->setTabIcon(ui.pcKolvar->indexOf(ui.tabNevybavene), journalIcon(I::Unresolved));
    ui.ToolBar1->setIconSize(QSize(24, 24));
}

void setUpGrids(Ui::TKolvar1Form &ui, TDMR &dm, QWidget *window, const std::function<void()> &deleteRecord)
{
    // The width of one digit in the window's font is the unit fittedColumns uses to turn column
    // sizes into pixels, so the columns follow the font the desktop sets.
    const int digitWidth = window->fontMetrics().horizontalAdvance(QLatin1Char('0'));
    ui.DBgSpisy->setDataSource(&dm.DSRSpisy);
    // Protected columns come from the data module; fittedColumns gets them with the layout, and
    // the grid receives whatever it returns.
    ui.DBgSpisy->setColumns(fittedColumns(dossierColumns(), TDMR::ProtectedDossierColumns(), digitWidth));
    ui.DBgSpisy->setAlternateRowColor(QColor(0xFF, 0xFA, 0xCD));
    ui.DBgSpisy->setDrawCellHook([](int row, const db::Field *, db::Query &query, widgets::CellStyle &style) {
        rowstyle::dossierCell(query, row, style);
    });

    // A click on a column's title sorts the list through the database.
    ui.DBgSpisy->setSortable(true);
    // The journal and the unresolved list share DSKolvar, so they show the same query's rows;
    // whatever the window does to QKolvar changes both.
    for (auto [grid, columns] : {std::pair{ui.DBgDennik, journalColumns()}, std::pair{ui.DBgNevybavene, unresolvedColumns()}}) {
        grid->setSortable(true);
        grid->setDataSource(&dm.DSKolvar);
        grid->setColumns(fittedColumns(columns, TDMR::ProtectedRecordColumns(), digitWidth));
        // What may be typed in place obeys the detail dialog's rules (control code, edit policy).
        grid->setEditCheck([&dm](const db::Field &field) { dm.checkInPlaceEdit(field.FieldName()); });
        grid->setAlternateRowColor(QColor(0xF0, 0xF0, 0xF0));
        grid->setBooleanCheckBoxes(true);
        grid->setDrawCellHook([](int row, const db::Field *field, db::Query &query, widgets::CellStyle &style) {
            rowstyle::journalCell(query, row, field, style);
        });
        // Deleting a record from the grid obeys the same checks as the delete command.
        grid->setDeleteHook(deleteRecord);
        // A new record is made by the new-record commands (numbered, reserved, completed in its
        // dialog, logged); a row typed at the end of the list would bypass all of them.
        grid->setAllowInsert(false);
    }

    // Each grid opens its own popup menu at the clicked point; the grid's custom context-menu
    // signal replaces the default menu.
    const std::pair<widgets::DBGrid *, QMenu *> popups[] = {
        {ui.DBgSpisy, ui.popupRSpisy}, {ui.DBgDennik, ui.popupKolvar}, {ui.DBgNevybavene, ui.popupNevybavene}};
    for (const auto &[grid, menu] : popups) {
        grid->setContextMenuPolicy(Qt::CustomContextMenu);
        // The position is mapped from the grid's viewport to screen coordinates, because
        // QMenu::popup takes global coordinates.
        QObject::connect(grid, &QWidget::customContextMenuRequested, window,
                         [grid, menu](const QPoint &pos) { menu->popup(grid->viewport()->mapToGlobal(pos)); });
    }
}

void setUpPageKeys(QWidget *window, QTabWidget *pages)
{
    // The step wraps around in both directions; adding count first keeps the operand of %
    // non-negative. With 3 pages on page 0, Ctrl+PgUp gives (0 - 1 + 3) % 3 = 2, the last page.
    const auto switchPage = [pages](int step) {
        const int count = pages->count();
        pages->setCurrentIndex((pages->currentIndex() + step + count) % count);
        // The keys go on to the list of the page now shown.
        if (QWidget *page = pages->currentWidget()) {
            // The first DBGrid found among the page's descendants takes the focus; a page without
            // a grid leaves the focus where it is.
            if (auto *grid = page->findChild<widgets::DBGrid *>())
                grid->setFocus();
        }
    };
    // Parented to the window, so the shortcuts live as long as it does.
    auto *next = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_PageDown), window);
    auto *previous = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_PageUp), window);
    // WindowShortcut makes the keys work from any child control of the window, not only from the
    // control that has the focus.
    for (QShortcut *shortcut : {next, previous})
        shortcut->setContext(Qt::WindowShortcut);
    QObject::connect(next, &QShortcut::activated, window, [switchPage] { switchPage(1); });
    QObject::connect(previous, &QShortcut::activated, window, [switchPage] { switchPage(-1); });
}

}  // namespace journal
