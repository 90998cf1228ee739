#pragma once

#include <QDateTime>

namespace store {

// "Now", replaceable in tests. Reading it must be cheap: the event scan reads it for every test.
class Clock {
public:
    virtual ~Clock() = default;
    virtual qint64 currentMSecsSinceEpoch() const = 0;

    QDateTime now() const { return QDateTime::fromMSecsSinceEpoch(currentMSecsSinceEpoch()); }

    static const Clock& system();
};

} // namespace store
