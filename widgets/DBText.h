#pragma once

#include "BoundControl.h"

#include <QLabel>

namespace widgets {

// A label showing one field of the current row of a data source, as that field displays it. It
// follows every notice of the source: moves, edits, and the data set opening or closing.
class DBText : public BoundControl<QLabel> {
    Q_OBJECT
    Q_PROPERTY(QString dataField READ dataField WRITE setDataField)

public:
    explicit DBText(QWidget* parent = nullptr);

private:
    void showValue();
};

} // namespace widgets
