#include "Statement.h"

#include "Connection.h"
#include "Error.h"

#include <QFileInfo>

#include <sqlite3.h>

namespace store {

Statement::Statement(sqlite3* db, const QString& sql, const QString& componentName)
    : m_db(db)
    , m_componentName(componentName) {
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(m_db, text.constData(), int(text.size()), &m_stmt, nullptr) != SQLITE_OK)
        fail();
}

Statement::Statement(const Connection& connection, const QString& sql, const QString& componentName)
    : Statement(connection.handle(), sql, componentName) {
}

Statement::~Statement() {
    sqlite3_finalize(m_stmt);
}

void Statement::bind(int position, const QVariant& value) {
    int rc = SQLITE_OK;
    if (value.isNull()) {
        rc = sqlite3_bind_null(m_stmt, position);
    } else {
        switch (value.metaType().id()) {
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Long:
            rc = sqlite3_bind_int64(m_stmt, position, value.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            rc = sqlite3_bind_double(m_stmt, position, value.toDouble());
            break;
        case QMetaType::QByteArray: {
            const QByteArray bytes = value.toByteArray();
            rc = sqlite3_bind_blob(m_stmt, position, bytes.constData(), int(bytes.size()),
                                   SQLITE_TRANSIENT);
            break;
        }
        default: {
            const QByteArray text = value.toString().toUtf8();
            rc = sqlite3_bind_text(m_stmt, position, text.constData(), int(text.size()),
                                   SQLITE_TRANSIENT);
            break;
        }
        }
    }
    if (rc != SQLITE_OK)
        fail();
}

bool Statement::step() {
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    fail();
}

void Statement::reset() {
    sqlite3_reset(m_stmt);
}

int Statement::run(const QVariantList& values) {
    // A value bound to the wrong placeholder writes the wrong column, or finds no row, silently.
    const int placeholders = sqlite3_bind_parameter_count(m_stmt);
    if (values.size() != placeholders)
        throw Error(m_componentName,
                    QStringLiteral("the statement takes %1 values, but %2 were given; nothing "
                                   "was run")
                        .arg(placeholders)
                        .arg(values.size()));
    for (int i = 0; i < values.size(); ++i)
        bind(i + 1, values.at(i));
    while (step()) {
    }
    reset();
    return sqlite3_changes(m_db);
}

int Statement::columnCount() const {
    return sqlite3_column_count(m_stmt);
}

QString Statement::columnName(int column) const {
    return QString::fromUtf8(sqlite3_column_name(m_stmt, column));
}

QVariant Statement::column(int column) const {
    switch (sqlite3_column_type(m_stmt, column)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(m_stmt, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(m_stmt, column));
    case SQLITE_TEXT:
        return QVariant(
            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column)),
                              sqlite3_column_bytes(m_stmt, column)));
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char*>(sqlite3_column_blob(m_stmt, column)),
                                   sqlite3_column_bytes(m_stmt, column)));
    default:
        return {};
    }
}

std::optional<double> Statement::columnNumber(int column) const {
    switch (sqlite3_column_type(m_stmt, column)) {
    case SQLITE_INTEGER:
        return double(sqlite3_column_int64(m_stmt, column));
    case SQLITE_FLOAT:
        return sqlite3_column_double(m_stmt, column);
    case SQLITE_NULL:
        return 0.0;
    default:
        return std::nullopt;
    }
}

std::optional<QByteArrayView> Statement::columnText(int column) const {
    if (sqlite3_column_type(m_stmt, column) != SQLITE_TEXT)
        return std::nullopt;
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    return QByteArrayView(text, sqlite3_column_bytes(m_stmt, column));
}

QVariant Statement::column(int column, FieldType type) const {
    const int stored = sqlite3_column_type(m_stmt, column);
    if (stored == SQLITE_NULL)
        return {};
    if (isIntegerType(type) && stored == SQLITE_INTEGER) {
        const qint64 value = sqlite3_column_int64(m_stmt, column);
        if (value == qint64(int(value)))
            return QVariant(int(value));
    }
    if (type == FieldType::DateTime && (stored == SQLITE_FLOAT || stored == SQLITE_INTEGER))
        return QVariant(sqlite3_column_double(m_stmt, column));
    return this->column(column);
}

void Statement::fail() const {
    const QString message = QString::fromUtf8(sqlite3_errmsg(m_db));
    const int resultCode = sqlite3_extended_errcode(m_db);
    if ((resultCode & 0xff) != SQLITE_BUSY)
        throw Error(m_componentName, message, Error::Reason::Other, resultCode);
    // The busy timeout has run out: the lock is another program's, and nothing was lost.
    const QString file = QFileInfo(QString::fromUtf8(sqlite3_db_filename(m_db, "main"))).fileName();
    throw Error(m_componentName,
                QStringLiteral("%1: another program is writing %2 and did not finish in time; "
                               "nothing was written, and what you typed is kept: try again in a "
                               "moment")
                    .arg(message, file),
                Error::Reason::Other, resultCode);
}

} // namespace store
