#pragma once

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace exchange {

// Work in two stages at once: produce(pass) runs on a thread of its own and hands items to
// pass, while consume(item) takes them on the caller's thread, in order, a batch at a time; a
// few batches at most wait between the two. An error of the producer is rethrown on the
// caller's thread once the items before it are consumed; an error of the consumer stops the
// producer and is rethrown at once.
template <typename Item>
void pipelined(const std::function<void(const std::function<void(Item&&)>& pass)>& produce,
               const std::function<void(Item& item)>& consume) {
    constexpr size_t kBatchItems = 256;
    constexpr size_t kWaitingBatches = 4;
    struct Stopped {};
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::vector<Item>> waiting;
    bool produced = false;
    bool stopped = false;
    std::exception_ptr producerError;

    const auto hand = [&](std::vector<Item>&& batch) {
        std::unique_lock lock(mutex);
        changed.wait(
            lock, [&] { return stopped || waiting.size() < kWaitingBatches; });
        if (stopped)
            throw Stopped();
        waiting.push_back(std::move(batch));
        changed.notify_all();
    };
    std::thread producer([&] {
        std::vector<Item> batch;
        try {
            try {
                produce([&](Item&& item) {
                    batch.push_back(std::move(item));
                    if (batch.size() == kBatchItems)
                        hand(std::exchange(batch, {}));
                });
            } catch (const Stopped&) {
                throw;
            } catch (...) {
                producerError = std::current_exception();
            }
            // What came before an error is consumed before it.
            if (!batch.empty())
                hand(std::move(batch));
        } catch (const Stopped&) {
        }
        const std::lock_guard lock(mutex);
        produced = true;
        changed.notify_all();
    });
    const auto stopProducer = [&] {
        {
            const std::lock_guard lock(mutex);
            stopped = true;
            changed.notify_all();
        }
        producer.join();
    };
    try {
        for (;;) {
            std::vector<Item> batch;
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return produced || !waiting.empty(); });
                if (waiting.empty())
                    break;
                batch = std::move(waiting.front());
                waiting.pop_front();
                changed.notify_all();
            }
            for (Item& item : batch)
                consume(item);
        }
    } catch (...) {
        stopProducer();
        throw;
    }
    producer.join();
    if (producerError)
        std::rethrow_exception(producerError);
}

} // namespace exchange
