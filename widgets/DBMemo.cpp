#include "DBMemo.h"

#include "Field.h"
#include "FieldLink.h"

#include <QScopedValueRollback>

namespace widgets {

DBMemo::DBMemo(QWidget* parent)
    : QPlainTextEdit(parent)
    , m_link(new FieldLink(
          this, [this] { showValue(); }, [this] { takeInput(); })) {
    setTabChangesFocus(true);
    connect(this, &QPlainTextEdit::textChanged, this, &DBMemo::edited);
    showValue();
}

store::DataSource* DBMemo::dataSource() const {
    return m_link->dataSource();
}

void DBMemo::setDataSource(store::DataSource* dataSource) {
    m_link->setDataSource(dataSource);
}

QString DBMemo::dataField() const {
    return m_link->dataField();
}

void DBMemo::setDataField(const QString& fieldName) {
    m_link->setDataField(fieldName);
}

void DBMemo::showValue() {
    const store::Field* field = m_link->activeField();
    const QString value = field ? field->AsWideString() : QString();
    setReadOnly(!field || field->ReadOnly());
    if (toPlainText() == value)
        return;
    const QScopedValueRollback<bool> showing(m_showing, true);
    setPlainText(value);
}

void DBMemo::takeInput() {
    const QString value = toPlainText();
    m_link->write([&value](store::Field& field) { field.setValue(value); });
}

void DBMemo::edited() {
    if (m_showing)
        return;
    m_link->markEdited();
    m_link->commitReporting();
}

} // namespace widgets
