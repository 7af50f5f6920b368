#include "journal/JournalFilterPanels.h"

#include "ui_Kolvar1.h"

#include "data/KolvarDM.h"
#include "journal/JournalSql.h"
#include "widgets/ActionHandler.h"
#include "widgets/CharCase.h"
#include "widgets/DBDateEdit.h"
#include "widgets/DialogService.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QKeyEvent>
#include <QScrollBar>

namespace journal {

namespace {

// A filter's dates: one typed in part is left out, one that cannot exist (31.02.) is refused
// with a message naming it, and the panel stays as typed for correcting.
bool filterDatesUsable(std::initializer_list<widgets::DBDateEdit *> edits)
{
    for (widgets::DBDateEdit *edit : edits) {
        if (edit->isComplete() && !edit->date().isValid()) {
            widgets::showError(edit->refusal(), QStringLiteral("Filter"));
            edit->setFocus();
            return false;
        }
    }
    return true;
}

// Shows or hides a panel; shown, it is drawn over its grid and its first field has the focus.
void togglePanel(QWidget *panel, QWidget *firstField)
{
    panel->setVisible(!panel->isVisible());
    if (panel->isVisible()) {
        panel->raise();
        firstField->setFocus();
    }
}

// Enter in any control of a panel presses its button, also where the control itself would
// take Enter for nothing (a date edit not typed in full, a list, an option).
class EnterPressesButton : public QObject {
public:
    EnterPressesButton(QWidget *panel, QAbstractButton *button) : QObject(panel), m_button(button)
    {
        for (QWidget *w : panel->findChildren<QWidget *>())
            w->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        // Enter in an open list picks its item.
        if (auto *combo = qobject_cast<QComboBox *>(watched); combo && combo->view()->isVisible())
            return false;
        if (auto *view = qobject_cast<QAbstractItemView *>(watched); view && view->isVisible() && view->window() != m_button->window())
            return false;
        if (m_button->isEnabled() && m_button->isVisible())
            m_button->click();
        return true;
    }

private:
    QAbstractButton *m_button;
};

}  // namespace

JournalFilterPanels::JournalFilterPanels(Ui::TKolvar1Form &form, TDMR &dm, std::function<bool()> storeEdits)
    : ui(form), m_dm(dm), m_storeEdits(std::move(storeEdits))
{
    setUpPanels();
    for (QAction *a : {ui.tbFilter, ui.mnuNajdi})
        widgets::onTriggered(a, this, [this] { tbFilterClick(); });
    connect(ui.btnDennikFilter, &QPushButton::clicked, this, &JournalFilterPanels::btnDennikFilterClick);
    connect(ui.btnDennikFiltruj, &QPushButton::clicked, this, &JournalFilterPanels::btnDennikFiltrujClick);
    connect(ui.btnSpisyFilter, &QPushButton::clicked, this, &JournalFilterPanels::btnSpisyFilterClick);
    connect(ui.btnSpisyFiltruj, &QPushButton::clicked, this, &JournalFilterPanels::btnSpisyFiltrujClick);
    // Record and dossier numbers, addressees and departments are kept in capitals.
    for (QLineEdit *edit : {ui.filterC_POSTY, ui.filterAdresat, ui.filterSpisyID_SPISU, ui.filterSpisyUTVAR})
        edit->setValidator(new widgets::UpperCaseValidator(edit));
    // Errors of the quick filters reach the error box; the journal then stays closed.
    widgets::onTriggered(ui.popFilterNevybavene, this, [this] { popFilterNevybaveneClick(); });
    widgets::onTriggered(ui.popFilterNezaradene, this, [this] { popFilterNezaradeneClick(); });
    widgets::onTriggered(ui.popFilterSuvisiace, this, [this] { popFilterSuvisiaceClick(); });
    widgets::onTriggered(ui.popFilterDOP, this, [this] { popFilterDOPClick(); });
}

void JournalFilterPanels::setUpPanels()
{
    const std::pair<QGroupBox *, QPushButton *> panels[] = {{ui.gbFilter, ui.btnDennikFiltruj},
                                                            {ui.gbSpisyFilter, ui.btnSpisyFiltruj}};
    for (const auto &[panel, button] : panels) {
        // Drawn over the grid: opaque, so the rows do not show through its texts.
        panel->setAutoFillBackground(true);
        panel->setBackgroundRole(QPalette::Window);
        new EnterPressesButton(panel, button);
    }
    // A date edit as wide as a date, the other fields take the panel's width.
    for (QLineEdit *date : {ui.filterD_POSTY1, ui.filterD_POSTY2, ui.filterSpisyD_VYSTAV1, ui.filterSpisyD_VYSTAV2})
        date->setFixedWidth(date->fontMetrics().horizontalAdvance(QStringLiteral("00.00.00000")) + 16);
    for (QGroupBox *panel : {ui.gbFilter, ui.gbSpisyFilter})
        panel->setMinimumWidth(panel->fontMetrics().averageCharWidth() * 60);
    for (QWidget *page : {ui.tabKolvar, ui.tabRSpisy})
        page->installEventFilter(this);
}

void JournalFilterPanels::placePanels()
{
    const std::pair<QGroupBox *, widgets::DBGrid *> panels[] = {{ui.gbFilter, ui.DBgDennik}, {ui.gbSpisyFilter, ui.DBgSpisy}};
    for (const auto &[panel, grid] : panels) {
        // At the lower right of the rows, clear of the scroll bars, never above the grid's top.
        const QSize size = panel->sizeHint().expandedTo(panel->minimumSizeHint()).expandedTo(panel->minimumSize());
        const QRect rows = grid->geometry();
        const int margin = 12;
        const int x = std::max(rows.left(), rows.right() - grid->verticalScrollBar()->sizeHint().width() - margin - size.width());
        const int y = std::max(rows.top(), rows.bottom() - grid->horizontalScrollBar()->sizeHint().height() - margin - size.height());
        panel->setGeometry(QRect(QPoint(x, y), size));
    }
}

bool JournalFilterPanels::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == ui.tabKolvar || watched == ui.tabRSpisy)
        && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show))
        placePanels();
    return QObject::eventFilter(watched, event);
}

void JournalFilterPanels::tbFilterClick()
{
    if (ui.pcKolvar->currentWidget() == ui.tabRSpisy)
        btnSpisyFilterClick();
    else if (ui.pcKolvar->currentWidget() == ui.tabKolvar)
        btnDennikFilterClick();
}

void JournalFilterPanels::btnDennikFilterClick()
{
    togglePanel(ui.gbFilter, ui.filterD_POSTY1);
}

void JournalFilterPanels::btnSpisyFilterClick()
{
    togglePanel(ui.gbSpisyFilter, ui.filterSpisyD_VYSTAV1);
}

void JournalFilterPanels::btnDennikFiltrujClick()
{
    if (!filterDatesUsable({ui.filterD_POSTY1, ui.filterD_POSTY2}) || !m_storeEdits())
        return;
    JournalFilterFields fields;
    fields.dateFrom = ui.filterD_POSTY1->editText();
    fields.dateTo = ui.filterD_POSTY2->editText();
    fields.id = ui.filterC_POSTY->text();
    fields.sender = ui.filterOdosielatel->text();
    fields.addressee = ui.filterAdresat->text();
    fields.subject = ui.filterObsah->text();
    fields.invoiceNumber = ui.filterC_FA->text();
    fields.amount = ui.filterHODNOTA->text();
    fields.mark = ui.filterZNACKA->currentText();
    fields.type3 = ui.filterTYP3->currentIndex() >= 0 ? ui.filterTYP3->currentText() : QString();
    db::Query &q = m_dm.QKolvar;
    // A filter that cannot be applied shows the empty list, without a message.
    try {
        journalsql::reopen(q, journalsql::filter(m_dm, fields, m_dm.Podatelna, m_dm.Today()));
    } catch (...) {
        try {
            journalsql::reopen(q, journalsql::emptyList());
        } catch (...) {
            q.Close();
        }
    }
    emit journalFiltered({GetSQL(q), journalsql::filterPeriod(fields, m_dm.Today())});
    clearJournalPanel();
    ui.gbFilter->hide();
}

void JournalFilterPanels::btnSpisyFiltrujClick()
{
    if (!filterDatesUsable({ui.filterSpisyD_VYSTAV1, ui.filterSpisyD_VYSTAV2}))
        return;
    DossierFilterFields fields;
    fields.dateFrom = ui.filterSpisyD_VYSTAV1->editText();
    fields.dateTo = ui.filterSpisyD_VYSTAV2->editText();
    fields.id = ui.filterSpisyID_SPISU->text();
    fields.unit = ui.filterSpisyUTVAR->text();
    fields.text = ui.filterSpisyPOPIS->text();
    fields.openOnly = ui.filterSpisyOtvorene->isChecked();
    if (!m_storeEdits())
        return;
    db::Query &d = m_dm.QRSpisy;
    d.Close();
    // Refused, the list stays empty and the typed conditions stay for correcting.
    if (!widgets::showingErrors([&] { journalsql::reopen(d, journalsql::dossierFilter(m_dm, fields, m_dm.Podatelna)); }))
        return;
    emit dossiersFiltered({GetSQL(d), journalsql::dossierFilterPeriod(fields)});
    ui.filterSpisyID_SPISU->clear();
    ui.filterSpisyUTVAR->clear();
    ui.filterSpisyPOPIS->clear();
    ui.gbSpisyFilter->hide();
}

void JournalFilterPanels::clearJournalPanel()
{
    ui.filterD_POSTY1->clearDate();
    ui.filterD_POSTY2->clearDate();
    for (QLineEdit *edit : {ui.filterC_POSTY, ui.filterOdosielatel, ui.filterAdresat, ui.filterObsah, ui.filterC_FA,
                            ui.filterHODNOTA})
        edit->clear();
    ui.filterZNACKA->setCurrentIndex(-1);
    ui.filterZNACKA->setEditText(QString());
    ui.filterTYP3->setCurrentIndex(-1);
}

void JournalFilterPanels::toggleJournalFragment(const QString &fragment)
{
    if (!m_storeEdits())
        return;
    db::Query &q = m_dm.QKolvar;
    journalsql::reopen(q, journalsql::toggleFragment(GetSQL(q), fragment));
}

void JournalFilterPanels::popFilterNevybaveneClick()
{
    toggleJournalFragment(journalsql::unresolvedInternalFragment());
}

void JournalFilterPanels::popFilterNezaradeneClick()
{
    toggleJournalFragment(journalsql::unfiledFragment());
}

void JournalFilterPanels::popFilterSuvisiaceClick()
{
    const db::Query &q = m_dm.QKolvar;
    // Formed from the current record before the journal closes.
    const QString parent =
        q.Active() && !q.IsEmpty() ? q.FieldByName(QStringLiteral("id_rodica")).AsString() : QString();
    toggleJournalFragment(journalsql::relatedFragment(m_dm, parent));
}

void JournalFilterPanels::popFilterDOPClick()
{
    toggleJournalFragment(journalsql::recommendedFragment());
}

}  // namespace journal
