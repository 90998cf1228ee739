#pragma once

#include "MemoryDataSet.h"
#include "Error.h"

#include <optional>

namespace store {

// A whole database table. Saving writes that one row at once, with optimistic locking: the
// UPDATE names the key and the original values of the columns it changes, the DELETE every
// original value (null-safe, as stored); when no row is affected another process changed or
// deleted it, and the save is refused with a ConflictError that tells which fields differ. A save
// over another program's version writes the changed columns only; one over its delete saves the
// row again under its own key.
class Table : public MemoryDataSet {
    Q_OBJECT

public:
    Table(const QString& componentName, Connection* connection, const QString& tableName,
          const QList<FieldDef>& fields, QObject* parent = nullptr);

    bool canModify() const override; // false on a file opened only for reading

protected:
    void readRows(const RowSink& deliver) override;
    void insertRow(Row& row) override;
    void updateRow(const Row& original, Row& changed, RowCheck check) override;
    void deleteRow(const Row& original, RowCheck check) override;

private:
    void insert(Row& row, bool withKey);
    std::optional<Row> readStoredRow(const QVariant& key) const;
    ConflictError conflict(const Row& original, const Row& mine,
                           ConflictError::Operation operation);
    std::vector<int> identity(RowCheck check) const;
    std::vector<int> allColumns() const;
    QString conditions(const std::vector<int>& columns) const;
    static QVariantList valuesOf(const Row& row, const std::vector<int>& columns);
    bool readKeyIsUnique() const;
    bool keyIsUnique() const;

    QString m_tableName;
    // Asked of the file at the first save or delete after a read, not at every open.
    mutable std::optional<bool> m_keyIsUnique;
};

} // namespace store
