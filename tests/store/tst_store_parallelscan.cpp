// Reads of one file on several readers at once: every row once and in order, one state of the
// file while another connection commits, errors, and readers of a re-keyed file.
#include "Connection.h"
#include "Error.h"
#include "ParallelScan.h"
#include "Statement.h"
#include "TestDatabase.h"

#include <QScopeGuard>
#include <QTest>

#include <atomic>
#include <limits>
#include <mutex>
#include <set>
#include <thread>

using namespace store;

Q_DECLARE_METATYPE(QList<qint64>)

namespace {

constexpr qint64 kLowest = std::numeric_limits<qint64>::min();
constexpr qint64 kHighest = std::numeric_limits<qint64>::max();

// The contacts' ids as the pieces read them, piece after piece.
QList<qint64> idsReadInPieces(ParallelScan& scan, int pieceCount) {
    const QList<RowidRange> ranges = scan.pieces(QStringLiteral("danni"), pieceCount);
    std::vector<QList<qint64>> read(size_t(ranges.size()));
    scan.run(int(ranges.size()), [&](const Connection& reader, int index) {
        Statement select(
            reader, QStringLiteral("SELECT id FROM danni WHERE id BETWEEN ? AND ? ORDER BY id"),
            QStringLiteral("danni"));
        select.bind(1, ranges[index].first);
        select.bind(2, ranges[index].last);
        while (select.step())
            read[size_t(index)].append(select.column(0).toLongLong());
    });
    QList<qint64> ids;
    for (const QList<qint64>& piece : read)
        ids += piece;
    return ids;
}

void addContacts(TestDatabase& db, const QList<qint64>& ids) {
    for (const qint64 id : ids)
        db.execute(QStringLiteral("INSERT INTO danni (id, ime, rd) VALUES (?, 'x', 0)"), {id});
}

void addNumberedContacts(TestDatabase& db, int count) {
    db.execute(
        QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                       "WHERE i < ?) INSERT INTO danni (id, ime, rd) SELECT i, 'x', 0 FROM n"),
        {count});
}

} // namespace

class TestParallelScan : public QObject {
    Q_OBJECT

private slots:
    void everyRowOnceInOrder_data() {
        QTest::addColumn<QList<qint64>>("ids");
        QTest::addColumn<int>("numbered"); // 1..numbered besides the ids
        QTest::addColumn<int>("readers");
        QTest::addColumn<int>("pieces");
        QTest::addColumn<int>("expectedPieces");

        QTest::newRow("empty table") << QList<qint64>{} << 0 << 3 << 4 << 1;
        QTest::newRow("one row, more pieces than rows") << QList<qint64>{7} << 0 << 2 << 8 << 1;
        QTest::newRow("the ends of the key range")
            << QList<qint64>{kLowest, -5, 0, 3, 1000, kHighest} << 0 << 3 << 5 << 5;
        QTest::newRow("3000 rows on 4 readers") << QList<qint64>{} << 3000 << 4 << 16 << 16;
        QTest::newRow("3000 rows on the source") << QList<qint64>{} << 3000 << 1 << 16 << 16;
    }

    void everyRowOnceInOrder() {
        QFETCH(QList<qint64>, ids);
        QFETCH(int, numbered);
        QFETCH(int, readers);
        QFETCH(int, pieces);
        QFETCH(int, expectedPieces);
        TestDatabase db;
        addContacts(db, ids);
        if (numbered > 0)
            addNumberedContacts(db, numbered);
        for (int i = 1; i <= numbered; ++i)
            ids.append(i);
        std::sort(ids.begin(), ids.end());

        ParallelScan scan(db.connection(), readers);
        QCOMPARE(scan.readerCount(), readers > 1 ? readers : 0);
        QCOMPARE(scan.pieces(QStringLiteral("danni"), pieces).size(), expectedPieces);
        QCOMPARE(idsReadInPieces(scan, pieces), ids);
    }

    // Another connection adds one to every contact's rd in each of its commits, as fast as it
    // can: every scan must see one value in all its pieces.
    void onePieceStateWhileAnotherConnectionCommits() {
        TestDatabase db;
        addNumberedContacts(db, 400);
        std::atomic<bool> stop{false};
        std::atomic<int> commits{0};
        std::thread writer([&] {
            Connection other(QStringLiteral("writer"));
            other.open(db.filePath(), QString::fromLatin1(TestDatabase::kPassword));
            while (!stop) {
                other.execute(QStringLiteral("UPDATE danni SET rd = rd + 1"));
                ++commits;
            }
        });
        const auto stopWriter = qScopeGuard([&] {
            stop = true;
            writer.join();
        });
        while (commits < 3)
            std::this_thread::yield();

        for (int scanIndex = 0; scanIndex < 30; ++scanIndex) {
            ParallelScan scan(db.connection(), 4);
            std::mutex lock;
            std::set<double> seen;
            scan.run(8, [&](const Connection& reader, int index) {
                Statement select(reader, QStringLiteral("SELECT rd FROM danni WHERE id % 8 = ?"),
                                 QStringLiteral("danni"));
                select.bind(1, index);
                while (select.step()) {
                    const std::lock_guard guard(lock);
                    seen.insert(select.column(0).toDouble());
                }
            });
            QCOMPARE(seen.size(), size_t(1));
        }
        QVERIFY2(commits > 30, "the other connection barely committed: the test shows nothing");
    }

    void aFailingPieceStopsTheRest() {
        TestDatabase db;
        addNumberedContacts(db, 10);
        ParallelScan scan(db.connection(), 4);
        std::atomic<int> calls{0};
        try {
            scan.run(200, [&](const Connection&, int index) {
                ++calls;
                if (index == 0)
                    throw Error(QStringLiteral("the piece failed"));
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            });
            QFAIL("the piece's error was not thrown");
        } catch (const Error& error) {
            QCOMPARE(error.message(), QStringLiteral("the piece failed"));
        }
        QVERIFY2(calls < 200, qPrintable(QString::number(calls)));
    }

    // The readers take the source's key as it is now, not as it was opened with.
    void readersOfAReKeyedFile() {
        TestDatabase db;
        addNumberedContacts(db, 50);
        db.connection().rekey(QStringLiteral("another password"));
        ParallelScan scan(db.connection(), 3);
        QCOMPARE(scan.readerCount(), 3);
        QCOMPARE(idsReadInPieces(scan, 6).size(), 50);
    }
};

QTEST_GUILESS_MAIN(TestParallelScan)
#include "tst_store_parallelscan.moc"
