#include "Gauge.h"

#include <QImage>
#include <QPaintEvent>
#include <QTest>

#include <climits>

namespace {

class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++count;
        return false;
    }
};

// Pixels of the gauge's inner rows in [fromX, toX) that are neither bar nor background: the text.
int textPixels(const QImage& image, int fromX, int toX, const QColor& barColor) {
    int pixels = 0;
    for (int x = fromX; x < toX; ++x) {
        for (int y = 1; y < image.height() - 1; ++y) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel != barColor && pixel != QColor(Qt::white))
                ++pixels;
        }
    }
    return pixels;
}

} // namespace

class TestGauge : public QObject {
    Q_OBJECT

private slots:
    void rangeAndPercent_data();
    void rangeAndPercent();
    void loweringTheMaximumLowersThePosition();
    void repaintsAtOnceOnlyWhenTheShownPercentChanges();
    void drawsBarBorderAndText_data();
    void drawsBarBorderAndText();
};

void TestGauge::rangeAndPercent_data() {
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("expectedPosition");
    QTest::addColumn<QString>("expectedText");

    QTest::newRow("empty range") << 0 << 0 << 0 << "0%";
    QTest::newRow("position beyond an empty range") << 0 << 5 << 0 << "0%";
    QTest::newRow("one third") << 3 << 1 << 1 << "33%";
    QTest::newRow("two thirds, fraction dropped") << 3 << 2 << 2 << "66%";
    QTest::newRow("one short of full") << 1000 << 999 << 999 << "99%";
    QTest::newRow("full") << 7 << 7 << 7 << "100%";
    QTest::newRow("beyond the maximum is the maximum") << 10 << 15 << 10 << "100%";
    QTest::newRow("below the minimum is the minimum") << 10 << -3 << 0 << "0%";
    QTest::newRow("largest counts") << INT_MAX << INT_MAX - 1 << INT_MAX - 1 << "99%";
}

void TestGauge::rangeAndPercent() {
    QFETCH(int, maximum);
    QFETCH(int, position);
    QFETCH(int, expectedPosition);
    QFETCH(QString, expectedText);

    widgets::Gauge gauge;
    gauge.setMaximum(maximum);
    gauge.setPosition(position);

    QCOMPARE(gauge.minimum(), 0);
    QCOMPARE(gauge.position(), expectedPosition);
    QCOMPARE(gauge.text(), expectedText);
}

void TestGauge::loweringTheMaximumLowersThePosition() {
    widgets::Gauge gauge;
    gauge.setMaximum(10);
    gauge.setPosition(8);

    gauge.setMaximum(5);
    QCOMPARE(gauge.position(), 5);
    QCOMPARE(gauge.text(), QStringLiteral("100%"));

    gauge.setMaximum(20);
    QCOMPARE(gauge.position(), 5);
    QCOMPARE(gauge.text(), QStringLiteral("25%"));

    gauge.setMaximum(-1);
    QCOMPARE(gauge.maximum(), 0);
    QCOMPARE(gauge.position(), 0);
}

// A scan advances the gauge without returning to the event loop: only a synchronous repaint can
// show its progress, and one per shown percent is enough.
void TestGauge::repaintsAtOnceOnlyWhenTheShownPercentChanges() {
    widgets::Gauge gauge;
    gauge.resize(417, 17);
    gauge.show();
    QVERIFY(QTest::qWaitForWindowExposed(&gauge));
    PaintCounter paints(&gauge);

    gauge.setMaximum(1000);
    QCOMPARE(paints.count, 0);
    for (int step = 1; step <= 1000; ++step) {
        gauge.setPosition(gauge.position() + 1);
        QCOMPARE(paints.count, step / 10);
    }
    QCOMPARE(gauge.text(), QStringLiteral("100%"));

    gauge.setPosition(2000);
    QCOMPARE(paints.count, 100);
    gauge.setMaximum(2000);
    QCOMPARE(paints.count, 101);
    QCOMPARE(gauge.text(), QStringLiteral("50%"));
}

void TestGauge::drawsBarBorderAndText_data() {
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("barEnd"); // first inner column past the bar

    QTest::newRow("nothing to do") << 0 << 0 << 1;
    QTest::newRow("half") << 4 << 2 << 1 + 415 / 2;
    QTest::newRow("full") << 3 << 3 << 416;
}

void TestGauge::drawsBarBorderAndText() {
    QFETCH(int, maximum);
    QFETCH(int, position);
    QFETCH(int, barEnd);

    widgets::Gauge gauge;
    gauge.resize(417, 17);
    gauge.setMaximum(maximum);
    gauge.setPosition(position);
    const QImage image = gauge.grab().toImage();

    const QColor barColor = gauge.palette().color(QPalette::Inactive, QPalette::Highlight);
    QCOMPARE(image.pixelColor(0, 0), gauge.palette().color(QPalette::WindowText));
    QCOMPARE(image.pixelColor(416, 16), gauge.palette().color(QPalette::WindowText));
    if (barEnd > 1)
        QCOMPARE(image.pixelColor(barEnd - 1, 1), barColor);
    if (barEnd < 416)
        QCOMPARE(image.pixelColor(barEnd, 1), QColor(Qt::white));
    // The percentage sits in the middle, clear of both ends.
    QCOMPARE(textPixels(image, 1, 160, barColor), 0);
    QVERIFY(textPixels(image, 160, 257, barColor) > 0);
    QCOMPARE(textPixels(image, 257, 416, barColor), 0);
}

QTEST_MAIN(TestGauge)
#include "tst_widgets_gauge.moc"
