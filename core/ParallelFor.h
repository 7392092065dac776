#pragma once

// Work on the items of a long list shared out among a few threads, for work
// that waits on a drive: looking up what stands at many paths.

#include <cstddef>
#include <functional>

namespace core {

// Calls work(i) for every i below count, once each, on the calling thread
// and, where there are at least minPerThread items for each, up to three
// more; returns when every call has. work must be safe to call from several
// threads at once for different i. The first exception from work stops the
// calls not begun yet and is thrown again here, once all threads are done.
void ParallelFor(std::size_t count, std::size_t minPerThread, const std::function<void(std::size_t)> &work);

} // namespace core
