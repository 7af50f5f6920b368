#pragma once

#include "widgets/CharCase.h"
#include "widgets/FieldDataLink.h"

#include <QComboBox>
#include <functional>

namespace widgets {

// A combo box bound to a field, or unbound. DropDown lets the user type any text, kept as
// typed (the items are suggestions, never completed into it); DropDownList allows only a choice
// from the items. The edit text survives changes of the item list, so OnDropDown can refill the
// items from what was typed.
// The number of rows shown when dropped down is QComboBox::maxVisibleItems.
class DBComboBox : public QComboBox, public BoundField {
    Q_OBJECT

public:
    enum class ComboStyle { DropDown, DropDownList };

    explicit DBComboBox(QWidget *parent = nullptr);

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
    // Replaces the items; the dropped-down list shows each item's description (when it has
    // one) in place of its text, which stays the value chosen: "A1-05 Sťažnosti (5 rokov)" for
    // the mark A1-05.
    void setItems(const QStringList &items, const QStringList &descriptions);
    // The description shown for item i; empty when it has none.
    QString itemDescription(int i) const;

    // Called just before the list drops down, so a handler can fill the items.
    std::function<void(DBComboBox &)> OnDropDown;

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

    ComboStyle m_style = ComboStyle::DropDown;
    CharCase m_charCase = CharCase::Normal;
    bool m_sorted = false;
    bool m_sorting = false;
    QString m_textBeforeInsert;
};

}  // namespace widgets
