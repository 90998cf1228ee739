#include "Error.h"

namespace store {

Error::Error(const QString& message)
    : std::runtime_error(message.toStdString()) {
}

Error::Error(const QString& componentName, const QString& message)
    : Error(componentName.isEmpty() ? message : componentName + QStringLiteral(": ") + message) {
}

} // namespace store
