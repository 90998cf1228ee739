#include "Error.h"

#include "DataSet.h"

namespace store {

Error::Error(const QString& message, Reason reason, int resultCode)
    : std::runtime_error(message.toStdString())
    , m_reason(reason)
    , m_resultCode(resultCode) {
}

Error::Error(const QString& componentName, const QString& message, Reason reason, int resultCode)
    : Error(componentName.isEmpty() ? message : componentName + QStringLiteral(": ") + message,
            reason, resultCode) {
}

ConflictError::ConflictError(DataSet* dataSet, const QString& componentName, const QString& message,
                             Operation operation, ConflictDetails details)
    : Error(componentName, message)
    , m_dataSet(dataSet)
    , m_operation(operation)
    , m_details(std::move(details)) {
}

DataSet* ConflictError::dataSet() const {
    return m_dataSet;
}

} // namespace store
