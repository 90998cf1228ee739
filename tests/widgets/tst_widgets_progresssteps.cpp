#include "ProgressSteps.h"

#include <QProgressBar>
#include <QTest>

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

} // namespace

class TestWidgetsProgressSteps : public QObject {
    Q_OBJECT

private slots:
    void paintsWhereTheBarItselfWould_data();
    void paintsWhereTheBarItselfWould();
    void flushShowsTheExactPosition();
    void noStepsIsAnEmptyBar();
};

void TestWidgetsProgressSteps::paintsWhereTheBarItselfWould_data() {
    QTest::addColumn<int>("steps");
    QTest::addColumn<bool>("textVisible");
    QTest::newRow("many steps, percentage") << 20000 << true;
    QTest::newRow("many steps, bar only") << 20000 << false;
    QTest::newRow("few steps") << 37 << true;
    QTest::newRow("one step") << 1 << true;
}

// The bar set at every step (its own repaint rule) and the bar driven by ProgressSteps paint at
// the same values: the same pictures, in the same order.
void TestWidgetsProgressSteps::paintsWhereTheBarItselfWould() {
    QFETCH(int, steps);
    QFETCH(bool, textVisible);
    auto reference = shownBar(textVisible);
    auto driven = shownBar(textVisible);
    QVERIFY(QTest::qWaitForWindowExposed(reference.get()));
    QVERIFY(QTest::qWaitForWindowExposed(driven.get()));
    QCoreApplication::processEvents();

    PaintLog referencePaints(reference.get());
    PaintLog drivenPaints(driven.get());
    reference->setRange(0, steps);
    reference->setValue(0);
    widgets::ProgressSteps progress(driven.get());
    progress.start(steps);
    for (int i = 1; i <= steps; ++i) {
        reference->setValue(i);
        progress.step();
    }
    QVERIFY(referencePaints.values.size() >= 2);
    QCOMPARE(drivenPaints.values, referencePaints.values);
    QVERIFY(drivenPaints.values.size() < 400);
    QCOMPARE(driven->value(), steps);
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
