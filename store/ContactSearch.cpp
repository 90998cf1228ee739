#include "ContactSearch.h"

#include "Connection.h"
#include "Schema.h"
#include "SqlFunctions.h"
#include "Statement.h"

#include <QStringList>

#include <algorithm>
#include <cstring>
#include <sqlite3.h>
#include <thread>

namespace store {

namespace {

constexpr char kTextStart = '\xFF';
constexpr int kFirstText = 2; // the columns before: id, month(rd)
// Fewer contacts than this per thread cost more to hand over than to search.
constexpr size_t kContactsPerThread = 1024;

// NOT INDEXED keeps the engine from answering out of an index that covers these columns, in the
// index's order: the window's queries, reading every column, scan the table in its own order.
QString readSql() {
    QStringList columns{QStringLiteral("id"), QStringLiteral("month(rd)")};
    columns << schema::searchedContactColumns();
    return schema::selectSql(QLatin1String(schema::kContactsTable), columns,
                             QStringLiteral("NOT INDEXED"));
}

QByteArray textOf(sqlite3_stmt* statement, int column) {
    return QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(statement, column)),
                      sqlite3_column_bytes(statement, column));
}

std::vector<qint64> idsWhere(const std::vector<qint64>& ids, const std::vector<char>& matched) {
    std::vector<qint64> listed;
    for (size_t i = 0; i < ids.size(); ++i)
        if (matched[i])
            listed.push_back(ids[i]);
    return listed;
}

} // namespace

ContactSearch::ContactSearch(Connection* connection, const QString& componentName)
    : m_connection(connection)
    , m_componentName(componentName) {
}

void ContactSearch::refresh() {
    // Read before the rows: a commit in between makes the next refresh read them again.
    const qint64 version = m_connection->dataVersion();
    if (m_read && version == m_dataVersion)
        return;
    m_read = false;
    read();
    m_dataVersion = version;
    m_read = true;
}

void ContactSearch::read() {
    m_ids.clear();
    m_months.clear();
    m_folded.clear();
    m_starts.clear();
    m_unfolded.clear();
    Statement statement(m_connection->handle(), readSql(), m_componentName);
    sqlite3_stmt* row = statement.handle();
    while (statement.step()) {
        const qsizetype start = m_folded.size();
        m_starts.push_back(start);
        m_ids.push_back(sqlite3_column_int64(row, 0));
        m_months.push_back(static_cast<signed char>(sqlite3_column_int(row, 1)));
        bool canonical = true;
        for (int column = kFirstText; column < statement.columnCount(); ++column) {
            if (sqlite3_column_type(row, column) == SQLITE_NULL)
                continue;
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(row, column));
            m_folded += kTextStart;
            canonical =
                sqlfunctions::appendCaseFolded(m_folded, text, sqlite3_column_bytes(row, column)) &&
                canonical;
        }
        if (canonical)
            continue;
        m_folded.truncate(start);
        UnfoldedContact unfolded{m_ids.size() - 1, {}};
        for (int column = kFirstText; column < statement.columnCount(); ++column)
            if (sqlite3_column_type(row, column) != SQLITE_NULL)
                unfolded.texts.push_back(textOf(row, column));
        m_unfolded.push_back(std::move(unfolded));
    }
    m_starts.push_back(m_folded.size());
    m_folded.squeeze(); // kept for the window's life
}

std::vector<qint64> ContactSearch::containing(const QString& part) const {
    const QByteArray utf8 = part.toUtf8();
    QByteArray needle;
    sqlfunctions::appendCaseFolded(needle, utf8.constData(), int(utf8.size()));
    std::vector<char> matched(m_ids.size(), 0);
    if (needle.isEmpty())
        for (size_t i = 0; i < m_ids.size(); ++i)
            matched[i] = m_starts[i + 1] > m_starts[i];
    else
        markFolded(needle, matched);
    if (m_unfolded.empty())
        return idsWhere(m_ids, matched);
    const sqlfunctions::CaseInsensitivePart unfoldedPart(utf8);
    for (const UnfoldedContact& contact : m_unfolded) {
        matched[contact.index] = std::any_of(
            contact.texts.begin(), contact.texts.end(),
            [&](const QByteArray& text) { return unfoldedPart.foundIn(text); });
    }
    return idsWhere(m_ids, matched);
}

// The folded texts are searched in runs of contacts, one thread each: a keystroke at a million
// contacts then takes a fraction of one core's pass. Each run marks only its own contacts.
void ContactSearch::markFolded(const QByteArray& needle, std::vector<char>& matched) const {
    const size_t contacts = m_ids.size();
    const size_t threads = std::clamp<size_t>(contacts / kContactsPerThread, 1,
                                              std::max(1U, std::thread::hardware_concurrency()));
    const size_t perThread = (contacts + threads - 1) / threads;
    std::vector<std::thread> others;
    for (size_t first = perThread; first < contacts; first += perThread) {
        others.emplace_back(
            [this, &needle, &matched, first, end = std::min(contacts, first + perThread)] {
                markFoldedRun(needle, first, end, matched);
            });
    }
    markFoldedRun(needle, 0, std::min(contacts, perThread), matched);
    for (std::thread& other : others)
        other.join();
}

void ContactSearch::markFoldedRun(const QByteArray& needle, size_t firstContact, size_t endContact,
                                  std::vector<char>& matched) const {
    const char* const begin = m_folded.constData();
    const char* const end = begin + m_starts[endContact];
    size_t contact = firstContact;
    for (const char* from = begin + m_starts[firstContact]; from < end;) {
        const void* hit =
            memmem(from, size_t(end - from), needle.constData(), size_t(needle.size()));
        if (!hit)
            break;
        const qsizetype at = static_cast<const char*>(hit) - begin;
        while (m_starts[contact + 1] <= at)
            ++contact;
        matched[contact] = 1;
        from = begin + m_starts[contact + 1];
    }
}

std::vector<qint64> ContactSearch::bornIn(int month) const {
    std::vector<char> matched(m_ids.size(), 0);
    if (month >= 1 && month <= 12)
        for (size_t i = 0; i < m_ids.size(); ++i)
            matched[i] = m_months[i] == month;
    return idsWhere(m_ids, matched);
}

} // namespace store
