#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace store {

class Connection;
class Statement;

// Rowids first to last, both included.
struct RowidRange {
    qint64 first;
    qint64 last;
};

// Reads of one file on several threads at once, each on its own read-only connection, all of
// them seeing the file as it stood at one moment: their reads begin together, and begin again
// when another program committed meanwhile. Decrypting the pages is most of a read of the
// file, and each connection decrypts only its own.
//
// The source connection sees that same moment too when it holds the write lock (a transaction
// begun before the scan) or has read nothing of it. With one reader, or when no reader can be
// opened, or the file keeps changing, every piece is read in turn on the source itself.
class ParallelScan {
public:
    // Readers of source's file; 0 readers: as many as the file's size pays for (readersFor()).
    explicit ParallelScan(Connection& source, int readers = 0);
    ~ParallelScan();
    ParallelScan(const ParallelScan&) = delete;
    ParallelScan& operator=(const ParallelScan&) = delete;

    // One per few megabytes of the file, at most one per core and at most eight: opening a
    // reader costs about what reading a megabyte does, and beyond eight the reads no longer
    // get faster.
    static int readersFor(const Connection& source);
    // 0 when the pieces are read on the source.
    int readerCount() const;

    // Table's rowids in count ranges of about equal spans (one for an empty table), in order;
    // the first begins at the lowest possible rowid, the last ends at the highest.
    QList<RowidRange> pieces(const QString& table, int count) const;

    // Calls read(reader, index) for each index below count, on the readers at once; waits for
    // all. The first exception of any call is thrown here once the calls under way have ended;
    // the indexes not begun by then are left out.
    void run(int count, const std::function<void(const Connection& reader, int index)>& read);

private:
    void openReaders(int count);
    bool holdOneMoment();

    Connection& m_source;
    std::vector<std::unique_ptr<Connection>> m_readers;
    std::vector<std::unique_ptr<Statement>> m_holds; // each reader's (or the source's) snapshot
};

} // namespace store
