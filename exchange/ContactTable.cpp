#include "ContactTable.h"

#include "Connection.h"
#include "Schema.h"
#include "Statement.h"

#include <QStringList>

namespace exchange {

namespace {

QString contactsTable() {
    return QString::fromLatin1(store::schema::kContactsTable);
}

void bindAll(store::Statement& statement, const QVariantList& values) {
    for (int i = 0; i < values.size(); ++i) {
        statement.bind(i + 1, values.at(i));
    }
}

} // namespace

QList<ContactRecord> readContacts(store::Connection& connection) {
    const QStringList columns = contactColumnNames();
    store::Statement select(
        connection,
        QStringLiteral("SELECT id, %1 FROM %2 ORDER BY id").arg(columns.join(','), contactsTable()),
        contactsTable());
    QList<ContactRecord> contacts;
    QVariantList values(columns.size());
    while (select.step()) {
        for (int i = 0; i < columns.size(); ++i) {
            values[i] = select.column(i + 1);
        }
        contacts.append(recordFromColumns(select.column(0).toLongLong(), values));
    }
    return contacts;
}

QList<LoanRecord> readLoans(store::Connection& connection) {
    const QString table = QString::fromLatin1(store::schema::kLoansTable);
    store::Statement select(connection,
                            QStringLiteral("SELECT zaemi_ID, what, date_zaem, date_back, client_ID "
                                           "FROM %1 ORDER BY zaemi_ID")
                                .arg(table),
                            table);
    QList<LoanRecord> loans;
    while (select.step()) {
        loans.append({select.column(0).toLongLong(), select.column(1).toString(),
                      select.column(2).toDouble(), select.column(3).toDouble(),
                      select.column(4).toLongLong()});
    }
    return loans;
}

ContactWriter::ContactWriter(store::Connection& connection)
    : m_connection(connection) {
    const QStringList columns = contactColumnNames();
    QStringList marks;
    QStringList assignments;
    for (const QString& column : columns) {
        marks << QStringLiteral("?");
        assignments << column + QStringLiteral(" = ?");
    }
    m_insert = std::make_unique<store::Statement>(
        connection,
        QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
            .arg(contactsTable(), columns.join(','), marks.join(',')),
        contactsTable());
    m_update = std::make_unique<store::Statement>(
        connection,
        QStringLiteral("UPDATE %1 SET %2 WHERE id = ?").arg(contactsTable(), assignments.join(',')),
        contactsTable());
}

ContactWriter::~ContactWriter() = default;

qint64 ContactWriter::insert(const ContactRecord& record) {
    bindAll(*m_insert, columnValues(record));
    m_insert->step();
    m_insert->reset();
    return m_connection.lastInsertRowId();
}

void ContactWriter::update(const ContactRecord& record) {
    const QVariantList values = columnValues(record);
    bindAll(*m_update, values);
    m_update->bind(int(values.size()) + 1, record.id);
    m_update->step();
    m_update->reset();
}

} // namespace exchange
