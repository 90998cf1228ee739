#pragma once

#include "DataSet.h"

#include <memory>

namespace store {

class Statement;

// A whole table read forward, for a reader that visits every row once in turn (Vantik's scan).
// Each row comes from the engine as it steps and only the current one is held. The engine
// delivers a row's numbers and dates with it; its texts, which the reader rarely needs (an
// alert's name), are looked up by its row id when one of them is first read, while the read is
// still under way and so from the same snapshot. A value is converted when it is first read and a
// calculated field computed when it is first read. The row count comes from the same statement,
// so it counts exactly the rows the read delivers, and the pages it decrypts stay in the
// connection's page cache for the pass over the rows.
//
// Read only and forward only: Prior, Last and a filter are refused, and a view shows none of its
// rows. Past the last row no row is current. First after a move, and Refresh, read the table
// again; RecordCount is the count of the latest read.
class ForwardTable : public DataSet {
    Q_OBJECT

public:
    ForwardTable(const QString& componentName, Connection* connection, const QString& tableName,
                 const QList<FieldDef>& fields, QObject* parent = nullptr);
    ~ForwardTable() override;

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

protected:
    const QVariant& currentRowValue(int fieldIndex) const override;

private:
    // Where a stored field's value comes from: a column of the row read or of its look-up.
    struct Source {
        bool lookedUp = false;
        int column = 0;
    };

    void readFromTheStart();
    void startRead();
    void endRead();
    void enterRow(int position);
    [[noreturn]] void failForwardOnly() const;
    void readStored(int fieldIndex) const;
    void lookUpCurrent() const;
    void calculateCurrent() const;

    QString m_tableName;
    std::vector<Source> m_sources; // by stored field
    QStringList m_rowColumns;      // delivered with every row, after the count and the row id
    QStringList m_lookedUpColumns;
    std::unique_ptr<Statement> m_statement; // while a read is under way
    std::unique_ptr<Statement> m_lookUp;    // the same, when there are texts to look up
    int m_count = 0;
    int m_position = -1;  // the current row's place in the read; -1 when none is current
    bool m_moved = false; // whether Next ran since the read began
    // The current row's values read so far: m_read tells which slots hold this row's value.
    mutable Row m_row;
    mutable std::vector<unsigned char> m_read;
    mutable bool m_calculated = false;
};

} // namespace store
