#pragma once

#include "FieldDef.h"

#include <QByteArrayView>
#include <QString>
#include <QVariant>

#include <optional>

struct sqlite3;
struct sqlite3_stmt;

namespace store {

class Connection;

// One prepared statement (RAII). Errors throw store::Error with the given component's prefix.
class Statement {
public:
    Statement(sqlite3* db, const QString& sql, const QString& componentName);
    // On the connection's handle, with its checks (see Connection::handle()).
    Statement(const Connection& connection, const QString& sql, const QString& componentName);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void bind(int position, const QVariant& value); // 1-based
    bool step();                                    // true while a row is available
    // Makes the statement ready to run again; the bound values stay until bound anew.
    void reset();
    // Binds the values to positions 1, 2, ..., runs the statement to its end and resets it: one
    // row of a batch written through one prepared statement. Refuses, before running anything, a
    // number of values other than the statement's placeholders. Returns the rows that an INSERT,
    // UPDATE or DELETE changed.
    int run(const QVariantList& values);
    int columnCount() const;
    QString columnName(int column) const;
    QVariant column(int column) const; // invalid QVariant for null
    // The value as a field of that type holds it (int, double or QString) where it converts
    // without loss; any other stored value (a text in a date column, a blob in a text column, an
    // integer beyond 32 bits) comes back as stored, so that a save can still find its row by it.
    QVariant column(int column, FieldType type) const;
    // For reads of many rows, without a QVariant each: the number an integer or real column
    // holds, 0 for null; nothing for a text or a blob, which column() reads.
    std::optional<double> columnNumber(int column) const;
    // The UTF-8 bytes of a text column as the engine holds them, valid until the next step or
    // reset; nothing for any other type.
    std::optional<QByteArrayView> columnText(int column) const;
    sqlite3_stmt* handle() const { return m_stmt; }

private:
    [[noreturn]] void fail() const;

    sqlite3* m_db;
    sqlite3_stmt* m_stmt = nullptr;
    QString m_componentName;
};

} // namespace store
