#pragma once

#include <QDialog>
#include <memory>

class TDMR;

namespace Ui {
class TKolvarZmenyForm;
}

// The history window: the change log of the journal's current record, read afresh each time
// the window is shown. Created once and shown modally through the dialog service.
class TKolvarZmenyForm : public QDialog {
    Q_OBJECT

public:
    explicit TKolvarZmenyForm(TDMR &dm, QWidget *parent = nullptr);
    ~TKolvarZmenyForm() override;

    void FormShow();
    void FormHide();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    TDMR &m_dm;
    std::unique_ptr<Ui::TKolvarZmenyForm> ui;
};
