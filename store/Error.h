#pragma once

#include <QString>

#include <stdexcept>

namespace store {

// Every failure of the store. Where a data set or a connection raised it, the message already
// starts with that component's name and ": ", so the error box shows it unchanged.
class Error : public std::runtime_error {
public:
    explicit Error(const QString& message);
    Error(const QString& componentName, const QString& message);

    QString message() const { return QString::fromUtf8(what()); }
};

} // namespace store
