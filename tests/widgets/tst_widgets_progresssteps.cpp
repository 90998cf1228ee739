#include "ProgressSteps.h"

#include <QProgressBar>
#include <QSet>
#include <QTest>

#include <algorithm>

namespace {

// Records the value a bar had at each of its paints: what the screen showed, in order.
class PaintLog : public QObject {
public:
    explicit PaintLog(QProgressBar* bar)
        : m_bar(bar) {
        bar->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            values << m_bar->value();
        return false;
    }
    QList<int> values;

private:
    QProgressBar* m_bar;
};

std::unique_ptr<QProgressBar> shownBar(bool textVisible) {
    auto bar = std::make_unique<QProgressBar>();
    bar->setFixedSize(313, 17);
    bar->setFormat(QStringLiteral("%p%"));
    bar->setTextVisible(textVisible);
    bar->show();
    return bar;
}

int percentOf(int value, int steps) {
    return int(qint64(value) * 100 / steps);
}

} // namespace

class TestWidgetsProgressSteps : public QObject {
    Q_OBJECT

private slots:
    void paintsWhatTheUserNeedsToSee_data();
    void paintsWhatTheUserNeedsToSee();
    void flushShowsTheExactPosition();
    void noStepsIsAnEmptyBar();
};

void TestWidgetsProgressSteps::paintsWhatTheUserNeedsToSee_data() {
    QTest::addColumn<int>("steps");
    QTest::addColumn<bool>("textVisible");
    QTest::newRow("many steps, percentage") << 20000 << true;
    QTest::newRow("many steps, bar only") << 20000 << false;
    QTest::newRow("few steps") << 37 << true;
    QTest::newRow("one step") << 1 << true;
}

// The bar moves forward only, ends full, shows every percentage on the way, and repaints no more
// often than what it shows can change: once per percentage and per pixel of the groove at most.
void TestWidgetsProgressSteps::paintsWhatTheUserNeedsToSee() {
    QFETCH(int, steps);
    QFETCH(bool, textVisible);
    auto bar = shownBar(textVisible);
    QVERIFY(QTest::qWaitForWindowExposed(bar.get()));
    QCoreApplication::processEvents();

    PaintLog paints(bar.get());
    widgets::ProgressSteps progress(bar.get());
    progress.start(steps);
    for (int i = 1; i <= steps; ++i)
        progress.step();

    QVERIFY(!paints.values.isEmpty());
    QVERIFY(std::is_sorted(paints.values.cbegin(), paints.values.cend()));
    QCOMPARE(paints.values.last(), steps);
    QVERIFY(paints.values.size() <= std::min(steps + 1, 101 + bar->width()));
    if (textVisible) {
        QSet<int> shown;
        for (const int value : paints.values)
            shown.insert(percentOf(value, steps));
        for (int i = 1; i <= steps; ++i)
            QVERIFY2(shown.contains(percentOf(i, steps)), qPrintable(QString::number(i)));
    }
    QCOMPARE(bar->value(), steps);
    QCOMPARE(progress.position(), steps);
}

void TestWidgetsProgressSteps::flushShowsTheExactPosition() {
    auto bar = shownBar(true);
    widgets::ProgressSteps progress(bar.get());
    progress.start(100000);
    for (int i = 0; i < 5; ++i)
        progress.step();
    QCOMPARE(bar->value(), 0);
    progress.flush();
    QCOMPARE(bar->value(), 5);
}

void TestWidgetsProgressSteps::noStepsIsAnEmptyBar() {
    auto bar = shownBar(true);
    widgets::ProgressSteps progress(bar.get());
    progress.start(0);
    QCOMPARE(bar->value(), 0);
    QVERIFY(bar->maximum() > bar->minimum()); // no busy indicator
    QCOMPARE(bar->text(), QStringLiteral("0%"));
}

QTEST_MAIN(TestWidgetsProgressSteps)
#include "tst_widgets_progresssteps.moc"
