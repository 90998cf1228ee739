#pragma once

#include "DataChange.h"
#include "DataSet.h"

#include <QObject>
#include <QPointer>

namespace store {

// Links views (grids, bound controls, lookup columns) to a data set and relays its notices.
class DataSource : public QObject {
    Q_OBJECT

public:
    explicit DataSource(const QString& componentName, QObject* parent = nullptr);

    DataSet* dataSet() const { return m_dataSet; }
    void setDataSet(DataSet* dataSet);

signals:
    // OnDataChange, with its kind for views that update only what changed: field is the changed
    // field for FieldChanged, null otherwise.
    void dataChanged(store::DataChange change, store::Field* field);
    void stateChanged(store::DataSetState state);

private:
    QPointer<DataSet> m_dataSet;
};

} // namespace store
