#pragma once

#include <cstddef>
#include <functional>

namespace exchange {

// Calls work(begin, end) for slices of [0, count) that together cover it, each slice on its own
// thread (at most one per core, eight at most, and none shorter than minimumSlice); waits for
// all. Work for different slices must touch different data. An exception of a slice is thrown
// here once every slice has ended: that of the earliest slice, so that the same input always
// reports the same fault.
void forEachSlice(size_t count, size_t minimumSlice,
                  const std::function<void(size_t begin, size_t end)>& work);

} // namespace exchange
