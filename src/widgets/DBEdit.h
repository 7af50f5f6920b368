#pragma once

#include "widgets/CharCase.h"
#include "widgets/FieldDataLink.h"

#include <QLineEdit>
#include <QString>

namespace widgets {

// A line edit bound to a field. Unbound it is a plain line edit (with the CharCase option).
// The first keystroke puts the row into edit mode through the data source; the text is
// written when the user leaves the edit or presses Enter; Esc brings the field's text back.
class DBEdit : public QLineEdit, public BoundField {
    Q_OBJECT

public:
    explicit DBEdit(QWidget *parent = nullptr);

    CharCase charCase() const { return m_charCase; }
    void setCharCase(CharCase charCase);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

    // How the field is shown and what text is written to it; the date edit has its own.
    virtual QString fieldText(const db::Field &field) const;
    virtual QString textForField() const;
    virtual void showFieldText(const QString &text);

    FieldDataLink &dataLink() { return m_link; }

private:
    void userEdited();

    CharCase m_charCase = CharCase::Normal;
};

}  // namespace widgets
