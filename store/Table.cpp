#include "Table.h"

#include "Connection.h"
#include "Error.h"
#include "Schema.h"
#include "Statement.h"

#include <QStringList>

#include <numeric>

namespace store {

namespace {

const QString kConflict = QStringLiteral(
    "The row was changed or deleted by another program since it was read; it was not %1");

} // namespace

Table::Table(const QString& componentName, Connection* connection, const QString& tableName,
             const QList<FieldDef>& fields, QObject* parent)
    : MemoryDataSet(componentName, connection, fields, parent)
    , m_tableName(tableName) {
}

bool Table::canModify() const {
    return !connection() || !connection()->readOnly();
}

void Table::readRows(const RowSink& deliver) {
    m_keyIsUnique.reset();
    QStringList columns;
    std::vector<FieldType> types;
    for (int i = 0; i < storedFieldCount(); ++i) {
        columns << Fields().at(i)->FieldName();
        types.push_back(Fields().at(i)->DataType());
    }
    Statement statement(connection()->handle(), schema::selectSql(m_tableName, columns),
                        objectName());
    Row row(size_t(Fields().size()));
    while (statement.step()) {
        for (int i = 0; i < int(types.size()); ++i)
            row[size_t(i)] = statement.column(i, types[size_t(i)]);
        deliver(row);
    }
}

void Table::insertRow(Row& row) {
    insert(row, false);
}

// With its key only for a row saved again after another program deleted it: rows of other
// tables (a contact's loans) name it by that key.
void Table::insert(Row& row, bool withKey) {
    QStringList columns;
    QVariantList values;
    const int key = keyFieldIndex();
    for (int i = 0; i < storedFieldCount(); ++i) {
        if (i == key && !withKey)
            continue;
        columns << Fields().at(i)->FieldName();
        values << row[size_t(i)];
    }
    connection()->execute(schema::insertSql(m_tableName, columns), values, objectName());
    if (key >= 0 && !withKey)
        row[size_t(key)] = int(connection()->lastInsertRowId());
}

void Table::updateRow(const Row& original, Row& changed, RowCheck check) {
    QStringList assignments;
    QVariantList values;
    std::vector<int> changedColumns;
    for (int i = 0; i < storedFieldCount(); ++i) {
        if (i == keyFieldIndex() || original[size_t(i)] == changed[size_t(i)])
            continue;
        assignments << Fields().at(i)->FieldName();
        values << changed[size_t(i)];
        changedColumns.push_back(i);
    }
    if (assignments.isEmpty())
        return;
    if (keyFieldIndex() < 0 || original[size_t(keyFieldIndex())].isNull())
        fail(QStringLiteral("The row has no key; it was not saved"));
    std::vector<int> checked = identity(check);
    if (check == RowCheck::AsRead && keyIsUnique())
        checked.insert(checked.end(), changedColumns.begin(), changedColumns.end());
    const int affected =
        connection()->execute(schema::updateSql(m_tableName, assignments, conditions(checked)),
                              values + valuesOf(original, checked), objectName());
    if (affected > 0)
        return;
    if (check == RowCheck::AsRead)
        throw conflict(original, changed, ConflictError::Operation::Save);
    // By its key alone nothing was found: another program deleted the row.
    insert(changed, true);
}

// A delete compares the whole row as it was read, so that nothing another program changed
// meanwhile goes unseen.
void Table::deleteRow(const Row& original, RowCheck check) {
    if (keyFieldIndex() < 0 || original[size_t(keyFieldIndex())].isNull())
        fail(QStringLiteral("The row has no key; it was not deleted"));
    const std::vector<int> checked = check == RowCheck::AsRead ? allColumns() : identity(check);
    const int affected = connection()->execute(schema::deleteSql(m_tableName, conditions(checked)),
                                               valuesOf(original, checked), objectName());
    if (affected == 0 && check == RowCheck::AsRead)
        throw conflict(original, original, ConflictError::Operation::Delete);
}

std::optional<DataSet::Row> Table::readStoredRow(const QVariant& key) const {
    QStringList columns;
    for (int i = 0; i < storedFieldCount(); ++i)
        columns << Fields().at(i)->FieldName();
    Statement statement(
        connection()->handle(),
        schema::selectSql(
            m_tableName, columns,
            QStringLiteral("WHERE %1 IS ?").arg(Fields().at(keyFieldIndex())->FieldName())),
        objectName());
    statement.bind(1, key);
    if (!statement.step())
        return std::nullopt;
    Row row(static_cast<size_t>(storedFieldCount()));
    for (int i = 0; i < storedFieldCount(); ++i)
        row[size_t(i)] = statement.column(i, Fields().at(i)->DataType());
    return row;
}

// Read at once, while the refused row is still as it was typed: the box that asks how to go on
// shows both sides.
ConflictError Table::conflict(const Row& original, const Row& mine,
                              ConflictError::Operation operation) {
    const int key = keyFieldIndex();
    ConflictDetails details{false, original[size_t(key)], rowCaption(original), {}};
    const std::optional<Row> stored = readStoredRow(details.key);
    details.rowDeleted = !stored;
    for (int i = 0; stored && i < storedFieldCount(); ++i) {
        const QVariant& theirs = (*stored)[size_t(i)];
        if (i == key || mine[size_t(i)] == theirs)
            continue;
        const Field* field = Fields().at(i);
        details.fields << ConflictField{field->FieldName(), field->displayText(mine[size_t(i)]),
                                        field->displayText(theirs),
                                        mine[size_t(i)] != original[size_t(i)]};
    }
    const QString operationName = operation == ConflictError::Operation::Save
                                      ? QStringLiteral("saved")
                                      : QStringLiteral("deleted");
    return ConflictError(this, objectName(), kConflict.arg(operationName), operation,
                         std::move(details));
}

// The columns that find the row as it was read: its key alone where the key names one row,
// otherwise every column. Overwriting goes by the key alone, which needs it to be unique.
std::vector<int> Table::identity(RowCheck check) const {
    if (keyIsUnique())
        return {keyFieldIndex()};
    if (check == RowCheck::Overwrite)
        fail(QStringLiteral("The key %1 does not name one row of %2; the row cannot be written "
                            "over another program's version")
                 .arg(Fields().at(keyFieldIndex())->FieldName(), m_tableName));
    return allColumns();
}

std::vector<int> Table::allColumns() const {
    std::vector<int> all(static_cast<size_t>(storedFieldCount()));
    std::iota(all.begin(), all.end(), 0);
    return all;
}

// Null-safe, and in the type each value was stored in, so that a text in a date column or a blob
// in a text column still matches itself.
QString Table::conditions(const std::vector<int>& columns) const {
    QStringList parts;
    for (int column : columns)
        parts << Fields().at(column)->FieldName() + QStringLiteral(" IS ?");
    return parts.join(QStringLiteral(" AND "));
}

QVariantList Table::valuesOf(const Row& row, const std::vector<int>& columns) {
    QVariantList values;
    for (int column : columns)
        values << row[size_t(column)];
    return values;
}

// Whether the key column alone names one row: the table's only primary-key column, or the only
// column of a unique index. A file made by another program may declare it either way, or not.
bool Table::keyIsUnique() const {
    if (!m_keyIsUnique)
        m_keyIsUnique = readKeyIsUnique();
    return *m_keyIsUnique;
}

bool Table::readKeyIsUnique() const {
    if (keyFieldIndex() < 0)
        return false;
    const QString key = Fields().at(keyFieldIndex())->FieldName();
    const auto sameName = [&key](const QVariant& name) {
        return name.toString().compare(key, Qt::CaseInsensitive) == 0;
    };
    Statement table(connection()->handle(),
                    QStringLiteral("PRAGMA table_info(%1)").arg(m_tableName), objectName());
    int primaryColumns = 0;
    bool keyIsPrimary = false;
    while (table.step()) {
        if (table.column(5).toInt() == 0)
            continue;
        ++primaryColumns;
        keyIsPrimary = keyIsPrimary || sameName(table.column(1));
    }
    if (keyIsPrimary && primaryColumns == 1)
        return true;
    QStringList uniqueIndexes;
    Statement indexes(connection()->handle(),
                      QStringLiteral("PRAGMA index_list(%1)").arg(m_tableName), objectName());
    while (indexes.step())
        if (indexes.column(2).toInt() == 1)
            uniqueIndexes << indexes.column(1).toString();
    for (QString index : uniqueIndexes) {
        Statement columns(connection()->handle(),
                          QStringLiteral("PRAGMA index_info(\"%1\")")
                              .arg(index.replace('"', QStringLiteral("\"\""))),
                          objectName());
        QVariantList names;
        while (columns.step())
            names << columns.column(2);
        if (names.size() == 1 && sameName(names.first()))
            return true;
    }
    return false;
}

} // namespace store
