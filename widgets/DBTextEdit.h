#pragma once

#include "BoundControl.h"

#include <QLineEdit>

namespace widgets {

class OneLineValidator;

// A one-line text field bound to a field of a data source's current row. Every change the user
// makes is written into the row at once. The length is limited to the field's size in characters,
// and nothing is ever cut: typing stops at the limit and a paste that does not fit is refused
// whole, each with the reason shown on the field. Line breaks and tabs become blanks.
class DBTextEdit : public BoundControl<QLineEdit> {
    Q_OBJECT
    Q_PROPERTY(QString dataField READ dataField WRITE setDataField)

public:
    explicit DBTextEdit(QWidget* parent = nullptr);

private:
    void showValue();
    void takeInput();
    void edited();
    void refused();

    OneLineValidator* m_validator;
};

} // namespace widgets
