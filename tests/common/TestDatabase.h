#pragma once

#include <QDir>
#include <QString>
#include <QTemporaryDir>
#include <QVariantMap>

#include <memory>

namespace store {
class Connection;
}

// A fresh 4rd.mdb with the real schema and encryption in a temporary folder, which becomes the
// working directory for the fixture's lifetime (the previous one comes back afterwards). The
// password is set through the DatabasePassword environment variable, so no keyring is asked.
class TestDatabase {
public:
    static constexpr char kPassword[] = "test-password";

    TestDatabase();
    ~TestDatabase();

    QString folder() const { return m_dir.path(); }
    QString filePath() const;

    // Rows written straight to the file through a connection of its own; returns the new key.
    // Keys of the map are column names; date-times are doubles (day counts).
    qint64 addContact(const QVariantMap& columns);
    qint64 addLoan(const QVariantMap& columns);
    int count(const QString& table) const;
    // One value read back from the file.
    QVariant value(const QString& table, const QString& column, qint64 key) const;
    // Runs one statement on the file through a connection of its own.
    void execute(const QString& sql, const QVariantList& parameters = {}) const;

    // The fixture's own connection to the file, opened at first use and kept open between calls.
    store::Connection& connection() const;
    // Closes it, e.g. before another program re-keys the file; the next call opens it again.
    void closeConnection();

private:
    qint64 insert(const QString& table, const QVariantMap& columns);

    QTemporaryDir m_dir;
    mutable std::unique_ptr<store::Connection> m_connection;
    QString m_previousFolder;
    QByteArray m_previousPassword;
    bool m_hadPassword = false;
};
