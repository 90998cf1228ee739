#include "Table.h"

#include "Connection.h"
#include "Statement.h"

#include <QStringList>

namespace store {

namespace {

const QString kConflict = QStringLiteral(
    "The row was changed or deleted by another program since it was read; it was not %1");

} // namespace

Table::Table(const QString& componentName, Connection* connection, const QString& tableName,
             const QList<FieldDef>& fields, QObject* parent)
    : DataSet(componentName, connection, fields, parent)
    , m_tableName(tableName) {
}

// Table and column names are the schema's fixed ones, never user input. They stay unquoted on
// purpose: SQLite reads a double-quoted name that matches no column as a text literal, which
// would hide a missing column.
std::vector<DataSet::Row> Table::readRows() {
    QStringList columns;
    std::vector<FieldType> types;
    for (int i = 0; i < storedFieldCount(); ++i) {
        columns << Fields().at(i)->FieldName();
        types.push_back(Fields().at(i)->DataType());
    }
    Statement statement(
        connection()->handle(),
        QStringLiteral("SELECT %1 FROM %2").arg(columns.join(QStringLiteral(", ")), m_tableName),
        objectName());
    const size_t width = size_t(Fields().size());
    std::vector<Row> rows;
    rows.reserve(1024);
    while (statement.step()) {
        Row row(width);
        for (int i = 0; i < int(types.size()); ++i)
            row[size_t(i)] = statement.column(i, types[size_t(i)]);
        rows.push_back(std::move(row));
    }
    return rows;
}

void Table::insertRow(Row& row) {
    QStringList columns;
    QStringList marks;
    QVariantList values;
    int key = -1;
    for (int i = 0; i < storedFieldCount(); ++i) {
        const Field* field = Fields().at(i);
        if (field->DataType() == FieldType::AutoInc) {
            key = i;
            continue;
        }
        columns << field->FieldName();
        marks << QStringLiteral("?");
        values << row[size_t(i)];
    }
    connection()->execute(
        QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
            .arg(m_tableName, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
        values, objectName());
    if (key >= 0)
        row[size_t(key)] = int(connection()->lastInsertRowId());
}

void Table::updateRow(const Row& original, const Row& changed) {
    QStringList assignments;
    QStringList conditions;
    QVariantList newValues;
    QVariantList oldValues;
    int key = -1;
    for (int i = 0; i < storedFieldCount(); ++i) {
        const Field* field = Fields().at(i);
        if (field->DataType() == FieldType::AutoInc) {
            key = i;
            continue;
        }
        if (original[size_t(i)] == changed[size_t(i)])
            continue;
        assignments << field->FieldName() + QStringLiteral(" = ?");
        conditions << field->FieldName() + QStringLiteral(" IS ?");
        newValues << changed[size_t(i)];
        oldValues << original[size_t(i)];
    }
    if (assignments.isEmpty())
        return;
    if (key < 0 || original[size_t(key)].isNull())
        fail(QStringLiteral("The row has no key; it was not saved"));
    conditions.prepend(Fields().at(key)->FieldName() + QStringLiteral(" = ?"));
    oldValues.prepend(original[size_t(key)]);
    const int affected =
        connection()->execute(QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                                  .arg(m_tableName, assignments.join(QStringLiteral(", ")),
                                       conditions.join(QStringLiteral(" AND "))),
                              newValues + oldValues, objectName());
    if (affected == 0)
        fail(kConflict.arg(QStringLiteral("saved")));
}

void Table::deleteRow(const Row& original) {
    QStringList conditions;
    QVariantList values;
    bool hasKey = false;
    for (int i = 0; i < storedFieldCount(); ++i) {
        const Field* field = Fields().at(i);
        const bool isKey = field->DataType() == FieldType::AutoInc;
        hasKey = hasKey || (isKey && !original[size_t(i)].isNull());
        conditions << field->FieldName() +
                          (isKey ? QStringLiteral(" = ?") : QStringLiteral(" IS ?"));
        values << original[size_t(i)];
    }
    if (!hasKey)
        fail(QStringLiteral("The row has no key; it was not deleted"));
    const int affected =
        connection()->execute(QStringLiteral("DELETE FROM %1 WHERE %2")
                                  .arg(m_tableName, conditions.join(QStringLiteral(" AND "))),
                              values, objectName());
    if (affected == 0)
        fail(kConflict.arg(QStringLiteral("deleted")));
}

} // namespace store
