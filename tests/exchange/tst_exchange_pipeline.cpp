// Two stages at once: every item consumed once and in order across batches, an error of the
// producer after what it handed over is consumed, and an error of the consumer stopping a
// producer that would never end by itself.
#include "Pipeline.h"

#include <QTest>

#include <stdexcept>
#include <vector>

using namespace exchange;

class TestPipeline : public QObject {
    Q_OBJECT

private slots:
    void everyItemOnceInOrder_data() {
        QTest::addColumn<int>("count");
        QTest::newRow("none") << 0;
        QTest::newRow("one") << 1;
        QTest::newRow("many batches, the last one short") << 100003;
    }

    void everyItemOnceInOrder() {
        QFETCH(int, count);
        std::vector<int> consumed;
        pipelined<int>(
            [count](const std::function<void(int&&)>& pass) {
                for (int i = 0; i < count; ++i)
                    pass(int(i));
            },
            [&consumed](int& item) { consumed.push_back(item); });
        QCOMPARE(int(consumed.size()), count);
        for (int i = 0; i < count; ++i)
            QCOMPARE(consumed[size_t(i)], i);
    }

    void theProducersErrorComesAfterItsItems() {
        int consumed = 0;
        try {
            pipelined<int>(
                [](const std::function<void(int&&)>& pass) {
                    for (int i = 0; i < 1000; ++i)
                        pass(int(i));
                    throw std::runtime_error("damaged at 1000");
                },
                [&consumed](int&) { ++consumed; });
            QFAIL("the producer's error was lost");
        } catch (const std::runtime_error& error) {
            QCOMPARE(error.what(), "damaged at 1000");
        }
        QCOMPARE(consumed, 1000);
    }

    void theConsumersErrorStopsTheProducer() {
        try {
            pipelined<int>(
                [](const std::function<void(int&&)>& pass) {
                    for (int i = 0;; ++i)
                        pass(int(i));
                },
                [](int& item) {
                    if (item == 5000)
                        throw std::runtime_error("refused 5000");
                });
            QFAIL("the consumer's error was lost");
        } catch (const std::runtime_error& error) {
            QCOMPARE(error.what(), "refused 5000");
        }
    }
};

QTEST_GUILESS_MAIN(TestPipeline)
#include "tst_exchange_pipeline.moc"
