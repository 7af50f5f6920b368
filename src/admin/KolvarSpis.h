#pragma once

#include <QDialog>
#include <QString>
#include <memory>

class TDMR;

namespace Ui {
class TRSpisForm;
}

// The dossier dialog: edits the row QRSpisy holds in edit or insert state, and transfers a
// dossier still open from an earlier year to a new number.
class TRSpisForm : public QDialog {
    Q_OBJECT

public:
    explicit TRSpisForm(TDMR &dm, QWidget *parent = nullptr);
    ~TRSpisForm() override;

    // Shows the dialog modally. True when the user confirmed with OK and the dossier (and, after
    // a transfer, its records) was written; otherwise the pending changes are given up.
    bool EditSpis();
    // Offers the registry marks of record type typ and of no type; keeps the list it has when
    // the marks query still shows exactly those.
    void FillMarks(const QString &typ);

    void DBcbZNACKAExit();
    void labelD_VYBAVClick();
    void btnPrenesClick();
    void BtnZapisClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Hands what the bound controls hold to the row; false when a value was refused (shown).
    bool writeControls();

    TDMR &m_dm;
    std::unique_ptr<Ui::TRSpisForm> ui;
    QString m_oldNo;
};
