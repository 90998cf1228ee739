#pragma once

#include "DataChange.h"
#include "Field.h"
#include "FieldDef.h"

#include <QList>
#include <QObject>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

namespace store {

class Connection;
class PackedRow;

// A table or a query read whole into memory (a static client-side cursor). Its objectName is the
// component name that prefixes every error it raises ("tbldanni: ...").
//
// At most one row is pending (new or edited, not yet saved). To settle it is to save it if it
// holds changes and to drop it otherwise; the data set settles before a move, Append, Refresh and
// a filter change that takes effect. A refused save throws and leaves the row pending, unchanged;
// one refused because another program changed or deleted the row throws a ConflictError.
class DataSet : public QObject {
    Q_OBJECT

public:
    using Row = std::vector<QVariant>; // one value per field, stored fields then calculated ones
    // Takes each row read, and may change it: the data set computes its calculated fields.
    using RowSink = std::function<void(Row& row)>;

    // How a save or a delete finds its row in the file.
    enum class RowCheck {
        AsRead,    // only as it was read: refused when another program changed or deleted it
        Overwrite, // by its key alone, over another program's change; an edited row that another
                   // program deleted is saved as a new row
    };
    using CalcFieldsHandler = std::function<void(DataSet* dataSet)>;

    DataSet(const QString& componentName, Connection* connection, const QList<FieldDef>& fields,
            QObject* parent = nullptr);
    ~DataSet() override;

    Connection* connection() const { return m_connection; }
    // False for read-only data sets (queries): their rows cannot be edited, appended or deleted.
    virtual bool canModify() const { return true; }
    // Fails with the reason when rows cannot be edited, appended or deleted, so that a command
    // can refuse before the user types anything.
    void requireModifiable() const;

    // Open reads every row, makes the first one current and computes the calculated fields.
    virtual void Open();
    virtual void Close(); // drops a pending row without saving it
    bool Active() const { return m_active; }
    DataSetState State() const { return m_state; }

    virtual void First();
    virtual void Next();
    virtual void Prior();
    virtual void Last();
    bool Eof() const { return m_eof; }
    bool Bof() const { return m_bof; }
    virtual bool IsEmpty() const;
    // Saved rows shown through the filter; a pending new row is not counted.
    virtual int RecordCount() const;

    const QList<Field*>& Fields() const { return m_fields; }
    Field* FindField(const QString& name) const;
    Field* FieldByName(const QString& name) const; // throws "<name>: Field 'x' not found"

    void Edit();
    void Append();
    void Post(); // saves the pending row (whether or not it holds changes)
    void PostOverwriting();
    void Cancel();
    void settle();
    void Delete();
    void DeleteOverwriting(); // also when another program deleted the row already
    virtual void Refresh();
    bool Modified() const { return m_modified; }

    QString Filter() const { return m_filter; }
    void setFilter(const QString& filter);
    bool Filtered() const { return m_filtered; }
    virtual void setFiltered(bool filtered);

    void setOnCalcFields(CalcFieldsHandler handler) { m_onCalcFields = std::move(handler); }

    // How messages name a row: a noun ("contact") and the field whose text tells rows apart.
    void setRowCaption(const QString& noun, const QString& fieldName);
    QString rowNoun() const { return m_rowNoun; }
    QString rowCaption() const; // the current row's caption text, runs of blanks as one
    QString rowCaption(const Row& row) const; // the same of any row

    // The first visible row whose keyField equals keyValue, read at resultField; null if none.
    QVariant Lookup(const QString& keyField, const QVariant& keyValue,
                    const QString& resultField) const;

    // For views. Visible rows are the saved rows through the filter, plus a pending new row at
    // the end while one exists.
    virtual int visibleRowCount() const;
    virtual int currentVisibleRow() const; // -1 when there is no row
    bool isPendingNewRow(int visibleRow) const;
    virtual QVariant valueAt(int visibleRow,
                             int fieldIndex) const; // the pending values for the current row
    // Whether valueAt would give null, told without decoding the value.
    virtual bool isNullAt(int visibleRow, int fieldIndex) const;
    QString displayTextAt(int visibleRow, int fieldIndex) const;
    virtual void moveTo(int visibleRow); // settles a pending row first, like every move
    // The visible rows whose field is not null (a grid footer's count).
    virtual int nonNullCount(int fieldIndex) const;

    // Used by Field.
    QVariant currentValue(int fieldIndex) const;
    // The same without a copy, valid until the data set changes (the event scan reads this way).
    virtual const QVariant& currentValueRef(int fieldIndex) const;
    void writeValue(int fieldIndex, const QVariant& value);

signals:
    void dataChanged(store::DataChange change, store::Field* field);
    void stateChanged(store::DataSetState state);

protected:
    // Reads every row of the source and gives each to `deliver` as the engine delivers it; the
    // row is the reader's, to be filled again for the next one.
    virtual void readRows(const RowSink& deliver) = 0;
    // Saving to the file; the default refuses (a read-only data set).
    virtual void insertRow(Row& row);
    // May give `changed` a new key (a row saved anew by RowCheck::Overwrite).
    virtual void updateRow(const Row& original, Row& changed, RowCheck check);
    virtual void deleteRow(const Row& original, RowCheck check);

    [[noreturn]] void fail(const QString& message) const;
    int storedFieldCount() const { return m_storedFieldCount; }
    // The stored AutoInc field that names a row; -1 when there is none.
    int keyFieldIndex() const { return m_keyField; }
    void requireActive() const; // throws for a closed data set
    // For a data set that holds its rows itself (a forward-only read): what Active, Bof, Eof and
    // State report, and the calculated fields of a row it holds.
    void setCursorState(bool active, bool bof, bool eof);
    void calculate(Row& row);

private:
    std::vector<PackedRow> readAllRows();
    void save(RowCheck check);
    void remove(RowCheck check);
    void setState(DataSetState state);
    bool hasPendingRow() const {
        return m_state == DataSetState::Edit || m_state == DataSetState::Insert;
    }
    void applyFilter();
    void placeCursor(int visibleRow);
    void clearPending();
    int findKeyField() const;

    struct Impl;
    std::unique_ptr<Impl> m_impl;
    Connection* m_connection;
    QList<Field*> m_fields;
    int m_storedFieldCount = 0;
    int m_keyField = -1;
    CalcFieldsHandler m_onCalcFields;
    QString m_rowNoun;
    QString m_rowCaptionField;
    QString m_filter;
    bool m_filtered = false;
    bool m_active = false;
    bool m_modified = false;
    bool m_eof = true;
    bool m_bof = true;
    DataSetState m_state = DataSetState::Inactive;
};

} // namespace store
