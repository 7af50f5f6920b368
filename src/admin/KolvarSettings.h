#pragma once

#include <QDate>
#include <QDialog>
#include <memory>

class TDMR;

namespace Ui {
class TKolvarSettingsForm;
}

// The administrator's dialog: the code tables in grids, written on OK and given up otherwise,
// and the purge of old records.
class TKolvarSettingsForm : public QDialog {
    Q_OBJECT

public:
    explicit TKolvarSettingsForm(TDMR &dm, QWidget *parent = nullptr);
    ~TKolvarSettingsForm() override;

    void FormShow();
    // Writes the code tables (OK) or gives their changes up; false when a table was refused
    // (shown) and its changes still wait.
    bool FormClose(int result);
    void btnZmazatstareClick();

    // The day before which records are purged: today moved back by whole years of calendar
    // months, a missing day becoming the month's last.
    static QDate purgeCutoff(const QDate &today, int years);

    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    TDMR &m_dm;
    std::unique_ptr<Ui::TKolvarSettingsForm> ui;
};
