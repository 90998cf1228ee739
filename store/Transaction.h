#pragma once

namespace store {

class Connection;

// One write transaction: begun at construction, committed by commit(), rolled back when left
// without a commit (by an exception), so that a failed batch leaves the file as it was.
class Transaction {
public:
    explicit Transaction(Connection& connection);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void commit();

private:
    Connection& m_connection;
    bool m_committed = false;
};

} // namespace store
