#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <stdexcept>

namespace store {

// Every failure of the store. Where a data set or a connection raised it, the message already
// starts with that component's name and ": ", so the error box shows it unchanged.
class Error : public std::runtime_error {
public:
    // RefusedKey: the file refused the password, or it is no database at all; the engine
    // cannot tell the two apart.
    enum class Reason { Other, RefusedKey };

    // resultCode: the engine's extended result code where the engine refused something, else 0.
    explicit Error(const QString& message, Reason reason = Reason::Other, int resultCode = 0);
    Error(const QString& componentName, const QString& message, Reason reason = Reason::Other,
          int resultCode = 0);

    QString message() const { return QString::fromUtf8(what()); }
    Reason reason() const { return m_reason; }
    int resultCode() const { return m_resultCode; }

private:
    Reason m_reason;
    int m_resultCode;
};

class DataSet;

// A field of a refused save whose value in the file differs from the one the save would write.
struct ConflictField {
    QString name;
    QString mine;       // display text of the row's value here (typed, or as read)
    QString theirs;     // display text of the value in the file now
    bool typed = false; // false: only the other program changed it
};

// What the file holds of a row whose save or delete was refused.
struct ConflictDetails {
    bool rowDeleted = false;
    QVariant key;                // the row's number
    QString caption;             // the row's caption as it was read from the file
    QList<ConflictField> fields; // the fields that differ; none when the row was deleted
};

// A save or delete refused because another program changed or deleted the row since it was read.
// The row stays as it was (pending, or shown): the data set can overwrite the other program's
// version (PostOverwriting, DeleteOverwriting) or read it again (Cancel, then Refresh).
class ConflictError : public Error {
public:
    enum class Operation { Save, Delete };

    ConflictError(DataSet* dataSet, const QString& componentName, const QString& message,
                  Operation operation, ConflictDetails details = {});

    DataSet* dataSet() const; // nullptr once the data set is gone
    Operation operation() const { return m_operation; }
    const ConflictDetails& details() const { return m_details; }

private:
    QPointer<DataSet> m_dataSet;
    Operation m_operation;
    ConflictDetails m_details;
};

} // namespace store
