#include "ParallelFor.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace core {

namespace {

// Enough to keep a slow drive busy; on two cores more threads only cost.
constexpr std::size_t kMaxThreads = 4;
// Items taken at a time by a thread, so that none waits long for work.
constexpr std::size_t kBatch = 64;

} // namespace

void ParallelFor(std::size_t count, std::size_t minPerThread, const std::function<void(std::size_t)> &work)
{
    std::atomic<std::size_t> next{0};
    std::mutex failureLock;
    std::exception_ptr failure;
    const auto share = [&]() noexcept {
        try {
            for (std::size_t first; (first = next.fetch_add(kBatch)) < count;)
                for (std::size_t i = first; i < std::min(first + kBatch, count); ++i)
                    work(i);
        } catch (...) {
            const std::lock_guard lock(failureLock);
            if (!failure)
                failure = std::current_exception();
            next = count; // the others stop at their next batch
        }
    };
    const std::size_t threadCount = std::min(kMaxThreads, count / std::max<std::size_t>(minPerThread, 1));
    std::vector<std::jthread> helpers;
    helpers.reserve(threadCount);
    try {
        for (std::size_t n = 1; n < threadCount; ++n)
            helpers.emplace_back(share);
    } catch (const std::system_error &) {
        // No thread to spare: those started, and this one, do it all.
    }
    share();
    helpers.clear(); // joins them
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace core
