#include "DBTextEdit.h"

#include "Field.h"
#include "FieldLink.h"
#include "InputError.h"
#include "OneLineValidator.h"

#include <QToolTip>

#include <algorithm>

namespace widgets {

namespace {

// A value stored longer than the field (by another program) still shows whole.
qsizetype limitFor(const store::Field* field, const QString& value) {
    if (!field || field->Size() <= 0)
        return 0;
    return std::max<qsizetype>(field->Size(), store::characterCount(value));
}

} // namespace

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
    m_validator->setLimit(limitFor(field, value));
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
    const QString reason = QStringLiteral("%1 characters do not fit: this field takes at most %2")
                               .arg(m_validator->refusedLength())
                               .arg(m_validator->limit());
    showInputError(this, reason);
    QToolTip::showText(mapToGlobal(QPoint(0, height())), reason, this);
}

} // namespace widgets
