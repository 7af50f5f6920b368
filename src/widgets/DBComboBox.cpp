#include "widgets/DBComboBox.h"

#include "db/Field.h"
#include "widgets/DialogService.h"

#include <QCollator>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QSignalBlocker>
#include <QAbstractItemView>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QValidator>
#include <algorithm>

namespace widgets {

DBComboBox::DBComboBox(QWidget *parent) : QComboBox(parent)
{
    m_link.readText = [this] { return currentText(); };
    m_link.showText = [this](const QString &text) {
        fitMaxLength(lineEdit(), m_link.field());
        showFieldText(text);
    };
    m_link.activeChanged = [this] { update(); };
    setComboStyle(ComboStyle::DropDown);
    connect(this, &QComboBox::activated, this, &DBComboBox::userChanged);
    connect(model(), &QAbstractItemModel::rowsAboutToBeInserted, this, [this] {
        if (!m_sorting)
            m_textBeforeInsert = currentText();
    });
    connect(model(), &QAbstractItemModel::rowsInserted, this, &DBComboBox::itemsInserted);
}

void DBComboBox::setComboStyle(ComboStyle style)
{
    m_style = style;
    const QString text = currentText();
    setEditable(style == ComboStyle::DropDown);
    if (QLineEdit *edit = lineEdit()) {
        // Typed text is the value; it never becomes an item by itself. Qt's default completer
        // would finish "PO" as "POŠTOU", and while it is set, leaving the edit also swaps the text
        // for an item that matches it without case; without it only an exact match is chosen.
        setCompleter(nullptr);
        setInsertPolicy(QComboBox::NoInsert);
        connect(edit, &QLineEdit::textEdited, this, &DBComboBox::userChanged, Qt::UniqueConnection);
        applyCharCase();
    }
    if (m_link.dataSource())
        m_link.reset();
    else
        showFieldText(text);
}

void DBComboBox::setSorted(bool sorted)
{
    m_sorted = sorted;
    if (sorted)
        sortItems();
}

void DBComboBox::setCharCase(CharCase charCase)
{
    m_charCase = charCase;
    applyCharCase();
}

void DBComboBox::applyCharCase()
{
    if (!lineEdit())
        return;
    if (m_charCase == CharCase::Upper) {
        setValidator(new UpperCaseValidator(this));
        if (currentText() != currentText().toUpper())
            setEditText(currentText().toUpper());
    } else {
        setValidator(nullptr);
    }
}

void DBComboBox::setItems(const QStringList &list)
{
    const QString text = currentText();
    {
        QSignalBlocker block(this);
        clear();
        addItems(list);
    }
    if (m_link.dataSource() && !m_link.isModified())
        m_link.reset();
    else
        showFieldText(text);
}

namespace {

constexpr int DescriptionRole = Qt::UserRole + 41;

// Draws an item of the dropped-down list by its description.
class DescriptionDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const QString description = index.data(DescriptionRole).toString();
        if (!description.isEmpty())
            option->text = description;
    }
};

}  // namespace

void DBComboBox::setItems(const QStringList &list, const QStringList &descriptions)
{
    setItems(list);
    if (!dynamic_cast<DescriptionDelegate *>(view()->itemDelegate()))
        view()->setItemDelegate(new DescriptionDelegate(view()));
    int widest = 0;
    const QFontMetrics metrics(view()->font());
    for (int i = 0; i < count(); ++i) {
        const QString description = descriptions.value(i);
        setItemData(i, description.isEmpty() ? QVariant() : QVariant(description), DescriptionRole);
        widest = std::max(widest, metrics.horizontalAdvance(description.isEmpty() ? itemText(i) : description));
    }
    // The list is as wide as its longest description, the box itself keeps its width.
    view()->setMinimumWidth(widest + 2 * metrics.averageCharWidth() + view()->verticalScrollBar()->sizeHint().width());
}

QString DBComboBox::itemDescription(int i) const
{
    return itemData(i, DescriptionRole).toString();
}

QStringList DBComboBox::items() const
{
    QStringList out;
    for (int i = 0; i < count(); ++i)
        out << itemText(i);
    return out;
}

void DBComboBox::showFieldText(const QString &text)
{
    const int index = findText(text, Qt::MatchFixedString | Qt::MatchCaseSensitive);
    if (isEditable()) {
        // Choosing the matching item (or none) first keeps the list's highlight in step.
        if (index != currentIndex())
            setCurrentIndex(index);
        if (currentText() != text)
            setEditText(text);
    } else {
        setCurrentIndex(index);
    }
}

void DBComboBox::itemsInserted()
{
    if (m_sorting)
        return;
    if (m_sorted)
        sortItems();
    // Adding items to an empty list selects the first one; the text stays what it was (a bound
    // combo shows its field).
    if (m_link.dataSource() && !m_link.isModified())
        m_link.reset();
    else if (currentText() != m_textBeforeInsert)
        showFieldText(m_textBeforeInsert);
}

void DBComboBox::sortItems()
{
    auto *items = qobject_cast<QStandardItemModel *>(model());
    if (!items || m_sorting || items->rowCount() < 2)
        return;
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    auto less = [&](const QStandardItem *a, const QStandardItem *b) {
        return collator.compare(a->text(), b->text()) < 0;
    };
    const int n = items->rowCount();
    QList<QStandardItem *> rows;
    for (int i = 0; i < n; ++i)
        rows << items->item(i);
    if (std::is_sorted(rows.begin(), rows.end(), less))
        return;

    const QString text = currentText();
    m_sorting = true;
    {
        QSignalBlocker block(this);
        // Moving the items keeps the rows, so the view and the current index see data changes only.
        for (int i = 0; i < n; ++i)
            rows[i] = items->takeItem(i);
        std::stable_sort(rows.begin(), rows.end(), less);
        for (int i = 0; i < n; ++i)
            items->setItem(i, rows[i]);
        showFieldText(text);
    }
    m_sorting = false;
}

void DBComboBox::userChanged()
{
    if (m_link.dataSource()) {
        if (!m_link.editing() && !m_link.edit()) {
            m_link.reset();
            return;
        }
        m_link.setModified();
    }
    emit changed();
    // A choice from the list is complete as it is.
    if (m_style == ComboStyle::DropDownList)
        m_link.updateRecord();
}

void DBComboBox::showPopup()
{
    if (OnDropDown) {
        const QString text = currentText();
        showingErrors([this] { OnDropDown(*this); });
        // Refilling the items must not take away what the user typed.
        if (isEditable()) {
            QSignalBlocker block(this);
            showFieldText(text);
        }
    }
    QComboBox::showPopup();
}

void DBComboBox::keyPressEvent(QKeyEvent *event)
{
    if (!m_link.dataSource()) {
        QComboBox::keyPressEvent(event);
        return;
    }
    if (m_link.keyPressed(event, isEditable(), lineEdit()))
        return;
    QComboBox::keyPressEvent(event);
}

void DBComboBox::focusOutEvent(QFocusEvent *event)
{
    QComboBox::focusOutEvent(event);
    if (leavesControl(event))
        m_link.updateRecord();
}

void DBComboBox::paintEvent(QPaintEvent *event)
{
    QComboBox::paintEvent(event);
    paintClosedVeil(this, m_link);
}

}  // namespace widgets
