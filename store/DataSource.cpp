#include "DataSource.h"

#include "DataSet.h"

namespace store {

DataSource::DataSource(const QString& componentName, QObject* parent)
    : QObject(parent) {
    setObjectName(componentName);
}

void DataSource::setDataSet(DataSet* dataSet) {
    if (dataSet == m_dataSet)
        return;
    if (m_dataSet)
        disconnect(m_dataSet, nullptr, this, nullptr);
    m_dataSet = dataSet;
    if (!dataSet)
        return;
    connect(dataSet, &DataSet::dataChanged, this, &DataSource::dataChanged);
    connect(dataSet, &DataSet::stateChanged, this, &DataSource::stateChanged);
}

} // namespace store
