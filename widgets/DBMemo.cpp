#include "DBMemo.h"

#include "Field.h"
#include "FieldLink.h"

#include <QScopedValueRollback>

namespace widgets {

DBMemo::DBMemo(QWidget* parent)
    : BoundControl(
          parent, [this] { showValue(); }, [this] { takeInput(); }) {
    setTabChangesFocus(true);
    connect(this, &QPlainTextEdit::textChanged, this, &DBMemo::edited);
    showValue();
}

void DBMemo::showValue() {
    const store::Field* field = shownField();
    const QString value = field ? field->AsWideString() : QString();
    if (toPlainText() == value)
        return;
    const QScopedValueRollback<bool> showing(m_showing, true);
    setPlainText(value);
}

void DBMemo::takeInput() {
    const QString value = toPlainText();
    link()->write([&value](store::Field& field) { field.setValue(value); });
}

void DBMemo::edited() {
    if (m_showing)
        return;
    link()->markEdited();
    link()->commitReporting();
}

} // namespace widgets
