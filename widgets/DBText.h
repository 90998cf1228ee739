#pragma once

#include "BoundControl.h"

#include <QLabel>

namespace widgets {

// A label showing one field of the current row of a data source, as that field displays it. It
// follows every notice of the source: moves, edits, and the data set opening or closing. A text
// wider than the label ends in "…", and its tool tip shows it whole.
class DBText : public BoundControl<QLabel> {
    Q_OBJECT
    Q_PROPERTY(QString dataField READ dataField WRITE setDataField)

public:
    explicit DBText(QWidget* parent = nullptr);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void showValue();
    void showElided();

    QString m_wholeText;
};

} // namespace widgets
