#pragma once

#include "widgets/DBEdit.h"

#include <QDate>

namespace widgets {

// A masked date edit: day, month and year in the order and with the separator of the locale's
// short date format ("dd.mm.yyyy", "mm/dd/yyyy", "yyyy-mm-dd"). The year has four places, and
// an empty edit shows "20" in the first two, so an empty edit reads "  .  .20  ". Positions
// not typed show "_"; the edit text keeps the separators and holds a blank for every position
// not typed.
// The year is typed as the clerk knows it: two digits ("131226": 13.12.2026) or four
// ("13122026", "13.12.1998"), with or without the separators; whatever the year showed before
// is replaced. Unbound it serves filter panels; bound to a date field it writes the typed date
// (never its text, so the locale cannot change it), an edit left blank clears the field, and a
// date that is half typed or cannot exist (31.02.) is refused with a message naming the field.
class DBDateEdit : public DBEdit {
    Q_OBJECT
    // What the messages call the edit, e.g. "odoslal dňa"; the data field's name when empty.
    Q_PROPERTY(QString caption READ caption WRITE setCaption)

public:
    explicit DBDateEdit(QWidget *parent = nullptr);

    QString caption() const;
    void setCaption(const QString &caption) { m_caption = caption; }

    // Ten characters, separators kept, a blank for every position not typed.
    QString editText() const;
    // Every position typed.
    bool isComplete() const;
    // Nothing typed (the "20" of an empty year does not count).
    bool isBlank() const;
    // The typed date; invalid when incomplete or not a date.
    QDate date() const;
    // Blank, or a complete date that exists; a half-typed date and 31.02. are not.
    bool isAcceptable() const { return isBlank() || date().isValid(); }
    // The Slovak message for a date that is not acceptable, naming the field.
    QString refusal() const;
    // Shows a date (a bound field is not written by this). An invalid date empties the edit.
    void setDate(const QDate &date);
    // Back to the blank mask.
    void clearDate();

    // The blank text of the current formats: "  .  .20  ".
    static QString blankText();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    QString fieldText(const db::Field &field) const override;
    void showFieldText(const QString &text) override;

private:
    struct Layout {
        QString order;  // "dmy", "mdy", "ymd", ...
        QChar separator;
        int day = 0, month = 0, year = 0;  // where each part starts
    };
    static Layout currentLayout();
    static QString blankOf(const Layout &layout);
    QString textOf(const QDate &date) const;
    QString part(int start, int length) const { return editText().mid(start, length); }
    bool yearIsLast() const { return m_layout.order.back() == QLatin1Char('y'); }
    int startAfterYear() const;
    void typeIntoYear(QChar typed);
    void endYearRun();

    Layout m_layout;
    QString m_caption;
    // Typing the year from its first place: the digits typed since, and the text and caret the
    // last key left (a change of either by anything else ends the run).
    bool m_yearRun = false;
    QString m_yearDigits;
    QString m_runText;
    int m_runCaret = -1;
};

}  // namespace widgets
