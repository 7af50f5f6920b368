#pragma once

#include "widgets/DBEdit.h"

#include <QDate>

namespace widgets {

// A masked date edit: two digits, the date separator, two digits, the separator, a fixed "20"
// and the last two digits of the year ("dd.mm.20yy" with the day and month in the order of the
// locale's short date format). Positions not typed show "_"; the edit text keeps the literals
// and holds a blank for every position not typed, so an empty edit reads "  .  .20  ".
// Unbound it serves filter panels; bound to a date field it writes the typed date, and an
// edit left blank clears the field. The full year may be typed: "01022024" and "01.02.2024"
// both give 01.02.2024.
class DBDateEdit : public DBEdit {
    Q_OBJECT

public:
    explicit DBDateEdit(QWidget *parent = nullptr);

    // Ten characters, literals kept, a blank for every position not typed.
    QString editText() const;
    // Every position typed.
    bool isComplete() const;
    // Nothing typed.
    bool isBlank() const;
    // The typed date; invalid when incomplete or not a date.
    QDate date() const;
    // Shows a date (a bound field is not written by this). An invalid date empties the edit;
    // a year outside 2000-2099 cannot be shown and leaves the year blank.
    void setDate(const QDate &date);
    // Back to the blank mask.
    void clearDate() { clear(); }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    QString fieldText(const db::Field &field) const override;
    QString textForField() const override;
    void showFieldText(const QString &text) override;

private:
    QString textOf(const QDate &date) const;
    bool dayFirst() const;
    void typeIntoYear(QChar typed);

    // Typing into a blank year from its first digit: the keys typed since, and the text and
    // caret the last key left (a change of either by anything else ends the run).
    bool m_yearRun = false;
    QString m_yearKeys;
    QString m_runText;
    int m_runCaret = -1;
};

}  // namespace widgets
