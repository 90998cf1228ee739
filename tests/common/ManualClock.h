#pragma once

#include "Clock.h"

#include <QDateTime>

// A clock that shows what the test sets; optionally it moves on by a step at every reading.
class ManualClock : public store::Clock {
public:
    explicit ManualClock(const QDateTime& now = QDateTime::currentDateTime())
        : m_msecs(now.toMSecsSinceEpoch()) {}

    qint64 currentMSecsSinceEpoch() const override {
        const qint64 reading = m_msecs;
        m_msecs += m_stepMSecs;
        return reading;
    }

    void set(const QDateTime& now) { m_msecs = now.toMSecsSinceEpoch(); }
    void advance(qint64 msecs) { m_msecs += msecs; }
    void setStepPerReading(qint64 msecs) { m_stepMSecs = msecs; }

private:
    mutable qint64 m_msecs;
    qint64 m_stepMSecs = 0;
};
