#pragma once

#include "DataChange.h"
#include "DataSet.h"
#include "DataSource.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QPointer>

namespace widgets {

class DBGridColumn;

// The rows of a data source's data set as a table: one model row per visible row (a pending new
// row last), one model column per grid column. Edits are written into the data set's row through
// its field; a move of the cursor alone changes no data here (the view follows it).
class DBGridModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit DBGridModel(QObject* parent = nullptr);

    void setDataSource(store::DataSource* source);
    store::DataSource* dataSource() const { return m_source; }
    store::DataSet* dataSet() const; // null when unbound

    void appendColumn(DBGridColumn* column);
    DBGridColumn* column(int index) const;
    // The field a column shows; for a lookup column its key field. Null when not found.
    store::Field* fieldAt(int column) const;

    void setEditing(bool enabled);
    bool editing() const { return m_editing; }

    // The count of non-null values of a column's field over the visible rows.
    int countOf(int column) const;
    // The first row whose text in `column` begins with `prefix`, letter case ignored; -1 if none.
    int findPrefix(int column, const QString& prefix) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

signals:
    // The visible rows changed as a whole (opened, re-read, filtered, saved, deleted ...).
    void rowsReread();

private:
    void onDataChanged(store::DataChange change, store::Field* field);
    void onLookupEvent(store::DataChange change);
    void onColumnChanged(DBGridColumn* column);
    bool isCell(const QModelIndex& index) const;
    QString textAt(int row, int column) const;
    QString lookupText(int column, const QVariant& key) const;
    bool writeCell(int row, int column, const QVariant& value);

    QPointer<store::DataSource> m_source;
    QList<QPointer<DBGridColumn>> m_columns;
    bool m_editing = true;
    int m_rowCount = 0;
    // A lookup column's list rows by key: the first row of each key's text, a whole number by
    // its value (so that a large list is indexed without a text per row).
    struct LookupRows {
        int listField = -1;
        QHash<qint64, int> byNumber;
        QHash<QString, int> byText;
        int rowOf(const QVariant& key) const;
        void insert(const QVariant& key, int row);
    };
    const LookupRows& lookupRows(int column) const;

    // Per lookup column, built on first use, dropped when the list changes.
    mutable QHash<int, LookupRows> m_lookupCache;
    mutable QHash<int, int> m_countCache;
};

} // namespace widgets
