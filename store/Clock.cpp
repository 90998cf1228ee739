#include "Clock.h"

#include <time.h>

namespace store {

namespace {

// Far more than the kernel's coarse clock ever trails the precise one (a timer tick).
constexpr qint64 kCoarseSlackMs = 1000;

class SystemClock : public Clock {
public:
    qint64 currentMSecsSinceEpoch() const override { return QDateTime::currentMSecsSinceEpoch(); }

    // The coarse clock is the precise one as of its last tick, and costs a seventh as much.
    // Never ahead of now, it stands for now where the slack cannot carry now out of the span.
    qint64 currentMSecsSinceEpochIn(qint64 start, qint64 end) const override {
        timespec coarse{};
        clock_gettime(CLOCK_REALTIME_COARSE, &coarse);
        const qint64 msecs = qint64(coarse.tv_sec) * 1000 + coarse.tv_nsec / 1000000;
        if (msecs >= start && msecs < end - kCoarseSlackMs)
            return msecs;
        return currentMSecsSinceEpoch();
    }
};

} // namespace

const Clock& Clock::system() {
    static const SystemClock clock;
    return clock;
}

} // namespace store
