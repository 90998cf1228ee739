// The folder's state file: what it keeps, read back whole, and the damaged line named, also in a
// state long enough to be read on several threads.
#include "Error.h"
#include "VdirFolder.h"
#include "VdirState.h"

#include <QTemporaryDir>
#include <QTest>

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
        QTest::newRow("20,000") << 20000;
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
            << 20000 << QList<int>{15000, 18000} << QByteArray("damaged");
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
        try {
            VdirState::load(folder);
            QFAIL("a damaged state was read");
        } catch (const store::Error& error) {
            QVERIFY2(error.message().contains(
                         QStringLiteral(": line %1 is damaged").arg(damaged.first())),
                     qPrintable(error.message()));
        }
    }
};

QTEST_GUILESS_MAIN(TestVdirState)
#include "tst_exchange_vdirstate.moc"
