#pragma once

#include "FieldDef.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace store {
class Connection;
}

// The two tables of 4rd.mdb and the data sets' field lists.
namespace store::schema {

inline constexpr char kDatabaseFileName[] = "4rd.mdb";
inline constexpr char kContactsTable[] = "danni";
inline constexpr char kLoansTable[] = "zaemi";
inline constexpr int kTrelvoFullNameSize = 120;
inline constexpr int kVantikFullNameSize = 250;
// A contact's dated events: the columns timer1..timer4 with the texts ts1..ts4.
inline constexpr int kEventCount = 4;
// How many columns danni has, id included. contactColumns() and the exchange record's walk over
// a contact (exchange/ContactRecord.h) are held to it when they are compiled, so that a column
// added to one and not the other fails the build instead of shifting every value after it.
inline constexpr int kContactColumnCount = 19;

QList<FieldDef> contactColumns(); // every column of danni, in declaration order
QList<FieldDef> loanColumns();    // every column of zaemi; date_back shows as kDayMonthYear
FieldDef fullNameField(int size); // the calculated "fullnames"
// Trelvo's contacts field list: every column and fullnames(120).
QList<FieldDef> trelvoContactFields();
// Vantik's reduced contacts field list: id, the names, rd, timer1..4, ts1..4 and fullnames(250).
QList<FieldDef> vantikContactFields();
// The contacts' columns that a search for a typed text looks into: the names, the notes, the
// address and the phones, in declaration order.
QStringList searchedContactColumns();
// The names of columns, in their order; without the engine-given AutoInc key.
QStringList columnNames(const QList<FieldDef>& columns);
QStringList columnNamesWithoutKey(const QList<FieldDef>& columns);

// The statements every reader and writer of the tables runs, over the schema's fixed table and
// column names (never user input), unquoted on purpose: SQLite reads a double-quoted name that
// matches no column as a text literal, which would hide a missing column. Values are "?"
// placeholders, bound in the order of the columns and then of the condition.
// "SELECT a, b FROM table" and, when given, the clause that follows (WHERE, ORDER BY, ...).
QString selectSql(const QString& table, const QStringList& columns, const QString& clause = {});
// "INSERT INTO table (a, b) VALUES (?, ?)".
QString insertSql(const QString& table, const QStringList& columns);
// The same over every column but the engine-given key, in declaration order.
QString insertSql(const char* table, const QList<FieldDef>& columns);
// "UPDATE table SET a = ?, b = ? WHERE condition".
QString updateSql(const QString& table, const QStringList& columns, const QString& condition);
// "DELETE FROM table WHERE condition".
QString deleteSql(const QString& table, const QString& condition);

// What the open file lacks of the tables and columns above, one text for each ("table zaemi",
// "column tel2 of table danni"); empty when both tables have every column.
QStringList missingParts(Connection& connection);

// Creates a new encrypted file with both tables in WAL journal mode; refuses an existing file.
void createDatabase(const QString& fileName, const QString& password);

} // namespace store::schema
