#include "Query.h"

#include "Connection.h"
#include "ResultColumns.h"
#include "Statement.h"

#include <sqlite3.h>

namespace store {

namespace {

// ":name", "@name" and "$name" all name the parameter "name".
QString parameterKey(QString name) {
    if (name.startsWith(QLatin1Char(':')) || name.startsWith(QLatin1Char('@')) ||
        name.startsWith(QLatin1Char('$')))
        name.remove(0, 1);
    return name;
}

} // namespace

Query::Query(const QString& componentName, Connection* connection, const QList<FieldDef>& fields,
             QObject* parent)
    : MemoryDataSet(componentName, connection, fields, parent) {
}

void Query::setSQL(const QString& sql) {
    Close();
    m_sql = sql;
    m_parameters.clear();
}

void Query::setParameter(const QString& name, const QVariant& value) {
    m_parameters.insert(parameterKey(name), value);
}

void Query::readRows(const RowSink& deliver) {
    Statement statement(connection()->handle(), m_sql, objectName());
    const int parameterCount = sqlite3_bind_parameter_count(statement.handle());
    for (int i = 1; i <= parameterCount; ++i) {
        const QString name =
            parameterKey(QString::fromUtf8(sqlite3_bind_parameter_name(statement.handle(), i)));
        const auto value = m_parameters.constFind(name);
        if (value == m_parameters.constEnd())
            fail(QStringLiteral("Parameter '%1' has no value").arg(name));
        statement.bind(i, *value);
    }

    // The engine prepares against the schema it last read and re-prepares inside the first step
    // when another connection has changed it since, so the columns are known only after that.
    bool hasRow = statement.step();
    const std::vector<int> columnOf = resultColumns(*this, statement);
    std::vector<FieldType> types;
    for (int i = 0; i < storedFieldCount(); ++i)
        types.push_back(Fields().at(i)->DataType());

    Row row(size_t(Fields().size()));
    for (; hasRow; hasRow = statement.step()) {
        for (size_t i = 0; i < columnOf.size(); ++i)
            row[i] = statement.column(columnOf[i], types[i]);
        deliver(row);
    }
}

} // namespace store
