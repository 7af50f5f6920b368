/*
 * Shows a field's text in a plain-text label that the user cannot change; the field link pushes
 * each new text into the label.
 */
#include "widgets/DBText.h"

namespace widgets {

DBText::DBText(QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    m_link.ReadOnly = true;
    m_link.showText = [this](const QString &text) { setText(text); };
}

}  // namespace widgets
