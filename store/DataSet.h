#pragma once

#include "DataChange.h"
#include "Field.h"
#include "FieldDef.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QVariant>

#include <functional>
#include <vector>

namespace store {

class Connection;

// The cursor over the rows of a table or a query that windows, views and the event scan work
// with: the fields, the current row, the moves, the pending row's operations and what views ask.
// Its objectName is the component name that prefixes every error it raises ("tbldanni: ...").
// MemoryDataSet holds every row (Table, Query); ForwardTable and KeyedQuery read as they go.
//
// What a data set cannot do it refuses with an error: the defaults here are those of a read-only
// data set that shows no rows in a view and has no pending row.
class DataSet : public QObject {
    Q_OBJECT

public:
    using Row = std::vector<QVariant>; // one value per field, stored fields then calculated ones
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

    // Open makes the first row current and computes its calculated fields.
    virtual void Open() = 0;
    virtual void Close() = 0; // drops a pending row without saving it
    bool Active() const { return m_active; }
    DataSetState State() const { return m_state; }

    virtual void First() = 0;
    virtual void Next() = 0;
    virtual void Prior() = 0;
    virtual void Last() = 0;
    bool Eof() const { return m_eof; }
    bool Bof() const { return m_bof; }
    virtual bool IsEmpty() const { return !m_active || RecordCount() == 0; }
    // Saved rows shown through the filter; a pending new row is not counted.
    virtual int RecordCount() const = 0;

    const QList<Field*>& Fields() const { return m_fields; }
    Field* FindField(const QString& name) const;
    Field* FieldByName(const QString& name) const; // throws "<name>: Field 'x' not found"

    virtual void Edit();
    virtual void Append();
    virtual void Post() {} // saves the pending row (whether or not it holds changes)
    virtual void PostOverwriting() {}
    virtual void Cancel() {}
    virtual void settle() {}
    virtual void Delete();
    virtual void DeleteOverwriting(); // also when another program deleted the row already
    virtual void Refresh() = 0;
    virtual bool Modified() const { return false; }

    QString Filter() const { return m_filter; }
    virtual void setFilter(const QString& filter) { m_filter = filter; }
    bool Filtered() const { return m_filtered; }
    virtual void setFiltered(bool filtered) = 0;

    void setOnCalcFields(CalcFieldsHandler handler) { m_onCalcFields = std::move(handler); }

    // How messages name a row: a noun ("contact") and the field whose text tells rows apart.
    void setRowCaption(const QString& noun, const QString& fieldName);
    QString rowNoun() const { return m_rowNoun; }
    QString rowCaption() const; // the current row's caption text, runs of blanks as one
    QString rowCaption(const Row& row) const; // the same of any row

    // The first visible row whose keyField equals keyValue, read at resultField; null if none.
    virtual QVariant Lookup(const QString& keyField, const QVariant& keyValue,
                            const QString& resultField) const;

    // For views. Visible rows are the saved rows through the filter, plus a pending new row at
    // the end while one exists.
    virtual int visibleRowCount() const { return 0; }
    virtual int currentVisibleRow() const { return -1; } // -1 when there is no row
    virtual bool isPendingNewRow(int) const { return false; }
    // The pending values for the current row.
    virtual QVariant valueAt(int, int) const { return {}; }
    // Whether valueAt would give null, told without decoding the value.
    virtual bool isNullAt(int visibleRow, int fieldIndex) const {
        return valueAt(visibleRow, fieldIndex).isNull();
    }
    QString displayTextAt(int visibleRow, int fieldIndex) const;
    virtual void moveTo(int) { requireActive(); } // settles a pending row first, like every move
    // The visible rows whose field is not null (a grid footer's count).
    virtual int nonNullCount(int fieldIndex) const;

    // Used by Field.
    QVariant currentValue(int fieldIndex) const { return currentValueRef(fieldIndex); }
    // The same without a copy, valid until the data set changes (the event scan reads this way).
    // While the calculated fields are computed, the values of the row being calculated.
    const QVariant& currentValueRef(int fieldIndex) const;
    void writeValue(int fieldIndex, const QVariant& value);

signals:
    void dataChanged(store::DataChange change, store::Field* field);
    void stateChanged(store::DataSetState state);

protected:
    // The current row's value; null when no row is current.
    virtual const QVariant& currentRowValue(int fieldIndex) const = 0;
    // Writes a value the user gave into the current row; the default refuses, as Edit does.
    virtual void writeCurrent(int fieldIndex, const QVariant& value);

    [[noreturn]] void fail(const QString& message) const;
    [[noreturn]] void failReadOnly() const;
    int storedFieldCount() const { return m_storedFieldCount; }
    // The stored AutoInc field that names a row; -1 when there is none.
    int keyFieldIndex() const { return m_keyField; }
    void requireActive() const; // throws for a closed data set
    // What Active, Bof, Eof and State (Browse or Inactive) report.
    void setCursorState(bool active, bool bof, bool eof);
    void setBounds(bool bof, bool eof); // Bof and Eof only
    void setState(DataSetState state);
    void setFilterState(const QString& filter, bool filtered);
    // Computes the calculated fields of `row` through the OnCalcFields handler.
    void calculate(Row& row);

private:
    int findKeyField() const;

    Connection* m_connection;
    QList<Field*> m_fields;
    QHash<QString, int> m_fieldIndex;
    int m_storedFieldCount = 0;
    int m_keyField = -1;
    CalcFieldsHandler m_onCalcFields;
    Row* m_calculating = nullptr;
    QString m_rowNoun;
    QString m_rowCaptionField;
    QString m_filter;
    bool m_filtered = false;
    bool m_active = false;
    bool m_eof = true;
    bool m_bof = true;
    DataSetState m_state = DataSetState::Inactive;
};

} // namespace store
