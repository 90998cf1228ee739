#include "Error.h"

#include "DataSet.h"

namespace store {

Error::Error(const QString& message)
    : std::runtime_error(message.toStdString()) {
}

Error::Error(const QString& componentName, const QString& message)
    : Error(componentName.isEmpty() ? message : componentName + QStringLiteral(": ") + message) {
}

ConflictError::ConflictError(DataSet* dataSet, const QString& componentName, const QString& message,
                             Operation operation)
    : Error(componentName, message)
    , m_dataSet(dataSet)
    , m_operation(operation) {
}

DataSet* ConflictError::dataSet() const {
    return m_dataSet;
}

} // namespace store
