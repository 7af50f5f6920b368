#pragma once

#include <QDialog>
#include <QString>
#include <QVariant>
#include <memory>
#include <vector>

class QKeyEvent;
class TDMR;

namespace widgets {
class DBComboBox;
class DBEdit;
}  // namespace widgets

namespace Ui {
class TKolvarDForm;
}

// The record detail dialog: the one registry record that QKolvar holds in insert or edit state,
// its invoice data, assignment, resolution and attachments. Created once and reused.
class TKolvarDForm : public QDialog {
    Q_OBJECT

public:
    explicit TKolvarDForm(TDMR &dm, QWidget *parent = nullptr);
    ~TKolvarDForm() override;

    // QKolvar is in insert or edit state. Shows the dialog; true when the user confirmed and the
    // record was written. Otherwise the record's changes and the attachment rows added meanwhile
    // are discarded.
    bool EditRecord();

    // Set by the main window from the user's write right in the office: whether OK may write
    // the record. The dialog never changes it itself.
    void setWriteAllowed(bool allowed);
    // Set by the main window when the program was started with the switch that lets the record
    // date be changed.
    void setRecordDateEditable(bool editable);
    // Attachment files go into folder, below it into subDir (the year), instead of the database.
    void setAttachmentFolder(const QString &folder, const QString &subDir);

    // The registry marks of a record type into the mark combo; nothing is done when the list
    // already shows that type's marks.
    void FillMarks(const QString &type);
    // Up to 30 earlier values of the combo's column that begin with its text.
    void FillSuggestions(widgets::DBComboBox &combo);

    // OK: writes the record; a record the rules or the database refuse keeps the dialog open.
    void accept() override;

protected:
    // The close box asks before changes are lost (Esc and "Zrušiť" discard them, as asked).
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate();
    void FormShow();
    // True when the key was handled.
    bool FormKeyDown(QKeyEvent *event);
    void DBComboZNACKADropDown();
    void DBComboZNACKAChange();
    void DBcomboKOMU_PRIDELExit();
    void labelD_PRIDELClick();
    void labelD_VYBAVClick();
    void btnAttachClick();
    void btnScanClick();
    void mnuPoznamkaClick();

    void setUpByType(const QString &type);
    void setEnabledStates(bool canEdit);
    // today's date into a date column whose edit is empty
    void fillToday(widgets::DBEdit &edit);
    void importDroppedFiles(const QStringList &paths);
    // Cancel: the record's changes go, with anything a refused write of them left waiting.
    void discardRecord();
    // Whether the record or its attachments differ from what the dialog showed at first; the
    // focused control hands over what was typed into it first.
    bool hasUnsavedChanges();

    TDMR &m_dm;
    std::unique_ptr<Ui::TKolvarDForm> ui;
    bool m_written = false;
    bool m_dropTarget = false;
    QObject *m_keyPreview = nullptr;  // sees key presses before the focused control
    bool m_refusedWrite = false;  // a write of this record was refused while the dialog was open
    std::vector<QVariant> m_shownValues;  // the record as the dialog showed it at first
    int m_shownAttachmentChanges = 0;
};
