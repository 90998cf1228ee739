#include "NewDatabase.h"

#include "PendingFile.h"

#include "Connection.h"
#include "Schema.h"
#include "Statement.h"

#include <QFileInfo>

#include <stdexcept>

namespace contactdb {

namespace {

// Moves every row from the -wal into the file, so that the file is whole on its own.
void checkpoint(store::Connection& connection) {
    store::Statement statement(connection, QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"),
                               connection.objectName());
    if (!statement.step() || statement.column(0).toInt() != 0) {
        throw std::runtime_error("the new file's rows could not be moved out of its -wal file; "
                                 "no file was made");
    }
}

} // namespace

void refuseExistingFile(const QString& finalPath) {
    if (QFileInfo::exists(finalPath)) {
        throw std::runtime_error(
            (finalPath + " already exists; it is left as it is").toStdString());
    }
}

void createDatabaseFile(const QString& finalPath, const QString& password, const FirstRows& fill) {
    refuseExistingFile(finalPath);
    if (password.isEmpty()) {
        // SQLCipher takes an empty key as "no encryption".
        throw std::runtime_error("the DatabasePassword setting is empty; an empty password would "
                                 "leave the file unencrypted, so no file was made");
    }
    PendingFile pending(finalPath);
    store::schema::createDatabase(pending.path(), password);
    store::Connection connection(QFileInfo(finalPath).fileName());
    connection.open(pending.path(), password);
    if (fill)
        fill(connection);
    checkpoint(connection);
    connection.close();
    pending.commit();
}

} // namespace contactdb
