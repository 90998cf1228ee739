#include "TestDatabase.h"

#include "Connection.h"
#include "Error.h"
#include "FieldDef.h"
#include "PasswordSetting.h"
#include "Schema.h"
#include "Statement.h"

#include <QStringList>

#include <stdexcept>

namespace {

QList<store::FieldDef> columnsOf(const QString& table) {
    if (table == QLatin1String(store::schema::kContactsTable))
        return store::schema::contactColumns();
    if (table == QLatin1String(store::schema::kLoansTable))
        return store::schema::loanColumns();
    throw store::Error(QStringLiteral("TestDatabase: no table '%1'").arg(table));
}

// Column names come from the test code; only real columns are put into SQL text.
void requireColumn(const QString& table, const QString& column) {
    for (const store::FieldDef& def : columnsOf(table))
        if (def.name == column)
            return;
    throw store::Error(QStringLiteral("TestDatabase: no column '%1' in '%2'").arg(column, table));
}

QString keyColumn(const QString& table) {
    return columnsOf(table).constFirst().name;
}

} // namespace

TestDatabase::TestDatabase() {
    if (!m_dir.isValid())
        throw std::runtime_error("TestDatabase: cannot make a temporary folder");
    m_previousFolder = QDir::currentPath();
    m_hadPassword = qEnvironmentVariableIsSet(store::PasswordSetting::kName);
    m_previousPassword = qgetenv(store::PasswordSetting::kName);
    qputenv(store::PasswordSetting::kName, kPassword);
    QDir::setCurrent(m_dir.path());
    store::schema::createDatabase(filePath(), QLatin1String(kPassword));
}

TestDatabase::~TestDatabase() {
    m_connection.reset();
    QDir::setCurrent(m_previousFolder);
    if (m_hadPassword)
        qputenv(store::PasswordSetting::kName, m_previousPassword);
    else
        qunsetenv(store::PasswordSetting::kName);
}

QString TestDatabase::filePath() const {
    return QDir(m_dir.path()).filePath(QLatin1String(store::schema::kDatabaseFileName));
}

void TestDatabase::closeConnection() {
    m_connection.reset();
}

store::Connection& TestDatabase::connection() const {
    if (!m_connection) {
        m_connection = std::make_unique<store::Connection>(QStringLiteral("TestDatabase"));
        m_connection->open(filePath(), QLatin1String(kPassword));
    }
    return *m_connection;
}

qint64 TestDatabase::insert(const QString& table, const QVariantMap& columns) {
    QStringList names;
    QStringList marks;
    QVariantList values;
    for (auto it = columns.cbegin(); it != columns.cend(); ++it) {
        requireColumn(table, it.key());
        names << it.key();
        marks << QStringLiteral("?");
        values << it.value();
    }
    const QString sql = names.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table)
                                        : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                              .arg(table, names.join(QStringLiteral(", ")),
                                                   marks.join(QStringLiteral(", ")));
    connection().execute(sql, values);
    return connection().lastInsertRowId();
}

qint64 TestDatabase::addContact(const QVariantMap& columns) {
    return insert(QLatin1String(store::schema::kContactsTable), columns);
}

qint64 TestDatabase::addLoan(const QVariantMap& columns) {
    return insert(QLatin1String(store::schema::kLoansTable), columns);
}

int TestDatabase::count(const QString& table) const {
    columnsOf(table);
    store::Statement statement(connection(), QStringLiteral("SELECT count(*) FROM %1").arg(table),
                               QStringLiteral("TestDatabase"));
    statement.step();
    return statement.column(0).toInt();
}

QVariant TestDatabase::value(const QString& table, const QString& column, qint64 key) const {
    requireColumn(table, column);
    store::Statement statement(
        connection(),
        QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(column, table, keyColumn(table)),
        QStringLiteral("TestDatabase"));
    statement.bind(1, key);
    if (!statement.step())
        return {};
    return statement.column(0);
}

void TestDatabase::execute(const QString& sql, const QVariantList& parameters) const {
    connection().execute(sql, parameters);
}
