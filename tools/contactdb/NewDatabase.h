#pragma once

#include <QString>

#include <functional>

namespace store {
class Connection;
}

namespace contactdb {

// Writes the first rows of a new file (sample data, imported contacts), or none.
using FirstRows = std::function<void(store::Connection& connection)>;

// Throws when finalPath exists: a new file never takes the place of one.
void refuseExistingFile(const QString& finalPath);

// Makes a new database file at finalPath as "contactdb create" does, for it and for Trelvo's
// first start: refuses an existing file and an empty password, builds the file under a
// temporary name (see PendingFile), lets fill write its first rows, moves every row out of the
// -wal and gives the file its name only when it is whole. A failure anywhere leaves no file of
// that name; throws std::exception with the reason.
void createDatabaseFile(const QString& finalPath, const QString& password,
                        const FirstRows& fill = {});

} // namespace contactdb
