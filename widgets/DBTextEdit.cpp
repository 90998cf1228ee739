#include "DBTextEdit.h"

#include "Field.h"
#include "FieldLink.h"

#include <algorithm>

namespace widgets {
namespace {

constexpr int kUnlimited = 32767; // QLineEdit's own default

// A value stored longer than the field (by another program) still shows whole.
int maxLengthFor(const store::Field* field, const QString& value) {
    if (!field || field->Size() <= 0)
        return kUnlimited;
    return std::max(field->Size(), int(value.size()));
}

} // namespace

DBTextEdit::DBTextEdit(QWidget* parent)
    : QLineEdit(parent)
    , m_link(new FieldLink(
          this, [this] { showValue(); }, [this] { takeInput(); })) {
    connect(this, &QLineEdit::textEdited, this, &DBTextEdit::edited);
    showValue();
}

store::DataSource* DBTextEdit::dataSource() const {
    return m_link->dataSource();
}

void DBTextEdit::setDataSource(store::DataSource* dataSource) {
    m_link->setDataSource(dataSource);
}

QString DBTextEdit::dataField() const {
    return m_link->dataField();
}

void DBTextEdit::setDataField(const QString& fieldName) {
    m_link->setDataField(fieldName);
}

void DBTextEdit::showValue() {
    const store::Field* field = m_link->activeField();
    const QString value = field ? field->AsWideString() : QString();
    setReadOnly(!field || field->ReadOnly());
    setMaxLength(maxLengthFor(field, value));
    if (text() == value)
        return;
    setText(value);
    setCursorPosition(0);
}

void DBTextEdit::takeInput() {
    const QString value = text();
    m_link->write([&value](store::Field& field) { field.setValue(value); });
}

void DBTextEdit::edited() {
    m_link->markEdited();
    m_link->commitReporting();
}

} // namespace widgets
