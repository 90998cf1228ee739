#pragma once

#include <QDateTime>

namespace store {

// "Now", replaceable in tests. Reading it must be cheap: the event scan reads it for every test.
class Clock {
public:
    virtual ~Clock() = default;
    virtual qint64 currentMSecsSinceEpoch() const = 0;

    // Now, for a reader that keeps what it derived from an earlier reading while now lies in
    // [start, end): the reading may come from a cheaper, coarser source, provided it falls in
    // the span only when now does. A reading outside the span is exact.
    virtual qint64 currentMSecsSinceEpochIn(qint64 start, qint64 end) const {
        Q_UNUSED(start);
        Q_UNUSED(end);
        return currentMSecsSinceEpoch();
    }

    QDateTime now() const { return QDateTime::fromMSecsSinceEpoch(currentMSecsSinceEpoch()); }

    static const Clock& system();
};

} // namespace store
