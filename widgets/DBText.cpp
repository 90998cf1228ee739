#include "DBText.h"

#include "Field.h"

namespace widgets {

DBText::DBText(QWidget* parent)
    : BoundControl(parent, [this] { showValue(); }) {
    // Names come from the database: "<b>" in one is text, never markup.
    setTextFormat(Qt::PlainText);
}

void DBText::showValue() {
    const store::Field* field = link()->activeField();
    setText(field ? field->displayText() : QString());
}

} // namespace widgets
