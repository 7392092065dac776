/*
 * Checks a parallel loop through atomic counters its callbacks share: that each index is called
 * exactly once, and that an exception reaches the caller only when no callback is still running.
 */
#include "core/ParallelFor.h"

#include <atomic>
#include <initializer_list>
#include <memory>
#include <stdexcept>

#include <gtest/gtest.h>

using core::ParallelFor;

namespace {

TEST(ParallelFor, CallsEveryItemOnceWhateverTheShare)
{
    // Below one thread's share, at a few threads, and past the most threads.
    for (const std::size_t count : std::initializer_list<std::size_t>{0, 1, 700, 5000, 100003}) {
        // The array form of make_unique value-initializes, so the counters start at zero.
        const auto calls = std::make_unique<std::atomic<int>[]>(count);
        ParallelFor(count, 512, [&](std::size_t i) { calls[i].fetch_add(1); });
        std::size_t wrong = 0;
        for (std::size_t i = 0; i < count; ++i)
            wrong += calls[i].load() != 1 ? 1 : 0;
        EXPECT_EQ(wrong, 0u) << count;
    }
}

TEST(ParallelFor, AFailureComesBackToTheCallerAfterEveryThreadHasStopped)
{
    std::atomic<int> running{0};
    std::atomic<int> calls{0};
    try {
        ParallelFor(20000, 512, [&](std::size_t i) {
            running.fetch_add(1);
            calls.fetch_add(1);
            // The throw skips the decrement below, so this one call leaves running at 1.
            if (i == 3000)
                throw std::runtime_error("disk gone");
            running.fetch_sub(1);
        });
        ADD_FAILURE() << "nothing was thrown";
    } catch (const std::runtime_error &error) {
        EXPECT_STREQ(error.what(), "disk gone");
    }
    // Only the failed call is left unfinished: no thread still works.
    EXPECT_EQ(running.load(), 1);
    // Some items must remain uncalled once the failure has happened.
    EXPECT_LT(calls.load(), 20000);
}

} // namespace
