#include "DBText.h"

#include "Field.h"

namespace widgets {

DBText::DBText(QWidget* parent)
    : QLabel(parent) {
    // Names come from the database: "<b>" in one is text, never markup.
    setTextFormat(Qt::PlainText);
}

void DBText::setDataSource(store::DataSource* dataSource) {
    disconnect(m_notices);
    m_dataSource = dataSource;
    if (dataSource)
        m_notices = connect(dataSource, &store::DataSource::dataEvent, this, &DBText::refresh);
    refresh();
}

void DBText::setDataField(const QString& fieldName) {
    m_dataField = fieldName;
    refresh();
}

void DBText::refresh() {
    setText(fieldText());
}

QString DBText::fieldText() const {
    if (!m_dataSource || m_dataField.isEmpty())
        return {};
    const store::DataSet* dataSet = m_dataSource->dataSet();
    if (!dataSet || !dataSet->Active() || dataSet->currentVisibleRow() < 0)
        return {};
    const store::Field* field = dataSet->FindField(m_dataField);
    return field ? field->DisplayText() : QString();
}

} // namespace widgets
