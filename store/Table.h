#pragma once

#include "DataSet.h"

namespace store {

// A whole database table. Saving writes that one row at once, with optimistic locking: the
// UPDATE and DELETE name the key and the original values of the columns concerned (null-safe);
// when no row is affected another process changed or deleted it, and the save is refused.
class Table : public DataSet {
    Q_OBJECT

public:
    Table(const QString& componentName, Connection* connection, const QString& tableName,
          const QList<FieldDef>& fields, QObject* parent = nullptr);

protected:
    std::vector<Row> readRows() override;
    void insertRow(Row& row) override;
    void updateRow(const Row& original, const Row& changed) override;
    void deleteRow(const Row& original) override;

private:
    QString m_tableName;
};

} // namespace store
