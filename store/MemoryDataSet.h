#pragma once

#include "DataSet.h"

#include <memory>

namespace store {

struct MemoryRows;
class PackedRow;

// A data set that reads every row of its source into memory when it opens and keeps a cursor on
// one of them (a static client-side cursor): the base of Table and Query.
//
// At most one row is pending (new or edited, not yet saved). To settle it is to save it if it
// holds changes and to drop it otherwise; the data set settles before a move, Append, Refresh and
// a filter change that takes effect. A refused save throws and leaves the row pending, unchanged;
// one refused because another program changed or deleted the row throws a ConflictError.
class MemoryDataSet : public DataSet {
    Q_OBJECT

public:
    // Takes each row read, and may change it: the data set computes its calculated fields.
    using RowSink = std::function<void(Row& row)>;

    // How a save or a delete finds its row in the file.
    enum class RowCheck {
        AsRead,    // only as it was read: refused when another program changed or deleted it
        Overwrite, // by its key alone, over another program's change; an edited row that another
                   // program deleted is saved as a new row
    };

    MemoryDataSet(const QString& componentName, Connection* connection,
                  const QList<FieldDef>& fields, QObject* parent = nullptr);
    ~MemoryDataSet() override;

    // Open reads every row, makes the first one current and computes the calculated fields.
    void Open() override;
    void Close() override;
    void First() override;
    void Next() override;
    void Prior() override;
    void Last() override;
    bool IsEmpty() const override;
    int RecordCount() const override;

    void Edit() override;
    void Append() override;
    void Post() override;
    void PostOverwriting() override;
    void Cancel() override;
    void settle() override;
    void Delete() override;
    void DeleteOverwriting() override;
    void Refresh() override;
    bool Modified() const override { return m_modified; }

    void setFilter(const QString& filter) override;
    void setFiltered(bool filtered) override;

    QVariant Lookup(const QString& keyField, const QVariant& keyValue,
                    const QString& resultField) const override;

    int visibleRowCount() const override;
    int currentVisibleRow() const override;
    bool isPendingNewRow(int visibleRow) const override;
    QVariant valueAt(int visibleRow, int fieldIndex) const override;
    bool isNullAt(int visibleRow, int fieldIndex) const override;
    void moveTo(int visibleRow) override;

protected:
    // Reads every row of the source and gives each to `deliver` as the engine delivers it; the
    // row is the reader's, to be filled again for the next one.
    virtual void readRows(const RowSink& deliver) = 0;
    // Saving to the file; the default refuses (a read-only data set).
    virtual void insertRow(Row& row);
    // May give `changed` a new key (a row saved anew by RowCheck::Overwrite).
    virtual void updateRow(const Row& original, Row& changed, RowCheck check);
    virtual void deleteRow(const Row& original, RowCheck check);

    const QVariant& currentRowValue(int fieldIndex) const override;
    void writeCurrent(int fieldIndex, const QVariant& value) override;

private:
    std::vector<PackedRow> readAllRows();
    void save(RowCheck check);
    void remove(RowCheck check);
    bool hasPendingRow() const {
        return State() == DataSetState::Edit || State() == DataSetState::Insert;
    }
    void applyFilter();
    void placeCursor(int visibleRow);
    void clearPending();

    std::unique_ptr<MemoryRows> m_rows;
    bool m_modified = false;
};

} // namespace store
