#pragma once

#include "widgets/FieldDataLink.h"

#include <QLabel>

namespace widgets {

// Shows a field's text; the user cannot change it. Empty while the dataset is closed.
class DBText : public QLabel, public BoundField {
    Q_OBJECT

public:
    explicit DBText(QWidget *parent = nullptr);
};

}  // namespace widgets
