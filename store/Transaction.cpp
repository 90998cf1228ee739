#include "Transaction.h"

#include "Connection.h"

namespace store {

Transaction::Transaction(Connection& connection)
    : m_connection(connection) {
    m_connection.execute(QStringLiteral("BEGIN IMMEDIATE"));
}

Transaction::~Transaction() {
    if (m_committed)
        return;
    try {
        m_connection.execute(QStringLiteral("ROLLBACK"));
    } catch (...) {
        // The error that got us here is the one to report.
    }
}

void Transaction::commit() {
    m_connection.execute(QStringLiteral("COMMIT"));
    m_committed = true;
}

} // namespace store
