// The folder's state file: what it keeps, read back whole or looked up where it lies, the later
// of two lines of one UID, and the damaged line named, also in a state long enough to be read
// on several threads and in several pieces.
#include "Error.h"
#include "VdirFolder.h"
#include "VdirState.h"
#include "VdirStateFile.h"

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

VdirState stateOf(int count) {
    VdirState state;
    for (int i = 1; i <= count; ++i)
        state.set(entry(i));
    return state;
}

// Every entry of the state file as looked up by its UID, and as listed.
QList<VdirEntry> foundEntries(const VdirStateFile& file, const VdirState& state) {
    QList<VdirEntry> found;
    for (const VdirEntry& entry : state.entries()) {
        const std::optional<VdirStateFile::Found> one = file.find(entry.uid);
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

// The state file's line (1 is the header) replaced by text.
void damageLine(const VdirFolder& folder, int line, const QByteArray& text) {
    QList<QByteArray> lines = folder.read(VdirState::fileName()).split('\n');
    lines[line - 1] = text;
    folder.replace(VdirState::fileName(), lines.join('\n'));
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
        VdirState state = stateOf(count);
        // Names with the characters a line escapes.
        state.set({QStringLiteral("uid\t%1"), QStringLiteral("a\nb%.vcf"), "h", {1, 2, 3}, "c"});
        state.save(folder);
        QVERIFY(VdirState::load(folder) == state);

        const VdirStateFile file(folder);
        QCOMPARE(file.lineCount(), state.entries().size());
        QCOMPARE(foundEntries(file, state), state.entries());
        QCOMPARE(listedEntries(file), state.entries());
        QVERIFY(!file.find(QStringLiteral("no such uid")));
    }

    void noStateFileIsAnEmptyState() {
        QTemporaryDir dir;
        const VdirStateFile file{VdirFolder(dir.path())};
        QCOMPARE(file.lineCount(), 0);
        QVERIFY(!file.find(QStringLiteral("uid-1")));
        QVERIFY(listedEntries(file).isEmpty());
    }

    // As load() takes the lines one by one, the later line of a UID is the one that holds.
    void theLaterLineOfAUidHolds() {
        QTemporaryDir dir;
        const VdirFolder folder(dir.path());
        VdirEntry later = entry(2);
        later.fileName = QStringLiteral("moved.vcf");
        VdirState withLater;
        withLater.set(later);
        withLater.save(folder);
        const QByteArray laterLine = folder.read(VdirState::fileName()).split('\n').at(1);
        stateOf(3).save(folder);
        folder.replace(VdirState::fileName(),
                       folder.read(VdirState::fileName()) + laterLine + '\n');

        const VdirStateFile file(folder);
        QCOMPARE(file.find(QStringLiteral("uid-2"))->entry, later);
        QCOMPARE(listedEntries(file), (QList<VdirEntry>{entry(1), entry(3), later}));
        QCOMPARE(VdirState::load(folder).find(QStringLiteral("uid-2"))->fileName,
                 QStringLiteral("moved.vcf"));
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
        stateOf(count).save(folder);
        for (int line : damaged)
            damageLine(folder, line, text);
        const QString expected = QStringLiteral(": line %1 is damaged").arg(damaged.first());
        for (const auto& read : {std::function<void()>([&] { VdirState::load(folder); }),
                                 std::function<void()>([&] { VdirStateFile{folder}; })}) {
            try {
                read();
                QFAIL("a damaged state was read");
            } catch (const store::Error& error) {
                QVERIFY2(error.message().contains(expected), qPrintable(error.message()));
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestVdirState)
#include "tst_exchange_vdirstate.moc"
