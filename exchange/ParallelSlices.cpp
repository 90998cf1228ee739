#include "ParallelSlices.h"

#include <QThread>

#include <algorithm>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace exchange {

namespace {

constexpr size_t kMaxThreads = 8;

} // namespace

void forEachSlice(size_t count, size_t minimumSlice,
                  const std::function<void(size_t begin, size_t end)>& work) {
    const size_t cores = size_t(std::max(QThread::idealThreadCount(), 1));
    const size_t slices = std::max<size_t>(
        1, std::min({cores, kMaxThreads, count / std::max<size_t>(minimumSlice, 1)}));
    std::vector<std::exception_ptr> failures(slices);
    const auto runSlice = [&](size_t slice) {
        try {
            work(count * slice / slices, count * (slice + 1) / slices);
        } catch (...) {
            failures[slice] = std::current_exception();
        }
    };
    std::vector<std::thread> threads;
    size_t started = 1;
    try {
        for (; started < slices; ++started)
            threads.emplace_back(runSlice, started);
    } catch (const std::system_error&) {
        // The slices without a thread run here, after the first.
    }
    runSlice(0);
    for (size_t slice = started; slice < slices; ++slice)
        runSlice(slice);
    for (std::thread& thread : threads)
        thread.join();
    for (const std::exception_ptr& failure : failures)
        if (failure)
            std::rethrow_exception(failure);
}

} // namespace exchange
