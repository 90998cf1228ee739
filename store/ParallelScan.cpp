#include "ParallelScan.h"

#include "Connection.h"
#include "Error.h"
#include "Statement.h"

#include <QThread>

#include <algorithm>
#include <atomic>
#include <exception>
#include <limits>
#include <mutex>
#include <system_error>
#include <thread>

namespace store {

namespace {

constexpr int kMaxReaders = 8;
constexpr qint64 kPagesPerReader = 2048;
constexpr int kAttempts = 3;

// A statement that has delivered its row and is not reset keeps its connection's read
// transaction, and with it the state of the file that every later read on it sees.
std::unique_ptr<Statement> holdSnapshot(const Connection& connection) {
    auto hold = std::make_unique<Statement>(
        connection, QStringLiteral("SELECT count(*) FROM sqlite_master"), connection.objectName());
    hold->step();
    return hold;
}

} // namespace

ParallelScan::ParallelScan(Connection& source, int readers)
    : m_source(source) {
    const int count = readers > 0 ? readers : readersFor(source);
    if (count > 1)
        openReaders(count);
    for (int attempt = 0; attempt < kAttempts && m_readers.size() > 1; ++attempt)
        if (holdOneMoment())
            return;
    m_holds.clear();
    m_readers.clear();
    m_holds.push_back(holdSnapshot(m_source));
}

ParallelScan::~ParallelScan() = default;

int ParallelScan::readersFor(const Connection& source) {
    Statement pages(source, QStringLiteral("PRAGMA page_count"), source.objectName());
    pages.step();
    const qint64 wanted = pages.column(0).toLongLong() / kPagesPerReader;
    const int cores = std::clamp(QThread::idealThreadCount(), 1, kMaxReaders);
    return int(std::clamp<qint64>(wanted, 1, cores));
}

int ParallelScan::readerCount() const {
    return int(m_readers.size());
}

// As many as open; a reader that cannot be opened (no descriptor left, say) leaves its pieces
// to the others.
void ParallelScan::openReaders(int count) {
    try {
        for (int i = 0; i < count; ++i) {
            auto reader = std::make_unique<Connection>(m_source.objectName());
            reader->openReader(m_source);
            // A forward read uses each page once: a small cache keeps the readers' memory low.
            reader->execute(QStringLiteral("PRAGMA cache_size = -1024"));
            m_readers.push_back(std::move(reader));
        }
    } catch (const Error&) {
    }
}

// The witness's data_version changes when any other connection commits: unchanged across the
// readers' beginnings, all of them began on the same state of the file.
bool ParallelScan::holdOneMoment() {
    m_holds.clear();
    try {
        Connection witness(m_source.objectName());
        witness.openReader(m_source);
        const qint64 before = witness.dataVersion();
        for (const std::unique_ptr<Connection>& reader : m_readers)
            m_holds.push_back(holdSnapshot(*reader));
        return witness.dataVersion() == before;
    } catch (const Error&) {
        return false;
    }
}

QList<RowidRange> ParallelScan::pieces(const QString& table, int count) const {
    constexpr qint64 kLowest = std::numeric_limits<qint64>::min();
    constexpr qint64 kHighest = std::numeric_limits<qint64>::max();
    Statement bounds(
        m_readers.empty() ? m_source : *m_readers.front(),
        // Apart, each is one step to an end of the table; together, a full scan.
        QStringLiteral("SELECT (SELECT min(rowid) FROM %1), (SELECT max(rowid) FROM %1)")
            .arg(table),
        table);
    bounds.step();
    if (count <= 1 || bounds.column(0).isNull())
        return {{kLowest, kHighest}};
    const qint64 low = bounds.column(0).toLongLong();
    const qint64 high = bounds.column(1).toLongLong();
    // Spans in 128 bits: the rowids may take the whole 64-bit range.
    const unsigned __int128 rows = (unsigned __int128)(quint64(high) - quint64(low)) + 1;
    const int pieceCount = int(std::min<unsigned __int128>(count, rows));
    QList<RowidRange> ranges;
    qint64 first = kLowest;
    for (int i = 1; i < pieceCount; ++i) {
        const qint64 next =
            qint64(quint64(low) + quint64(rows * unsigned(i) / unsigned(pieceCount)));
        ranges.append({first, next - 1});
        first = next;
    }
    ranges.append({first, kHighest});
    return ranges;
}

void ParallelScan::run(int count,
                       const std::function<void(const Connection& reader, int index)>& read) {
    std::atomic<int> next{0};
    std::mutex failureLock;
    std::exception_ptr failure;
    const auto work = [&](const Connection& reader) {
        for (int index = next++; index < count; index = next++) {
            try {
                read(reader, index);
            } catch (...) {
                const std::lock_guard lock(failureLock);
                if (!failure)
                    failure = std::current_exception();
                next = count;
                return;
            }
        }
    };
    std::vector<std::thread> threads;
    const size_t used = std::min(m_readers.size(), size_t(std::max(count, 0)));
    try {
        for (size_t i = 1; i < used; ++i)
            threads.emplace_back(work, std::cref(*m_readers[i]));
    } catch (const std::system_error&) {
        // Fewer threads share the same pieces.
    }
    work(m_readers.empty() ? m_source : *m_readers.front());
    for (std::thread& thread : threads)
        thread.join();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace store
