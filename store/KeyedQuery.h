#pragma once

#include "DataSet.h"

#include <functional>
#include <memory>
#include <vector>

namespace store {

class Statement;

// A read-only query that lists the rows of given keys, in their order, and reads a row's values
// only when they are first asked for, a page at a time: a view of a large result reads the rows
// it shows, and a footer counts the keys. Its SQL gives the rows; a row is read as the one of its
// rows whose key (the auto-increment field) is the listed key.
//
// Open holds a read snapshot of the file until Close and only then asks the key source for the
// keys, so the keys and every row read later come from one state of the file. Read only and
// without a filter; Lookup finds nothing.
class KeyedQuery : public DataSet {
    Q_OBJECT

public:
    using KeySource = std::function<std::vector<qint64>()>;

    KeyedQuery(const QString& componentName, Connection* connection, const QList<FieldDef>& fields,
               QObject* parent = nullptr);
    ~KeyedQuery() override;

    QString SQL() const { return m_sql; }
    void setSQL(const QString& sql); // closes the query
    // Takes effect at the next Open; without one, the query lists no row.
    void setKeySource(KeySource source) { m_keySource = std::move(source); }

    bool canModify() const override { return false; }

    void Open() override;
    void Close() override;
    void First() override;
    void Next() override;
    void Prior() override;
    void Last() override;
    int RecordCount() const override;
    void Refresh() override;
    void setFiltered(bool filtered) override;
    int visibleRowCount() const override;
    int currentVisibleRow() const override;
    QVariant valueAt(int visibleRow, int fieldIndex) const override;
    void moveTo(int visibleRow) override;
    int nonNullCount(int fieldIndex) const override;

protected:
    const QVariant& currentRowValue(int fieldIndex) const override;

private:
    void prepareRowRead();
    const Row& rowAt(int position) const;
    void readPage(size_t page) const;
    void place(int position, bool bof, bool eof);

    QString m_sql;
    KeySource m_keySource;
    std::unique_ptr<Statement> m_snapshot;
    std::unique_ptr<Statement> m_rowRead;
    std::vector<int> m_columnOf; // per stored field, its column in the row read
    std::vector<qint64> m_keys;
    mutable std::vector<std::vector<Row>> m_pages; // empty: not read yet
    int m_current = -1;
};

} // namespace store
