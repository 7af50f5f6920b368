#include "widgets/DBText.h"

namespace widgets {

DBText::DBText(QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    m_link.ReadOnly = true;
    m_link.showText = [this](const QString &text) { setText(text); };
}

DBText::~DBText()
{
    m_link.showText = nullptr;
    m_link.setDataSource(nullptr);
}

void DBText::setDataSource(db::DataSource *source)
{
    m_link.setDataSource(source);
}

void DBText::setDataField(const QString &fieldName)
{
    m_link.setFieldName(fieldName);
}

}  // namespace widgets
