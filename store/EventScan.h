#pragma once

#include <QString>

#include <functional>

namespace store {

class Clock;
class DataSet;

struct ScanHooks {
    std::function<void(int rowCount)> start;
    std::function<void()> step;
    std::function<void()> finish;
};

// Shows one alert and returns when the user has closed it (a beep, then a modal box).
using AlertSink = std::function<void(const QString& text)>;

// Walks every row of the open contacts data set and raises an alert for each birthday and dated
// event due the day after tomorrow, tomorrow or today, in the fixed order of tests (a 29 February
// birthday falls on 28 February in a common year; an event only on its own date). Every test
// compares against the clock as it reads at that moment. An error ends the run (no step or finish
// hook for that row) and propagates.
void runEventScan(DataSet& contacts, const ScanHooks& hooks, const Clock& clock,
                  const AlertSink& alert);

namespace alerttext {
QString birthdayInTwoDays(const QString& fullName);
QString birthdayTomorrow(const QString& fullName);
QString birthdayToday(const QString& fullName);
QString eventInTwoDays(const QString& eventText);
QString eventTomorrow(const QString& eventText);
QString eventToday(const QString& eventText);
} // namespace alerttext

} // namespace store
