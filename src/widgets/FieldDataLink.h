#pragma once

#include "db/DataSource.h"

#include <QString>
#include <QVariant>
#include <functional>

class QFocusEvent;
class QKeyEvent;
class QLineEdit;
class QWidget;

namespace db {
class Field;
}

namespace widgets {

class FieldDataLink;

// True when the key would change an edit's text (typing, deleting, pasting, undoing).
bool isTextEditingKey(const QKeyEvent *event);
// Whether losing the focus this way means the user left the control (a popup such as the
// context menu, or another window taking over, does not).
bool leavesControl(const QFocusEvent *event);
// Lets an edit take no more characters than the field's column holds (any number without a
// field or for a column of no declared length). A masked edit keeps its mask's length.
void fitMaxLength(QLineEdit *edit, const db::Field *field);
// Greys a control bound to a closed dataset without touching enabled, read-only or palette,
// which belong to the window.
void paintClosedVeil(QWidget *control, const FieldDataLink &link);

// Binds a control to one field of a data source's dataset. The control supplies how its text
// is read and shown; the link keeps the user's pending change, starts editing the row through
// the data source and writes the field when asked.
class FieldDataLink : public db::DataLink {
public:
    QString fieldName() const { return m_fieldName; }
    void setFieldName(const QString &name);
    // Matched without case; null when inactive or when the dataset has no such field.
    db::Field *field() const;
    // The dataset's current row is in edit or insert mode.
    bool editing() const;
    // The user could change the field: open dataset, field present and writable, link writable.
    bool canModify() const;

    // The control's text was changed by the user and not written yet.
    bool isModified() const { return m_modified; }
    void setModified() { m_modified = true; }
    // Puts the row into edit mode for the user's first change; false when the data source or
    // the field does not allow it (AutoEdit off, read-only) or a rule refused it (shown).
    bool edit();
    // Writes the pending text into the field. A refused value is shown in the error box and
    // the control shows the field's value again; returns false then.
    bool updateRecord();
    // Drops the pending change and shows the field's value.
    void reset();
    // The keys every bound text control handles alike: Esc reverts, Enter writes, typing starts
    // an edit. True when the key was consumed.
    bool keyPressed(QKeyEvent *event, bool typingAllowed, QLineEdit *lineEdit);

    // Supplied by the control. readText may throw EKolvarError for text it cannot offer.
    std::function<QString()> readText;
    // A control that knows the value itself (a date edit) writes it without its text form,
    // which then never depends on the locale; may throw like readText.
    std::function<QVariant()> readValue;
    std::function<void(const QString &)> showText;
    // How the field is shown; Field::AsString when not set.
    std::function<QString(const db::Field &)> fieldText;
    // The dataset was opened or closed.
    std::function<void()> activeChanged;

protected:
    void ActiveChanged() override;
    void DataSetChanged() override;
    void DataSetScrolled(int distance) override;
    void RecordChanged(db::Field *field) override;
    void UpdateData() override;

private:
    void refresh();
    QVariant controlValue() const;

    QString m_fieldName;
    bool m_modified = false;
    bool m_busy = false;  // the link is changing the dataset itself; don't reload the control
};

// The binding every control of one field offers (edit, combo box, text): its data source, its
// field name and the field, and the pending change. Detaches the control before the link lets
// go of the data source, so no notice reaches a control being destroyed.
class BoundField {
public:
    void setDataSource(db::DataSource *source) { m_link.setDataSource(source); }
    db::DataSource *dataSource() const { return m_link.dataSource(); }
    void setDataField(const QString &fieldName) { m_link.setFieldName(fieldName); }
    QString dataField() const { return m_link.fieldName(); }
    db::Field *field() const { return m_link.field(); }

    // Writes a pending change to the field (a dialog's OK calls it for the focused control
    // before posting); false when the field refused it.
    bool updateRecord() { return m_link.updateRecord(); }
    // Shows the field's value again, dropping a pending change.
    void reset() { m_link.reset(); }
    bool isFieldModified() const { return m_link.isModified(); }

protected:
    BoundField() = default;
    ~BoundField()
    {
        m_link.showText = nullptr;
        m_link.activeChanged = nullptr;
        m_link.setDataSource(nullptr);
    }
    BoundField(const BoundField &) = delete;
    BoundField &operator=(const BoundField &) = delete;

    FieldDataLink m_link;
};

}  // namespace widgets
