#pragma once

#include "db/DataSource.h"
#include "journal/AuditFindings.h"
#include "journal/ExportCommand.h"
#include "reports/PrintCommands.h"
#include "util/Progress.h"
#include "widgets/ProgressBar.h"

#include <QDialog>
#include <memory>

class TDMR;

namespace Ui {
class TKolvarKontrolaForm;
}

namespace audit {

// The audit's progress bar with a "Zrušiť" button, modal to the window, shown once the audit
// takes longer than delayMs; false once the user asked to stop.
util::Progress progressBar(QWidget *parent, int delayMs = widgets::ProgressDelayMs);

}  // namespace audit

// The findings of the journal audit, read-only, to be saved to a file or printed. Created once
// and shown modally through the dialog service.
class TKolvarKontrolaForm : public QDialog {
    Q_OBJECT

public:
    explicit TKolvarKontrolaForm(TDMR &dm, QWidget *parent = nullptr);
    ~TKolvarKontrolaForm() override;

    // Puts the audit's findings into the list; scope names what was checked.
    void setResult(const audit::Result &result, const QString &scope);

    void btnUlozitClick();
    void btnTlacClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    TDMR &m_dm;
    std::unique_ptr<Ui::TKolvarKontrolaForm> ui;
    audit::FindingsTable m_table;
    db::DataSource m_source;
    journal::ExportCommand m_export;
    reports::PrintCommands m_print;
};
