#pragma once

#include "MemoryDataSet.h"

#include <QMap>

namespace store {

// A read-only SQL query with a fixed field list matched by name to the result's columns; a result
// lacking one is refused with "<name>: Field 'x' not found". Parameters (":name") are bound,
// never spliced into the text.
class Query : public MemoryDataSet {
    Q_OBJECT

public:
    Query(const QString& componentName, Connection* connection, const QList<FieldDef>& fields,
          QObject* parent = nullptr);

    QString SQL() const { return m_sql; }
    void setSQL(const QString& sql); // closes the query and clears its parameters
    void setParameter(const QString& name, const QVariant& value);

    bool canModify() const override { return false; }

protected:
    void readRows(const RowSink& deliver) override;

private:
    QString m_sql;
    QMap<QString, QVariant> m_parameters;
};

} // namespace store
