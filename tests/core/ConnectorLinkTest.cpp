// The window's endpoint served from Qt's loop, and the connector's start,
// lookup and stop with the real connector.
#include <gtest/gtest.h>

#include <QLoggingCategory>

#include <cstdlib>
#include <filesystem>
#include <atomic>
#include <future>

#include "MessageTestSupport.h"
#include "channel/Channel.h"
#include "core/ConnectorLink.h"
#include "support/QtLoop.h"

namespace fs = std::filesystem;

namespace {

using testsupport::serveQtUntil;

class Link : public MessageTest {};

} // namespace

TEST_F(Link, ServesMessagesFromQtsLoopWhileTheWindowIsIdle)
{
    ConnectorLink link;
    std::vector<std::uint32_t> received;
    ASSERT_TRUE(link.open("Test", "window", [&](std::uint32_t message, std::uintptr_t, std::intptr_t) {
        received.push_back(message);
        return std::intptr_t{7};
    }));
    const platform::WindowHandle window = link.window();
    // The sender waits for its answer, so it runs on a second thread while this one serves Qt's
    // loop. The braces evaluate the two sends from left to right, which fixes the order expected
    // in received.
    auto answers = std::async(std::launch::async, [window] {
        return std::pair{platform::sendMessage(window, 0x0406, 1, 0), platform::sendCopyData(window, 0, 0, "6")};
    });
    // A wait of zero seconds merely asks for the state. Calling get before the answers are ready
    // would block the very loop that has to give them.
    ASSERT_TRUE(serveQtUntil([&] { return answers.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    const auto [first, second] = answers.get();
    EXPECT_EQ(first, 7);
    EXPECT_EQ(second, 7);
    EXPECT_EQ(received, (std::vector<std::uint32_t>{0x0406, channel::kCopyDataMessage}));
}

TEST(WindowConnectorStreams, TheConnectorsTraceReachesOurOutputOnlyWhileTheChannelIsTraced)
{
    EXPECT_EQ(ConnectorLink::WindowConnectorStreams(), platform::ChildStreams::ErrorsOnly);
    // Filter rules hold for the whole process, so they are cleared again below, before another
    // test can run with them.
    QLoggingCategory::setFilterRules(QStringLiteral("corvisk.channel.debug=true"));
    EXPECT_EQ(ConnectorLink::WindowConnectorStreams(), platform::ChildStreams::Inherit);
    QLoggingCategory::setFilterRules({});
    EXPECT_EQ(ConnectorLink::WindowConnectorStreams(), platform::ChildStreams::ErrorsOnly);
}

TEST_F(Link, FindConnectorStartsOneConnectorAndKeepsItsWindowUntilTheStopEndsIt)
{
    // Lays out a program folder with the connector, its device library and a devices folder, as
    // FindConnector is given a folder to start from.
    testsupport::TempFolder program;
    fs::copy_file(CONNECTOR_PROGRAM, program / "corvisklink");
    fs::copy_file(SIM_DEVICE_LIBRARY, program / "libcorviskdevice.so");
    fs::create_directory(program / "devices");
    ConnectorLink link;
    ASSERT_TRUE(link.open(channel::kMainWindowClass, channel::kMainWindowTitle,
                          [](auto, auto, auto) { return std::intptr_t{0}; }));

    // The start does not wait for the connector's window.
    link.FindConnector(program.withSeparator());
    ASSERT_TRUE(serveQtUntil([] {
        return platform::findWindow(channel::kConnectorClass, channel::kConnectorTitle) != 0;
    }));
    // The window exists by now, so this call returns its handle. The call after it must return the
    // same one and not start a second connector.
    const platform::WindowHandle connector = link.FindConnector(program.withSeparator());
    EXPECT_NE(connector, 0u);
    EXPECT_EQ(link.FindConnector(program.withSeparator()), connector);

    EXPECT_TRUE(link.stopConnector(std::chrono::seconds(10)));
    EXPECT_EQ(platform::findWindow(channel::kConnectorClass, channel::kConnectorTitle), 0u);
    EXPECT_EQ(link.ConnectorHandle, connector); // kept, never cleared
}

TEST_F(Link, TheStopLoopGivesUpAtItsTimeLimitOnAConnectorThatDoesNotGo)
{
    // A stand-in connector that answers the stop message and stays.
    WindowThread stubborn(channel::kConnectorClass, channel::kConnectorTitle,
                          [](auto, auto, auto, auto) { return std::intptr_t{0}; });
    // This link was never opened and never looked for a connector, so the window's class and title
    // are all it can find the connector by.
    EXPECT_FALSE(ConnectorLink().stopConnector(std::chrono::milliseconds(300)));
}

TEST_F(Link, TheStopLoopEndsAtItsTimeLimitWhenTheConnectorNeverAnswers)
{
    // A stand-in connector stuck inside a handler (a device call that never
    // returns): the stop message waits unanswered until the test lets go.
    std::promise<void> letGo;
    const std::shared_future<void> released = letGo.get_future().share();
    // Set inside the window's handler and read by the test, hence atomic.
    std::atomic<bool> stuckForGood{false};
    WindowThread stuck(channel::kConnectorClass, channel::kConnectorTitle, [&](auto, auto, auto, auto) {
        // The limit keeps the test from hanging: if the stop loop did wait for the answer, the
        // handler would give up after kPatience, raise the flag and let the test fail.
        if (released.wait_for(kPatience) != std::future_status::ready)
            stuckForGood = true;
        return std::intptr_t{0};
    });

    EXPECT_FALSE(ConnectorLink().stopConnector(std::chrono::milliseconds(300)));
    // Must come before the end of the test, where the window thread is destroyed while its handler
    // may still be waiting.
    letGo.set_value();
    EXPECT_FALSE(stuckForGood) << "the stop loop waited for the answer past its limit";
}
