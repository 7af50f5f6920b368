#pragma once

#include "widgets/DBEdit.h"

#include <QComboBox>
#include <functional>

namespace widgets {

// A combo box bound to a field, or unbound. DropDown lets the user type any text, kept as
// typed (the items are suggestions, never completed into it); DropDownList allows only a choice
// from the items. The edit text survives changes of the item list, so OnDropDown can refill the
// items from what was typed.
// The number of rows shown when dropped down is QComboBox::maxVisibleItems.
class DBComboBox : public QComboBox {
    Q_OBJECT

public:
    enum class ComboStyle { DropDown, DropDownList };

    explicit DBComboBox(QWidget *parent = nullptr);
    ~DBComboBox() override;

    void setDataSource(db::DataSource *source);
    db::DataSource *dataSource() const { return m_link.dataSource(); }
    void setDataField(const QString &fieldName);
    QString dataField() const { return m_link.fieldName(); }
    db::Field *field() const { return m_link.field(); }

    ComboStyle comboStyle() const { return m_style; }
    void setComboStyle(ComboStyle style);
    // Items kept in alphabetical order (without case, the locale's collation); otherwise in
    // the order they were added.
    bool isSorted() const { return m_sorted; }
    void setSorted(bool sorted);
    // Typed text forced to upper case (DropDown only).
    CharCase charCase() const { return m_charCase; }
    void setCharCase(CharCase charCase);

    // Replaces the items, keeping the edit text (DropDown) or the chosen text (DropDownList).
    void setItems(const QStringList &items);
    QStringList items() const;

    // Called just before the list drops down, so a handler can fill the items.
    std::function<void(DBComboBox &)> OnDropDown;

    // Writes a pending change to the field; false when the field refused it.
    bool updateRecord() { return m_link.updateRecord(); }
    void reset() { m_link.reset(); }
    bool isFieldModified() const { return m_link.isModified(); }

    void showPopup() override;

signals:
    // The user changed the text: typed, picked an item, or a key moved the choice.
    void changed();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void userChanged();
    void showFieldText(const QString &text);
    void itemsInserted();
    void sortItems();
    void applyCharCase();

    FieldDataLink m_link;
    ComboStyle m_style = ComboStyle::DropDown;
    CharCase m_charCase = CharCase::Normal;
    bool m_sorted = false;
    bool m_sorting = false;
    QString m_textBeforeInsert;
};

}  // namespace widgets
