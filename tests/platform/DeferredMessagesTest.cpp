/*
 * Tests what becomes of a message that a window procedure defers because it is busy: it is served
 * later, in arrival order, or given up when the window stops. FakeConnector runs on the thread of
 * a WindowThread, copy requests are sent from worker threads, and the test thread keeps pumping so
 * that the main window can take in the replies. The tests follow progress through two records: the
 * mutex-guarded event log of the fake, and replies_, which only the main window's procedure fills.
 * Waiting for a "start" or "defer" event before the next step is what makes the order of messages
 * certain.
 */
#include "MessageTestSupport.h"
#include "channel/Channel.h"

#include <algorithm>
#include <mutex>
#include <poll.h>

using namespace platform;

namespace {

constexpr std::uint32_t kReleaseMessage = 0x401; // lets the running "/slow" copy end

// Copies like the connector does: one copy at a time (a copy request that
// arrives meanwhile is deferred), messages taken in between chunks (so a
// terminate request stops the copy), the reply sent to the main window
// before the request returns. "/slow" copies until released or terminated;
// any other path copies at once.
class FakeConnector {
public:
    explicit FakeConnector(WindowHandle mainWindow) : mainWindow_(mainWindow) {}

    // Runs nested: while "/slow" copies, pumpMessages calls this again on the same thread. The
    // inner call sets release_, terminate_ or defers, and the outer call sees the flags once the
    // pump returns, so they need no lock.
    std::intptr_t procedure(WindowHandle self, std::uint32_t message, std::intptr_t lParam)
    {
        if (message == WM_DESTROY) {
            postQuitMessage(0);
            return 0;
        }
        if (message == kReleaseMessage)
            release_ = true;
        if (message != WM_COPYDATA)
            return 0;
        const auto request = channel::parseConnectorRequest(copyDataText(lParam));
        if (std::holds_alternative<channel::TerminateRequest>(request)) {
            terminate_ = true;
            return 0;
        }
        const auto *copy = std::get_if<channel::CopyRequest>(&request);
        if (!copy)
            return 0;
        // Only an inner call, made from the pump of a running copy, finds this set. The 0 returned
        // after deferMessage is not yet the sender's answer: its send goes on waiting until the
        // request is served or the window is gone.
        if (busy_) {
            log("defer " + copy->devicePath);
            deferMessage();
            return 0;
        }
        busy_ = true;
        log("start " + copy->devicePath);
        if (copy->devicePath == "/slow")
            copyUntilReleasedOrTerminated();
        // Read and cleared in one step, so that a terminate request stops one copy and not the
        // next one too.
        const bool terminated = std::exchange(terminate_, false);
        sendCopyData(mainWindow_, self, 0,
                     channel::codeBytes(terminated ? channel::Code::CopyTerminated : channel::Code::CopyServed));
        // Logged after the reply has been sent, so a test that has just seen the reply cannot yet
        // count on this event; it can once the request's future is ready.
        log("done " + copy->devicePath);
        busy_ = false;
        return 0;
    }

    // Thread-safe.
    std::vector<std::string> events(std::string_view prefix = "") const
    {
        // The matches are copied under the lock and returned by value, so the caller can go
        // through them while the connector thread logs more. The empty prefix matches every event.
        std::lock_guard lock(mutex_);
        std::vector<std::string> matching;
        std::copy_if(events_.begin(), events_.end(), std::back_inserter(matching),
                     [&](const std::string &event) { return event.starts_with(prefix); });
        return matching;
    }
    bool saw(const std::string &event) const
    {
        const auto all = events();
        return std::find(all.begin(), all.end(), event) != all.end();
    }

private:
    void copyUntilReleasedOrTerminated()
    {
        // The deadline ends the copy even when neither message comes, so a failing test does not
        // leave the connector thread in this loop.
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (!release_ && !terminate_ && std::chrono::steady_clock::now() < deadline) {
            // Sleeps until a message arrives, 10 ms at most, so the loop neither spins nor misses
            // its deadline.
            pollfd descriptor{messageDescriptor(), POLLIN, 0};
            ::poll(&descriptor, 1, 10);
            pumpMessages(); // between two chunks
        }
        // Used up here, so a later "/slow" waits for a release of its own. terminate_ is left set,
        // as the procedure still needs it to choose the reply.
        release_ = false;
    }
    void log(std::string event)
    {
        std::lock_guard lock(mutex_);
        events_.push_back(std::move(event));
    }

    const WindowHandle mainWindow_;
    bool busy_ = false, terminate_ = false, release_ = false; // connector thread only
    mutable std::mutex mutex_;
    std::vector<std::string> events_;
};

class DeferredMessages : public MessageTest {
protected:
    void SetUp() override
    {
        // The order matters: the fake needs the main window's handle, and the connector's
        // procedure needs the fake as soon as its thread runs.
        MessageTest::SetUp();
        mainWindow_ = ownWindow("Main", "main", [this](auto, std::uint32_t message, auto, std::intptr_t lParam) {
            if (message == WM_COPYDATA)
                replies_.push_back(copyDataText(lParam));
            return std::intptr_t{0};
        });
        ASSERT_NE(mainWindow_, 0u);
        fake_ = std::make_unique<FakeConnector>(mainWindow_);
        connector_ = std::make_unique<WindowThread>(
            "Connector", "connector", [this](WindowHandle self, std::uint32_t message, auto, std::intptr_t lParam) {
                return fake_->procedure(self, message, lParam);
            });
    }
    void TearDown() override
    {
        // The connector's procedure uses fake_ and sends to the main window, so its thread goes
        // first, while both still exist.
        connector_.reset();
        MessageTest::TearDown();
    }

    // Sends a copy request from a worker thread, as the main window does.
    std::future<std::optional<std::intptr_t>> requestCopy(const std::string &devicePath)
    {
        // The handles are read on the test thread, and the lambda copies them and devicePath,
        // which is often a temporary string that is gone before the worker runs. Sent from the
        // test thread itself, a "/slow" request would hold up the test until the copy ended.
        const WindowHandle connector = connector_->handle();
        const WindowHandle main = mainWindow_;
        return std::async(std::launch::async, [=] {
            return sendCopyData(connector, main, 0, channel::copyRequestBytes(devicePath, "/local" + devicePath));
        });
    }
    std::optional<std::intptr_t> send(std::uint32_t message, std::uintptr_t wParam = 0, std::intptr_t lParam = 0)
    {
        return sendMessage(connector_->handle(), message, wParam, lParam);
    }

    WindowHandle mainWindow_ = 0;
    std::vector<std::string> replies_; // UI thread only
    std::unique_ptr<FakeConnector> fake_;
    std::unique_ptr<WindowThread> connector_;
};

template <typename T> bool stillWaiting(const std::future<T> &sent)
{
    return sent.wait_for(std::chrono::seconds(0)) != std::future_status::ready;
}

TEST_F(DeferredMessages, TerminateIsTakenInByThePumpInTheMiddleOfACopy)
{
    auto slow = requestCopy("/slow");
    ASSERT_TRUE(pumpUntil([&] { return fake_->saw("start /slow"); }));

    EXPECT_EQ(sendCopyData(connector_->handle(), mainWindow_, 0, channel::terminateRequestBytes()), 0);
    ASSERT_TRUE(pumpUntil([&] { return replies_.size() == 1; }));
    // "3" is the code of a terminated copy, "2" that of one served to its end.
    EXPECT_EQ(replies_[0], "3");
    EXPECT_TRUE(slow.get().has_value());

    // The terminate was used up: the next copy is answered normally.
    auto next = requestCopy("/next");
    ASSERT_TRUE(pumpUntil([&] { return replies_.size() == 2; }));
    EXPECT_EQ(replies_[1], "2");
    EXPECT_TRUE(next.get().has_value());
}

TEST_F(DeferredMessages, LaterRequestsWaitAndAreServedAfterTheFirstInArrivalOrder)
{
    auto first = requestCopy("/slow");
    ASSERT_TRUE(pumpUntil([&] { return fake_->saw("start /slow"); }));
    auto second = requestCopy("/second");
    ASSERT_TRUE(pumpUntil([&] { return fake_->saw("defer /second"); }));
    auto third = requestCopy("/third");
    ASSERT_TRUE(pumpUntil([&] { return fake_->saw("defer /third"); }));

    // Newer messages are still served while the deferred ones wait.
    EXPECT_EQ(send(0x400), 0);
    // The message just answered went through the pump of the running copy, and that did not
    // release the deferred requests.
    EXPECT_TRUE(stillWaiting(second));
    EXPECT_TRUE(stillWaiting(third));

    EXPECT_EQ(send(kReleaseMessage), 0);
    ASSERT_TRUE(pumpUntil([&] { return replies_.size() == 3; }));
    EXPECT_EQ(replies_, (std::vector<std::string>{"2", "2", "2"}));
    // Each send returns once its procedure has returned.
    EXPECT_TRUE(first.get().has_value());
    EXPECT_TRUE(second.get().has_value());
    EXPECT_TRUE(third.get().has_value());
    EXPECT_EQ(fake_->events("start"), (std::vector<std::string>{"start /slow", "start /second", "start /third"}));
    // Read only after the three futures, since "done /third" is logged later than the third reply.
    // Strict pairs of start and done show that no two copies overlapped.
    const auto all = fake_->events();
    std::vector<std::string> servedInOrder;
    std::copy_if(all.begin(), all.end(), std::back_inserter(servedInOrder),
                 [](const std::string &e) { return !e.starts_with("defer"); });
    EXPECT_EQ(servedInOrder, (std::vector<std::string>{"start /slow", "done /slow", "start /second", "done /second",
                                                       "start /third", "done /third"}));
}

TEST_F(DeferredMessages, StopLetsTheRunningCopyFinishAndServesNoFurtherRequest)
{
    auto running = requestCopy("/slow");
    ASSERT_TRUE(pumpUntil([&] { return fake_->saw("start /slow"); }));
    auto waiting = requestCopy("/waiting");
    ASSERT_TRUE(pumpUntil([&] { return fake_->saw("defer /waiting"); }));

    // Taken in by the pump of the running copy, which goes on pumping after postQuitMessage; that
    // is how the release sent next still reaches it.
    EXPECT_EQ(send(WM_DESTROY, 1, 1), 0);
    EXPECT_EQ(send(kReleaseMessage), 0);
    ASSERT_TRUE(pumpUntil([&] { return replies_.size() == 1; }));
    EXPECT_EQ(replies_[0], "2");
    EXPECT_EQ(connector_->join(), 0);

    EXPECT_TRUE(running.get().has_value());
    EXPECT_EQ(waiting.get(), std::nullopt); // its sender is told the window is gone
    EXPECT_FALSE(fake_->saw("start /waiting"));
    EXPECT_EQ(findWindow("Connector", "connector"), 0u);
}

} // namespace
