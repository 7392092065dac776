#include "MessageTestSupport.h"

#include <atomic>
#include <barrier>

using namespace platform;

namespace {

using NestedSend = MessageTest;

// The connector answers a request with a message to the main window before
// its own procedure returns, while the main window's thread still waits in
// its send: that thread must serve the message meanwhile.
TEST_F(NestedSend, ThreadWaitingInItsSendServesMessagesToItsWindows)
{
    std::vector<std::string> mainReceived; // UI thread only
    const WindowHandle mainWindow =
        ownWindow("Main", "main", [&](WindowHandle, std::uint32_t message, std::uintptr_t, std::intptr_t lParam) {
            if (message == WM_COPYDATA)
                mainReceived.push_back(copyDataText(lParam));
            return std::intptr_t{40};
        });
    ASSERT_NE(mainWindow, 0u);

    WindowThread connector("Connector", "connector",
                           [](WindowHandle self, std::uint32_t message, std::uintptr_t, std::intptr_t) -> std::intptr_t {
                               if (message != WM_COPYDATA)
                                   return 0;
                               const auto answer = sendCopyData(findWindow("Main", "main"), self, 0, "2");
                               return answer ? *answer + 2 : -1;
                           });

    EXPECT_EQ(sendCopyData(connector.handle(), mainWindow, 0, "request"), 42);
    EXPECT_EQ(mainReceived, std::vector<std::string>{"2"});
}

// Two threads that own windows send to each other at the same moment, many
// times over; neither may wait for the other forever.
TEST_F(NestedSend, ThreadsSendingToEachOtherAtOnceNeverDeadlock)
{
    constexpr int kRounds = 200;
    std::barrier ready(2);
    std::atomic<int> finished{0};
    std::atomic<WindowHandle> windows[2] = {0, 0};

    const auto side = [&](int me) {
        std::vector<std::intptr_t> answers;
        windows[me] = registerWindow("Peer", std::to_string(me),
                                     [](WindowHandle, std::uint32_t, std::uintptr_t wParam, std::intptr_t) {
                                         return static_cast<std::intptr_t>(wParam * 2);
                                     });
        ready.arrive_and_wait();
        for (int i = 0; i < kRounds; ++i)
            answers.push_back(sendMessage(windows[1 - me], 0x400, static_cast<std::uintptr_t>(i), 0).value_or(-1));
        ++finished;
        // Keep serving until the other side is through as well.
        EXPECT_TRUE(pumpUntil([&] { return finished == 2; }));
        for (int i = 0; i < kRounds; ++i)
            EXPECT_EQ(answers[static_cast<std::size_t>(i)], 2 * i);
    };
    std::thread a(side, 0), b(side, 1);
    a.join();
    b.join();
}

} // namespace
