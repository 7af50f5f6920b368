#pragma once

#include "widgets/DBEdit.h"

#include <QLabel>

namespace widgets {

// Shows a field's text; the user cannot change it. Empty while the dataset is closed.
class DBText : public QLabel {
    Q_OBJECT

public:
    explicit DBText(QWidget *parent = nullptr);
    ~DBText() override;

    void setDataSource(db::DataSource *source);
    db::DataSource *dataSource() const { return m_link.dataSource(); }
    void setDataField(const QString &fieldName);
    QString dataField() const { return m_link.fieldName(); }
    db::Field *field() const { return m_link.field(); }

private:
    FieldDataLink m_link;
};

}  // namespace widgets
