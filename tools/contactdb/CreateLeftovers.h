#pragma once

#include <QList>
#include <QString>

namespace contactdb {

// What a create killed before its end left beside the final name: its private folder
// (4rd.mdb.new-<pid>-XXXXXX), or, from older versions, the file 4rd.mdb.new-<pid> with its -wal,
// -shm and -journal.
struct CreateLeftover {
    QString path;
    qint64 pid = 0;
    bool running = false; // its process still runs (or its id has been given to another)
};

QList<CreateLeftover> createLeftovers(const QString& finalPath);

// Removes the leftovers of processes that no longer run, of this user only, and returns what it
// removed. Of a folder only what a create makes in it goes; a folder holding anything else stays.
QStringList removeCreateLeftovers(const QString& finalPath);

} // namespace contactdb
