#include <sys/resource.h>
#include <unistd.h>

#include <thread>

#include <gtest/gtest.h>

#include "platform/ThreadPriority.h"

namespace {

int niceOfThisThread()
{
    return ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()));
}

// The thread beside a critical path yields to it; the path itself, the
// thread that started it, keeps its share.
TEST(ThreadPriority, OnlyTheCallingThreadRunsBehind)
{
    const int before = niceOfThisThread();
    int lowered = before;
    std::thread beside([&] {
        platform::lowerThisThreadsPriority();
        lowered = niceOfThisThread();
    });
    beside.join();
    EXPECT_TRUE(lowered > before || before == 19) << before << " -> " << lowered;
    EXPECT_EQ(niceOfThisThread(), before);
}

} // namespace
