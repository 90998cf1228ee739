#include "KeyedQuery.h"

#include "Connection.h"
#include "Error.h"
#include "ResultColumns.h"
#include "Statement.h"

namespace store {

namespace {

constexpr size_t kPageRows = 64;

// A statement that has delivered its row and is not reset keeps the connection's read
// transaction, and with it the state of the file that every statement on it then reads.
constexpr char kHoldSnapshot[] = "select count(*) from sqlite_master";

} // namespace

KeyedQuery::KeyedQuery(const QString& componentName, Connection* connection,
                       const QList<FieldDef>& fields, QObject* parent)
    : DataSet(componentName, connection, fields, parent) {
}

KeyedQuery::~KeyedQuery() = default;

void KeyedQuery::setSQL(const QString& sql) {
    Close();
    m_sql = sql;
}

void KeyedQuery::Open() {
    if (Active())
        return;
    try {
        m_snapshot = std::make_unique<Statement>(connection()->handle(),
                                                 QLatin1String(kHoldSnapshot), objectName());
        m_snapshot->step();
        m_keys = m_keySource ? m_keySource() : std::vector<qint64>{};
        prepareRowRead();
        m_pages.assign((m_keys.size() + kPageRows - 1) / kPageRows, {});
        if (!m_keys.empty())
            readPage(0);
    } catch (...) {
        m_rowRead.reset();
        m_snapshot.reset();
        m_keys.clear();
        m_pages.clear();
        throw;
    }
    m_current = m_keys.empty() ? -1 : 0;
    setCursorState(true, true, m_keys.empty());
    emit dataChanged(DataChange::DataSetChanged, nullptr);
}

// The columns are known only after a first step: a step for no key finds them, so a result
// lacking a field is refused also when no key is listed.
void KeyedQuery::prepareRowRead() {
    if (keyFieldIndex() < 0)
        fail(QStringLiteral("A keyed query needs an auto-increment field"));
    const QString key = Fields().at(keyFieldIndex())->FieldName();
    m_rowRead = std::make_unique<Statement>(
        connection()->handle(), QStringLiteral("select * from (%1) where %2 = ?").arg(m_sql, key),
        objectName());
    m_rowRead->bind(1, QVariant());
    m_rowRead->step();
    m_columnOf = resultColumns(*this, *m_rowRead);
    m_rowRead->reset();
}

void KeyedQuery::Close() {
    if (!Active())
        return;
    m_rowRead.reset();
    m_snapshot.reset();
    m_keys = {};
    m_pages = {};
    m_current = -1;
    setCursorState(false, true, true);
    emit dataChanged(DataChange::DataSetChanged, nullptr);
}

void KeyedQuery::First() {
    requireActive();
    place(m_keys.empty() ? -1 : 0, true, m_keys.empty());
}

void KeyedQuery::Next() {
    requireActive();
    if (m_current + 1 >= int(m_keys.size())) {
        setCursorState(true, Bof(), true);
        return;
    }
    place(m_current + 1, false, false);
}

void KeyedQuery::Prior() {
    requireActive();
    if (m_current <= 0) {
        setCursorState(true, true, Eof());
        return;
    }
    place(m_current - 1, false, false);
}

void KeyedQuery::Last() {
    requireActive();
    place(int(m_keys.size()) - 1, m_keys.empty(), true);
}

int KeyedQuery::RecordCount() const {
    return Active() ? int(m_keys.size()) : 0;
}

void KeyedQuery::Refresh() {
    requireActive();
    const int position = m_current;
    Close();
    Open();
    if (position >= 0 && !m_keys.empty())
        place(std::min(position, int(m_keys.size()) - 1), false, false);
}

void KeyedQuery::setFiltered(bool filtered) {
    if (filtered)
        fail(QStringLiteral("Cannot filter a keyed query"));
}

const QVariant& KeyedQuery::currentRowValue(int fieldIndex) const {
    static const QVariant null;
    requireActive();
    if (m_current < 0)
        return null;
    return rowAt(m_current)[size_t(fieldIndex)];
}

int KeyedQuery::visibleRowCount() const {
    return RecordCount();
}

int KeyedQuery::currentVisibleRow() const {
    return Active() ? m_current : -1;
}

// Views ask while they paint, where no error can be shown: a row that cannot be read shows empty.
QVariant KeyedQuery::valueAt(int visibleRow, int fieldIndex) const {
    if (!Active() || visibleRow < 0 || visibleRow >= int(m_keys.size()) || fieldIndex < 0 ||
        fieldIndex >= Fields().size())
        return {};
    try {
        return rowAt(visibleRow)[size_t(fieldIndex)];
    } catch (const Error&) {
        return {};
    }
}

void KeyedQuery::moveTo(int visibleRow) {
    requireActive();
    if (visibleRow == m_current || visibleRow < 0 || visibleRow >= int(m_keys.size()))
        return;
    place(visibleRow, false, false);
}

// A listed key is never null: the footer counts it without reading the rows.
int KeyedQuery::nonNullCount(int fieldIndex) const {
    if (fieldIndex == keyFieldIndex())
        return RecordCount();
    return DataSet::nonNullCount(fieldIndex);
}

const DataSet::Row& KeyedQuery::rowAt(int position) const {
    const size_t page = size_t(position) / kPageRows;
    if (m_pages[page].empty())
        readPage(page);
    return m_pages[page][size_t(position) % kPageRows];
}

// A key whose row the snapshot lacks reads as a row of nulls.
void KeyedQuery::readPage(size_t page) const {
    const size_t first = page * kPageRows;
    const size_t end = std::min(first + kPageRows, m_keys.size());
    std::vector<Row> rows;
    rows.reserve(end - first);
    for (size_t i = first; i < end; ++i) {
        Row row(size_t(Fields().size()));
        m_rowRead->bind(1, QVariant(m_keys[i]));
        if (m_rowRead->step())
            for (size_t f = 0; f < m_columnOf.size(); ++f)
                row[f] = m_rowRead->column(m_columnOf[f], Fields().at(int(f))->DataType());
        m_rowRead->reset();
        const_cast<KeyedQuery*>(this)->calculate(row);
        rows.push_back(std::move(row));
    }
    m_pages[page] = std::move(rows);
}

void KeyedQuery::place(int position, bool bof, bool eof) {
    setCursorState(true, bof, eof);
    if (position == m_current)
        return;
    m_current = position;
    emit dataChanged(DataChange::RowMoved, nullptr);
}

} // namespace store
