#pragma once

#include <QObject>
#include <QString>
#include <functional>

class TDMR;

namespace Ui {
class TKolvar1Form;
}

namespace journal {

// The period a list shows, named in its printed heading while the list's statement still
// begins with the one it was worked out for (quick filters only add to it).
struct ListPeriod {
    QString sql;
    QString text;
};

// The main window's ways of finding records: the journal's and the dossier list's filter
// panels (opaque, at the lower right of their grid, Enter applies them) and the journal's quick
// filters. It owns their behaviour; the window owns the lists.
class JournalFilterPanels : public QObject {
    Q_OBJECT

public:
    // storeEdits stores what was typed into the lists before they are read again; false: the
    // clerk went back to a refused row and the lists stay as they are.
    // The window keeps the panels for no longer than its form.
    JournalFilterPanels(Ui::TKolvar1Form &ui, TDMR &dm, std::function<bool()> storeEdits);

    // "Filter" of the tool bar and "Nájdi": the panel of the page shown, if it has one.
    void tbFilterClick();
    // Shows or hides a panel.
    void btnDennikFilterClick();
    void btnSpisyFilterClick();
    // Applies a panel to its list.
    void btnDennikFiltrujClick();
    void btnSpisyFiltrujClick();
    // The quick filters: each adds its condition to the journal's statement or takes it away.
    void popFilterNevybaveneClick();
    void popFilterNezaradeneClick();
    void popFilterSuvisiaceClick();
    void popFilterDOPClick();

signals:
    // A panel was applied: the period its list now shows.
    void journalFiltered(const journal::ListPeriod &period);
    void dossiersFiltered(const journal::ListPeriod &period);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setUpPanels();
    void placePanels();
    void clearJournalPanel();
    // Closes the journal, adds or takes away the fragment in its statement and opens it again.
    void toggleJournalFragment(const QString &fragment);

    Ui::TKolvar1Form &ui;
    TDMR &m_dm;
    std::function<bool()> m_storeEdits;
};

}  // namespace journal
