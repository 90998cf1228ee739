#pragma once

#include "ContactRecord.h"

#include <QList>

#include <functional>
#include <memory>
#include <optional>

namespace store {
class Connection;
class Statement;
struct RowidRange;
} // namespace store

namespace exchange {

struct LoanRecord {
    qint64 id = 0;
    QString what;
    double lent = 0;
    double dueBack = 0;
    qint64 clientId = 0;
};

// Every contact and every loan of the file, in the order of their keys.
QList<ContactRecord> readContacts(store::Connection& connection);
QList<LoanRecord> readLoans(store::Connection& connection);
// The same loans handed over one by one as a forward read steps, none of them kept.
using LoanVisitor = std::function<void(const LoanRecord&)>;
void forEachLoan(store::Connection& connection, const LoanVisitor& visit);
// Those of the keys in range, on a reader of the file (store::ParallelScan).
void forEachLoanIn(const store::Connection& reader, const store::RowidRange& ids,
                   const LoanVisitor& visit);
// The same contacts handed over one by one as a forward read steps, none of them kept.
using ContactVisitor = std::function<void(ContactRecord&)>;
void forEachContact(store::Connection& connection, const ContactVisitor& visit);
// Those of the ids in range, on a reader of the file (store::ParallelScan).
void forEachContactIn(const store::Connection& reader, const store::RowidRange& ids,
                      const ContactVisitor& visit);
// The contact `id`, when the file still has it.
std::optional<ContactRecord> readContact(store::Connection& connection, qint64 id);

// Writes contacts into danni, one prepared statement for each kind of write.
class ContactWriter {
public:
    explicit ContactWriter(store::Connection& connection);
    ~ContactWriter();

    qint64 insert(const ContactRecord& record);
    // Replaces every column of the contact record.id; false when the file has no such contact.
    [[nodiscard]] bool update(const ContactRecord& record);
    void remove(qint64 id);

private:
    store::Connection& m_connection;
    std::unique_ptr<store::Statement> m_insert;
    std::unique_ptr<store::Statement> m_update;
    std::unique_ptr<store::Statement> m_remove;
};

} // namespace exchange
