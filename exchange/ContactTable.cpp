#include "ContactTable.h"

#include "Connection.h"
#include "ParallelScan.h"
#include "Schema.h"
#include "Statement.h"

#include <QStringList>

namespace exchange {

namespace {

QString contactsTable() {
    return QString::fromLatin1(store::schema::kContactsTable);
}

// A column as the record holds it, without a QVariant for the usual text or number: a read
// visits every column of every contact. Anything else is converted as a QVariant would.
void setFromColumn(QString* text, const store::Statement& select, int column) {
    const std::optional<QByteArrayView> utf8 = select.columnText(column);
    *text = utf8 ? QString::fromUtf8(*utf8) : select.column(column).toString();
}

void setFromColumn(double* days, const store::Statement& select, int column) {
    const std::optional<double> number = select.columnNumber(column);
    *days = number ? *number : select.column(column).toDouble();
}

// Each contact the clause after FROM danni picks, with its parameters bound.
void visitContacts(const store::Connection& connection, const QString& clause,
                   const QVariantList& parameters, const ContactVisitor& visit) {
    const QStringList columns = contactColumnNames();
    store::Statement select(connection,
                            store::schema::selectSql(contactsTable(),
                                                     QStringList{QStringLiteral("id")} + columns,
                                                     clause),
                            contactsTable());
    for (int i = 0; i < parameters.size(); ++i)
        select.bind(i + 1, parameters.at(i));
    while (select.step()) {
        ContactRecord record;
        record.id = select.column(0).toLongLong();
        int column = 1;
        forEachColumn(record, [&](auto& value) { setFromColumn(&value, select, column++); });
        visit(record);
    }
}

QList<ContactRecord> selectContacts(store::Connection& connection, const QString& clause,
                                    const QVariantList& parameters) {
    QList<ContactRecord> contacts;
    visitContacts(connection, clause, parameters,
                  [&contacts](ContactRecord& record) { contacts.append(std::move(record)); });
    return contacts;
}

} // namespace

void forEachContact(store::Connection& connection, const ContactVisitor& visit) {
    visitContacts(connection, QStringLiteral("ORDER BY id"), {}, visit);
}

void forEachContactIn(const store::Connection& reader, const store::RowidRange& ids,
                      const ContactVisitor& visit) {
    visitContacts(reader, QStringLiteral("WHERE id BETWEEN ? AND ? ORDER BY id"),
                  {ids.first, ids.last}, visit);
}

QList<ContactRecord> readContacts(store::Connection& connection) {
    return selectContacts(connection, QStringLiteral("ORDER BY id"), {});
}

std::optional<ContactRecord> readContact(store::Connection& connection, qint64 id) {
    const QList<ContactRecord> contacts =
        selectContacts(connection, QStringLiteral("WHERE id = ?"), {id});
    if (contacts.isEmpty())
        return std::nullopt;
    return contacts.first();
}

QList<LoanRecord> readLoans(store::Connection& connection) {
    QList<LoanRecord> loans;
    forEachLoan(connection, [&loans](const LoanRecord& loan) { loans.append(loan); });
    return loans;
}

namespace {

// Each loan the clause after FROM zaemi picks, with its parameters bound; each column found by
// its name, so that a column added to zaemi cannot shift the others.
void visitLoans(const store::Connection& connection, const QString& clause,
                const QVariantList& parameters, const LoanVisitor& visit) {
    const QString table = QString::fromLatin1(store::schema::kLoansTable);
    const QStringList columns = store::schema::columnNames(store::schema::loanColumns());
    store::Statement select(connection, store::schema::selectSql(table, columns, clause), table);
    for (int i = 0; i < parameters.size(); ++i)
        select.bind(i + 1, parameters.at(i));
    const auto value = [&](const char* column) {
        return select.column(int(columns.indexOf(QLatin1String(column))));
    };
    while (select.step()) {
        visit({value("zaemi_ID").toLongLong(), value("what").toString(),
               value("date_zaem").toDouble(), value("date_back").toDouble(),
               value("client_ID").toLongLong()});
    }
}

} // namespace

void forEachLoan(store::Connection& connection, const LoanVisitor& visit) {
    visitLoans(connection, QStringLiteral("ORDER BY zaemi_ID"), {}, visit);
}

void forEachLoanIn(const store::Connection& reader, const store::RowidRange& ids,
                   const LoanVisitor& visit) {
    visitLoans(reader, QStringLiteral("WHERE zaemi_ID BETWEEN ? AND ? ORDER BY zaemi_ID"),
               {ids.first, ids.last}, visit);
}

ContactWriter::ContactWriter(store::Connection& connection)
    : m_connection(connection) {
    const QStringList columns = contactColumnNames();
    m_insert = std::make_unique<store::Statement>(
        connection, store::schema::insertSql(contactsTable(), columns), contactsTable());
    m_update = std::make_unique<store::Statement>(
        connection, store::schema::updateSql(contactsTable(), columns, QStringLiteral("id = ?")),
        contactsTable());
    m_remove = std::make_unique<store::Statement>(
        connection, QStringLiteral("DELETE FROM %1 WHERE id = ?").arg(contactsTable()),
        contactsTable());
}

ContactWriter::~ContactWriter() = default;

qint64 ContactWriter::insert(const ContactRecord& record) {
    m_insert->run(columnValues(record));
    return m_connection.lastInsertRowId();
}

bool ContactWriter::update(const ContactRecord& record) {
    return m_update->run(columnValues(record) << record.id) > 0;
}

void ContactWriter::remove(qint64 id) {
    m_remove->run({id});
}

} // namespace exchange
