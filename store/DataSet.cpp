#include "DataSet.h"

#include "Connection.h"
#include "Error.h"

namespace store {

DataSet::DataSet(const QString& componentName, Connection* connection,
                 const QList<FieldDef>& fields, QObject* parent)
    : QObject(parent)
    , m_connection(connection) {
    setObjectName(componentName);
    QList<FieldDef> ordered;
    for (const FieldDef& def : fields)
        if (def.kind == FieldKind::Data)
            ordered << def;
    m_storedFieldCount = int(ordered.size());
    for (const FieldDef& def : fields)
        if (def.kind == FieldKind::Calculated)
            ordered << def;
    for (int i = 0; i < ordered.size(); ++i) {
        m_fields << new Field(this, i, ordered.at(i));
        m_fieldIndex.insert(ordered.at(i).name, i);
    }
    m_keyField = findKeyField();
}

DataSet::~DataSet() = default;

Field* DataSet::FindField(const QString& name) const {
    const auto found = m_fieldIndex.constFind(name);
    if (found != m_fieldIndex.constEnd())
        return m_fields.at(*found);
    for (Field* field : m_fields)
        if (field->FieldName().compare(name, Qt::CaseInsensitive) == 0)
            return field;
    return nullptr;
}

Field* DataSet::FieldByName(const QString& name) const {
    Field* field = FindField(name);
    if (!field)
        fail(QStringLiteral("Field '%1' not found").arg(name));
    return field;
}

void DataSet::Edit() {
    requireActive();
    requireModifiable();
    failReadOnly();
}

void DataSet::Append() {
    Edit();
}

void DataSet::Delete() {
    Edit();
}

void DataSet::DeleteOverwriting() {
    Edit();
}

void DataSet::setRowCaption(const QString& noun, const QString& fieldName) {
    m_rowNoun = noun;
    m_rowCaptionField = fieldName;
}

QString DataSet::rowCaption() const {
    const Field* field = m_rowCaptionField.isEmpty() ? nullptr : FindField(m_rowCaptionField);
    if (!field || !m_active)
        return {};
    return field->AsWideString().simplified();
}

QString DataSet::rowCaption(const Row& row) const {
    const Field* field = m_rowCaptionField.isEmpty() ? nullptr : FindField(m_rowCaptionField);
    if (!field || size_t(field->index()) >= row.size())
        return {};
    return row[size_t(field->index())].toString().simplified();
}

QVariant DataSet::Lookup(const QString& keyField, const QVariant&,
                         const QString& resultField) const {
    FieldByName(keyField);
    FieldByName(resultField);
    return {};
}

QString DataSet::displayTextAt(int visibleRow, int fieldIndex) const {
    if (fieldIndex < 0 || fieldIndex >= m_fields.size())
        return {};
    return m_fields.at(fieldIndex)->displayText(valueAt(visibleRow, fieldIndex));
}

int DataSet::nonNullCount(int fieldIndex) const {
    int count = 0;
    for (int row = 0; row < visibleRowCount(); ++row)
        if (!isNullAt(row, fieldIndex))
            ++count;
    return count;
}

const QVariant& DataSet::currentValueRef(int fieldIndex) const {
    if (m_calculating)
        return (*m_calculating)[size_t(fieldIndex)];
    return currentRowValue(fieldIndex);
}

void DataSet::writeValue(int fieldIndex, const QVariant& value) {
    Field* field = m_fields.at(fieldIndex);
    if (m_calculating) {
        if (!field->isCalculated())
            fail(QStringLiteral("Field '%1' cannot be modified").arg(field->FieldName()));
        (*m_calculating)[size_t(fieldIndex)] = value;
        return;
    }
    requireActive();
    if (field->ReadOnly())
        fail(QStringLiteral("Field '%1' cannot be modified").arg(field->FieldName()));
    writeCurrent(fieldIndex, value);
}

void DataSet::writeCurrent(int, const QVariant&) {
    Edit();
}

void DataSet::fail(const QString& message) const {
    throw Error(objectName(), message);
}

void DataSet::failReadOnly() const {
    fail(QStringLiteral("Cannot modify a read-only dataset"));
}

void DataSet::requireActive() const {
    if (!m_active)
        fail(QStringLiteral("Cannot perform this operation on a closed dataset"));
}

void DataSet::requireModifiable() const {
    // Said in the user's words, without the component's name.
    if (m_connection && m_connection->readOnly())
        throw Error(QStringLiteral("No %1 can be added, changed or deleted: %2")
                        .arg(m_rowNoun.isEmpty() ? QStringLiteral("row") : m_rowNoun,
                             m_connection->readOnlyReason()));
    if (!canModify())
        failReadOnly();
}

void DataSet::setCursorState(bool active, bool bof, bool eof) {
    m_active = active;
    setBounds(bof, eof);
    setState(active ? DataSetState::Browse : DataSetState::Inactive);
}

void DataSet::setBounds(bool bof, bool eof) {
    m_bof = bof;
    m_eof = eof;
}

void DataSet::setState(DataSetState state) {
    if (state == m_state)
        return;
    m_state = state;
    emit stateChanged(state);
}

void DataSet::setFilterState(const QString& filter, bool filtered) {
    m_filter = filter;
    m_filtered = filtered;
}

void DataSet::calculate(Row& row) {
    if (m_storedFieldCount == m_fields.size())
        return;
    for (size_t i = size_t(m_storedFieldCount); i < row.size(); ++i)
        row[i] = QVariant();
    if (!m_onCalcFields)
        return;
    m_calculating = &row;
    struct Reset {
        Row*& slot;
        ~Reset() { slot = nullptr; }
    } reset{m_calculating};
    m_onCalcFields(this);
}

int DataSet::findKeyField() const {
    for (const Field* field : m_fields)
        if (field->DataType() == FieldType::AutoInc && !field->isCalculated())
            return field->index();
    return -1;
}

} // namespace store
