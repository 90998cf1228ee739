#pragma once

#include "BoundControl.h"

#include <QPlainTextEdit>

namespace widgets {

// A multi-line text field bound to a field of a data source's current row. Every change the user
// makes is written into the row at once. Tab moves on to the next field, as in a form.
class DBMemo : public BoundControl<QPlainTextEdit> {
    Q_OBJECT
    Q_PROPERTY(QString dataField READ dataField WRITE setDataField)

public:
    explicit DBMemo(QWidget* parent = nullptr);

private:
    void showValue();
    void takeInput();
    void edited();

    bool m_showing = false;
};

} // namespace widgets
