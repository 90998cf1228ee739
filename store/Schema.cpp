#include "Schema.h"

#include "Connection.h"
#include "Error.h"
#include "FormatSettings.h"
#include "Statement.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <iterator>

namespace store::schema {

namespace {

FieldDef text(const QString& name, int size) {
    return {name, FieldType::Text, size};
}

FieldDef of(const QString& name, FieldType type) {
    return {name, type};
}

QString columnType(const FieldDef& field) {
    switch (field.type) {
    case FieldType::AutoInc:
        return QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
    case FieldType::Integer:
    case FieldType::SmallInt:
        return QStringLiteral("INTEGER");
    case FieldType::DateTime:
        return QStringLiteral("REAL");
    case FieldType::Text:
    case FieldType::Memo:
        return QStringLiteral("TEXT");
    }
    return QStringLiteral("TEXT");
}

QString createTable(const QString& table, const QList<FieldDef>& columns) {
    QStringList parts;
    for (const FieldDef& column : columns)
        parts << column.name + QLatin1Char(' ') + columnType(column);
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(table, parts.join(QStringLiteral(", ")));
}

QStringList columnsInFile(Connection& connection, const QString& table) {
    Statement info(connection.handle(), QStringLiteral("PRAGMA table_info(%1)").arg(table),
                   connection.objectName());
    QStringList names;
    while (info.step())
        names << info.column(1).toString();
    return names;
}

QStringList missingPartsOf(Connection& connection, const QString& table,
                           const QList<FieldDef>& columns) {
    const QStringList present = columnsInFile(connection, table);
    if (present.isEmpty())
        return {QStringLiteral("table %1").arg(table)};
    QStringList missing;
    for (const FieldDef& column : columns)
        if (!present.contains(column.name, Qt::CaseInsensitive))
            missing << QStringLiteral("column %1 of table %2").arg(column.name, table);
    return missing;
}

struct ColumnSpec {
    const char* name;
    FieldType type;
    int size = 0; // characters, for Text
};

// danni in declaration order: the order of the file's columns and of every list made from it.
constexpr ColumnSpec kContactColumns[] = {
    {"id", FieldType::AutoInc},        {"ime", FieldType::Text, 200},
    {"prezime", FieldType::Text, 200}, {"familia", FieldType::Text, 200},
    {"rd", FieldType::DateTime},       {"other", FieldType::Memo},
    {"adres", FieldType::Memo},        {"tel", FieldType::Text, 50},
    {"tel1", FieldType::Text, 50},     {"tel2", FieldType::Text, 50},
    {"timer1", FieldType::DateTime},   {"timer2", FieldType::DateTime},
    {"timer3", FieldType::DateTime},   {"timer4", FieldType::DateTime},
    {"ts1", FieldType::Text, 200},     {"ts2", FieldType::Text, 200},
    {"ts3", FieldType::Text, 200},     {"ts4", FieldType::Text, 200},
    {"status", FieldType::Text, 50},
};
static_assert(std::size(kContactColumns) == kContactColumnCount,
              "danni's columns changed: set kContactColumnCount in Schema.h and follow \"Add a "
              "column\" in docs/ARCHITECTURE.md");

// "timer1".."timer4" or "ts1".."ts4".
QStringList eventColumnNames(const char* prefix) {
    QStringList names;
    for (int i = 1; i <= kEventCount; ++i)
        names << QLatin1String(prefix) + QString::number(i);
    return names;
}

} // namespace

QList<FieldDef> contactColumns() {
    QList<FieldDef> columns;
    for (const ColumnSpec& column : kContactColumns)
        columns << FieldDef{QLatin1String(column.name), column.type, column.size};
    return columns;
}

QList<FieldDef> loanColumns() {
    FieldDef dateBack = of(QStringLiteral("date_back"), FieldType::DateTime);
    dateBack.displayFormat = QLatin1String(kDayMonthYear);
    return {of(QStringLiteral("zaemi_ID"), FieldType::AutoInc), text(QStringLiteral("what"), 200),
            of(QStringLiteral("date_zaem"), FieldType::DateTime), dateBack,
            of(QStringLiteral("client_ID"), FieldType::Integer)};
}

FieldDef fullNameField(int size) {
    return {QStringLiteral("fullnames"), FieldType::Text, size, FieldKind::Calculated};
}

QList<FieldDef> trelvoContactFields() {
    return contactColumns() << fullNameField(kTrelvoFullNameSize);
}

QList<FieldDef> vantikContactFields() {
    const QStringList names =
        QStringList{QStringLiteral("id"), QStringLiteral("ime"), QStringLiteral("prezime"),
                    QStringLiteral("familia"), QStringLiteral("rd")}
        << eventColumnNames("timer") << eventColumnNames("ts");
    const QList<FieldDef> all = contactColumns();
    QList<FieldDef> fields;
    for (const QString& name : names) {
        for (const FieldDef& column : all)
            if (column.name == name)
                fields << column;
    }
    fields << fullNameField(kVantikFullNameSize);
    return fields;
}

QStringList searchedContactColumns() {
    return {QStringLiteral("ime"),   QStringLiteral("prezime"), QStringLiteral("familia"),
            QStringLiteral("other"), QStringLiteral("adres"),   QStringLiteral("tel"),
            QStringLiteral("tel1"),  QStringLiteral("tel2")};
}

QStringList columnNames(const QList<FieldDef>& columns) {
    QStringList names;
    for (const FieldDef& column : columns)
        names << column.name;
    return names;
}

QStringList columnNamesWithoutKey(const QList<FieldDef>& columns) {
    QStringList names;
    for (const FieldDef& column : columns)
        if (column.type != FieldType::AutoInc)
            names << column.name;
    return names;
}

QString selectSql(const QString& table, const QStringList& columns, const QString& clause) {
    const QString select =
        QStringLiteral("SELECT %1 FROM %2").arg(columns.join(QStringLiteral(", ")), table);
    return clause.isEmpty() ? select : select + QLatin1Char(' ') + clause;
}

QString insertSql(const QString& table, const QStringList& columns) {
    const QStringList placeholders(columns.size(), QStringLiteral("?"));
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(table, columns.join(QStringLiteral(", ")), placeholders.join(QStringLiteral(", ")));
}

QString insertSql(const char* table, const QList<FieldDef>& columns) {
    return insertSql(QLatin1String(table), columnNamesWithoutKey(columns));
}

QString updateSql(const QString& table, const QStringList& columns, const QString& condition) {
    return QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3")
        .arg(table, columns.join(QStringLiteral(" = ?, ")), condition);
}

QString deleteSql(const QString& table, const QString& condition) {
    return QStringLiteral("DELETE FROM %1 WHERE %2").arg(table, condition);
}

QStringList missingParts(Connection& connection) {
    return missingPartsOf(connection, QLatin1String(kContactsTable), contactColumns()) +
           missingPartsOf(connection, QLatin1String(kLoansTable), loanColumns());
}

void createDatabase(const QString& fileName, const QString& password) {
    Connection connection(QStringLiteral("contactdb"));
    connection.create(fileName, password);
    try {
        connection.execute(QStringLiteral("PRAGMA journal_mode=WAL"));
        connection.execute(createTable(QLatin1String(kContactsTable), contactColumns()));
        connection.execute(createTable(QLatin1String(kLoansTable), loanColumns()));
    } catch (const Error&) {
        // A half-made file would be refused as "already exists" by the next attempt.
        const QString path = connection.fileName();
        connection.close();
        for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
            QFile::remove(path + suffix);
        throw;
    }
}

} // namespace store::schema
