#pragma once

#include <QDate>

namespace store {
class Connection;
}

namespace contactdb {

struct SampleCounts {
    int contacts = 0;
    int loans = 0;
};

// Fills a new, empty file with `contactCount` contacts and as many loans, in one transaction.
// The content is the same for the same count, except that the birthdays and events meant to be
// due are placed on today, tomorrow and the day after `today`.
SampleCounts fillSample(store::Connection& connection, int contactCount, const QDate& today);

} // namespace contactdb
