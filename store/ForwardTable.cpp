#include "ForwardTable.h"

#include "Connection.h"
#include "Schema.h"
#include "Statement.h"

#include <QStringList>

namespace store {

namespace {

constexpr int kCountColumn = 0;
constexpr int kRowIdColumn = 1;
constexpr int kFirstRowColumn = 2;

bool deliveredWithTheRow(FieldType type) {
    return isIntegerType(type) || type == FieldType::DateTime;
}

} // namespace

ForwardTable::ForwardTable(const QString& componentName, Connection* connection,
                           const QString& tableName, const QList<FieldDef>& fields, QObject* parent)
    : DataSet(componentName, connection, fields, parent)
    , m_tableName(tableName)
    , m_row(size_t(Fields().size()))
    , m_read(size_t(storedFieldCount()), 0) {
    for (int i = 0; i < storedFieldCount(); ++i) {
        const Field* field = Fields().at(i);
        const bool lookedUp = !deliveredWithTheRow(field->DataType());
        QStringList& columns = lookedUp ? m_lookedUpColumns : m_rowColumns;
        m_sources.push_back({lookedUp, int(columns.size())});
        columns << field->FieldName();
    }
}

ForwardTable::~ForwardTable() = default;

void ForwardTable::Open() {
    if (!Active())
        readFromTheStart();
}

void ForwardTable::Close() {
    if (!Active())
        return;
    endRead();
    setCursorState(false, true, true);
    emit dataChanged(DataChange::DataSetChanged, nullptr);
}

void ForwardTable::First() {
    requireActive();
    if (m_moved)
        readFromTheStart();
}

void ForwardTable::Next() {
    requireActive();
    m_moved = true;
    if (m_statement && m_statement->step()) {
        enterRow(m_position + 1);
        setCursorState(true, false, false);
        emit dataChanged(DataChange::RowMoved, nullptr);
        return;
    }
    endRead();
    setCursorState(true, Bof(), true);
}

void ForwardTable::Prior() {
    failForwardOnly();
}

void ForwardTable::Last() {
    failForwardOnly();
}

int ForwardTable::RecordCount() const {
    return Active() ? m_count : 0;
}

void ForwardTable::Refresh() {
    requireActive();
    readFromTheStart();
}

void ForwardTable::setFiltered(bool filtered) {
    if (filtered)
        failForwardOnly();
}

// The calculation reads and writes the current row itself, once every stored value is in it.
const QVariant& ForwardTable::currentRowValue(int fieldIndex) const {
    static const QVariant null;
    const size_t slot = size_t(fieldIndex);
    if (m_position >= 0 && slot < m_read.size() && m_read[slot])
        return m_row[slot];
    requireActive();
    if (m_position < 0)
        return null;
    if (fieldIndex >= storedFieldCount())
        calculateCurrent();
    else
        readStored(fieldIndex);
    return m_row[slot];
}

void ForwardTable::readFromTheStart() {
    startRead();
    setCursorState(true, true, m_position < 0);
    emit dataChanged(DataChange::DataSetChanged, nullptr);
}

// The count is a subquery of the read itself: one statement, one snapshot of the file, however
// other programs write meanwhile. Table and column names are the schema's fixed ones.
void ForwardTable::startRead() {
    endRead();
    m_count = 0;
    m_moved = false;
    const QStringList columns =
        QStringList{QLatin1Char('(') +
                        schema::selectSql(m_tableName, {QStringLiteral("count(*)")}) +
                        QLatin1Char(')'),
                    QStringLiteral("rowid")} +
        m_rowColumns;
    auto statement = std::make_unique<Statement>(
        connection()->handle(), schema::selectSql(m_tableName, columns), objectName());
    if (!m_lookedUpColumns.isEmpty()) {
        m_lookUp = std::make_unique<Statement>(
            connection()->handle(),
            schema::selectSql(m_tableName, m_lookedUpColumns, QStringLiteral("WHERE rowid = ?")),
            objectName());
    }
    if (!statement->step()) {
        endRead();
        return;
    }
    m_count = statement->column(kCountColumn, FieldType::Integer).toInt();
    m_statement = std::move(statement);
    enterRow(0);
}

// Dropping the statement ends its read transaction, if its last step has not already done so,
// so that the file's log can be reset.
void ForwardTable::endRead() {
    m_statement.reset();
    m_lookUp.reset();
    m_position = -1;
}

void ForwardTable::enterRow(int position) {
    m_position = position;
    std::fill(m_read.begin(), m_read.end(), 0);
    m_calculated = false;
}

void ForwardTable::failForwardOnly() const {
    fail(QStringLiteral("Cannot perform this operation on a forward-only dataset"));
}

void ForwardTable::readStored(int fieldIndex) const {
    const Source& source = m_sources[size_t(fieldIndex)];
    if (source.lookedUp) {
        lookUpCurrent();
        return;
    }
    m_row[size_t(fieldIndex)] =
        m_statement->column(kFirstRowColumn + source.column, Fields().at(fieldIndex)->DataType());
    m_read[size_t(fieldIndex)] = true;
}

// All the row's texts at once: a reader of one, such as the Full name, usually reads more. The
// read's statement still holds its snapshot, so the row found is the row delivered.
void ForwardTable::lookUpCurrent() const {
    m_lookUp->reset();
    m_lookUp->bind(1, m_statement->column(kRowIdColumn));
    const bool found = m_lookUp->step();
    for (int i = 0; i < storedFieldCount(); ++i) {
        const Source& source = m_sources[size_t(i)];
        if (!source.lookedUp)
            continue;
        m_row[size_t(i)] =
            found ? m_lookUp->column(source.column, Fields().at(i)->DataType()) : QVariant();
        m_read[size_t(i)] = true;
    }
}

// The calculation reads the stored values of the row it is given, so they are all read first.
// Filling them in on first use is a cache, not a change that a reader of this data set sees. A
// calculated field read during its own calculation shows the value being computed.
void ForwardTable::calculateCurrent() const {
    if (m_calculated)
        return;
    for (int i = 0; i < storedFieldCount(); ++i)
        currentValueRef(i);
    m_calculated = true;
    const_cast<ForwardTable*>(this)->calculate(m_row);
}

} // namespace store
