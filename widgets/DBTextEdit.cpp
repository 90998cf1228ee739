#include "DBTextEdit.h"

#include "Field.h"
#include "FieldLink.h"
#include "InputError.h"
#include "OneLineValidator.h"

namespace widgets {

DBTextEdit::DBTextEdit(QWidget* parent)
    : BoundControl(
          parent, [this] { showValue(); }, [this] { takeInput(); })
    , m_validator(new OneLineValidator(this)) {
    setValidator(m_validator);
    connect(this, &QLineEdit::textEdited, this, &DBTextEdit::edited);
    connect(this, &QLineEdit::inputRejected, this, &DBTextEdit::refused);
    showValue();
}

void DBTextEdit::showValue() {
    const store::Field* field = shownField();
    const QString value = field ? field->AsWideString() : QString();
    m_validator->setLimitFor(field, value);
    showInputError(this, QString());
    if (text() == value)
        return;
    setText(value);
    setCursorPosition(0);
}

void DBTextEdit::takeInput() {
    const QString value = text();
    link()->write([&value](store::Field& field) { field.setValue(value); });
}

void DBTextEdit::edited() {
    showInputError(this, QString());
    link()->markEdited();
    link()->commitReporting();
}

void DBTextEdit::refused() {
    showTooLong(this, *m_validator);
}

} // namespace widgets
