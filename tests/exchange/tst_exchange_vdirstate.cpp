// The folder's state file: what it keeps, looked up where it lies (by UID text for the exports,
// by UID key and by file and stamp for the sync), the later of two lines of one UID, and the
// damaged line named, also in a state long enough to be read on several threads and in several
// pieces.
#include "Error.h"
#include "VdirFolder.h"
#include "VdirKnown.h"
#include "VdirState.h"
#include "VdirStateFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace exchange;

namespace {

VdirEntry entry(int number) {
    return {QStringLiteral("uid-%1").arg(number),
            QStringLiteral("card-%1.vcf").arg(number),
            QByteArray(16, char(number)),
            {100 + number, 1700000000000000000LL + number, quint64(5000 + number)},
            QByteArray(16, char(number + 1))};
}

QList<VdirEntry> entriesOf(int count) {
    QList<VdirEntry> entries;
    for (int i = 1; i <= count; ++i)
        entries.append(entry(i));
    return entries;
}

void save(const VdirFolder& folder, const QList<VdirEntry>& entries) {
    VdirStateWriter writer(folder);
    for (const VdirEntry& e : entries)
        writer.add(e);
    writer.commit();
}

QList<VdirEntry> foundByUid(const VdirStateFile& file, const QList<VdirEntry>& entries) {
    QList<VdirEntry> found;
    for (const VdirEntry& e : entries) {
        const std::optional<VdirStateFile::Found> one = file.find(e.uid);
        if (one)
            found.append(one->entry);
    }
    return found;
}

QList<VdirEntry> listedEntries(const VdirStateFile& file) {
    QList<VdirEntry> listed;
    file.forEach([&listed](const VdirStateFile::Found& found) { listed.append(found.entry); });
    return listed;
}

// What the sync's index finds of each entry: by its UID, and by its file and stamp.
QList<VdirEntry> foundByKey(const VdirKnown& known, const QList<VdirEntry>& entries) {
    QList<VdirEntry> found;
    for (const VdirEntry& e : entries) {
        const qsizetype byUid = known.find(uidKeyOf(e.uid));
        if (byUid == VdirKnown::kNone)
            continue;
        if (known.findUnchanged(QFile::encodeName(e.fileName), e.stamp) != byUid ||
            known.contactHash(byUid) != shortHashOf(e.contactHash))
            return {};
        found.append(known.entry(byUid));
    }
    return found;
}

// Reading the state for the exports and for the sync both fail with a message that says expected.
void bothReadsFail(const VdirFolder& folder, const QString& expected) {
    for (const auto& read : {std::function<void()>([&] { VdirStateFile{folder}; }),
                             std::function<void()>([&] { VdirKnown{folder}; })}) {
        try {
            read();
            QFAIL("a state that cannot be read was read");
        } catch (const store::Error& error) {
            QVERIFY2(error.message().contains(expected), qPrintable(error.message()));
        }
    }
}

// The state file's line (1 is the header) replaced by text.
void damageLine(const VdirFolder& folder, int line, const QByteArray& text) {
    QList<QByteArray> lines = folder.read(stateFileName()).split('\n');
    lines[line - 1] = text;
    folder.replace(stateFileName(), lines.join('\n'));
}

} // namespace

class TestVdirState : public QObject {
    Q_OBJECT

private slots:
    void readBackAsSaved_data() {
        QTest::addColumn<int>("count");
        QTest::newRow("none") << 0;
        QTest::newRow("three") << 3;
        QTest::newRow("50,000: more than one piece of the file") << 50000;
    }

    void readBackAsSaved() {
        QFETCH(int, count);
        QTemporaryDir dir;
        const VdirFolder folder(dir.path());
        QList<VdirEntry> entries = entriesOf(count);
        // Names with the characters a line escapes.
        entries.append(
            {QStringLiteral("uid\t%1"), QStringLiteral("a\nb%.vcf"), "h", {1, 2, 3}, "c"});
        save(folder, entries);

        const VdirStateFile file(folder);
        QCOMPARE(file.lineCount(), entries.size());
        QCOMPARE(foundByUid(file, entries), entries);
        QCOMPARE(listedEntries(file), entries);
        QVERIFY(!file.find(QStringLiteral("no such uid")));

        const VdirKnown known(folder);
        QCOMPARE(known.size(), entries.size());
        QCOMPARE(foundByKey(known, entries), entries);
        QCOMPARE(known.find(uidKeyOf(u"no such uid")), VdirKnown::kNone);
        VdirEntry touched = entries.first();
        ++touched.stamp.modifiedNs;
        QCOMPARE(known.findUnchanged(QFile::encodeName(touched.fileName), touched.stamp),
                 VdirKnown::kNone);
        // The lines as they stand, in order, for a state written again.
        QList<QByteArray> lines = folder.read(stateFileName()).split('\n').mid(1);
        lines.removeLast();
        QList<QByteArray> visited;
        qsizetype next = 0;
        known.forEachLine([&](QByteArrayView line, qsizetype index) {
            QCOMPARE(index, next++);
            visited.append(line.toByteArray());
        });
        QCOMPARE(visited, lines);
    }

    void noStateFileIsAnEmptyState() {
        QTemporaryDir dir;
        const VdirFolder folder(dir.path());
        const VdirStateFile file{folder};
        QCOMPARE(file.lineCount(), 0);
        QVERIFY(!file.find(QStringLiteral("uid-1")));
        QVERIFY(listedEntries(file).isEmpty());
        const VdirKnown known(folder);
        QCOMPARE(known.size(), 0);
        QCOMPARE(known.find(uidKeyOf(u"uid-1")), VdirKnown::kNone);
    }

    // Of two lines of one UID the later holds, as it would if the lines were taken in turn.
    void theLaterLineOfAUidHolds() {
        QTemporaryDir dir;
        const VdirFolder folder(dir.path());
        VdirEntry later = entry(2);
        later.fileName = QStringLiteral("moved.vcf");
        save(folder, entriesOf(3) << later);

        const VdirStateFile file(folder);
        QCOMPARE(file.find(QStringLiteral("uid-2"))->entry, later);
        QCOMPARE(listedEntries(file), (QList<VdirEntry>{entry(1), entry(3), later}));
        const VdirKnown known(folder);
        QCOMPARE(known.size(), 3);
        QCOMPARE(known.entry(known.find(uidKeyOf(u"uid-2"))), later);
        QList<qsizetype> held;
        known.forEachLine([&](QByteArrayView, qsizetype index) { held.append(index); });
        QCOMPARE(held, (QList<qsizetype>{0, VdirKnown::kNone, 1, 2}));
    }

    void theFirstDamagedLineIsNamed_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<int>>("damaged");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("a field short") << 3 << QList<int>{3} << QByteArray("uid\tname\t00");
        QTest::newRow("a field too many")
            << 3 << QList<int>{2} << QByteArray("u\tn\t00\t1\t2\t3\t00\textra");
        QTest::newRow("no number") << 3 << QList<int>{4} << QByteArray("u\tn\t00\tx\t2\t3\t00");
        QTest::newRow("two in a long state")
            << 50000 << QList<int>{45000, 48000} << QByteArray("damaged");
    }

    void theFirstDamagedLineIsNamed() {
        QFETCH(int, count);
        QFETCH(QList<int>, damaged);
        QFETCH(QByteArray, text);
        QTemporaryDir dir;
        const VdirFolder folder(dir.path());
        save(folder, entriesOf(count));
        for (int line : damaged)
            damageLine(folder, line, text);
        bothReadsFail(folder, QStringLiteral(": line %1 is damaged").arg(damaged.first()));
    }

    void aStateCutShortIsNoState() {
        QTemporaryDir dir;
        const VdirFolder folder(dir.path());
        save(folder, entriesOf(3));
        const QByteArray whole = folder.read(stateFileName());
        for (const QByteArray& cut : {whole.chopped(1), QByteArray("other header\n")}) {
            folder.replace(stateFileName(), cut);
            bothReadsFail(folder, QStringLiteral("not a state file of contactdb, or cut short"));
        }
    }
};

QTEST_GUILESS_MAIN(TestVdirState)
#include "tst_exchange_vdirstate.moc"
