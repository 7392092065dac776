#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "MessageTestSupport.h"

// Stands in for the main window: a window "TFormMain"/"olvarncorvisk" on a
// thread of its own that records every WM_COPYDATA it receives, in order.
// Register it before the connector starts, since the connector looks the
// main window up only once. Thread-safe.
class MainWindowStandIn {
public:
    MainWindowStandIn();

    // Each message's text, up to its NUL.
    std::vector<std::string> texts() const;
    // Each message's detail: its bytes after the first NUL, up to the next.
    std::vector<std::string> details() const;
    // Each message's bytes as sent (cbData of them).
    std::vector<std::string> rawMessages() const;
    // Waits until count messages have arrived in all; false when that does
    // not happen within kPatience.
    bool waitForCount(std::size_t count) const;
    // Forgets what arrived so far.
    void clear();
    // Calls react with each message's text once it was recorded, on the
    // window's thread while the sender waits, as the main window's handler
    // works while the connector waits in its send.
    void onReceive(std::function<void(const std::string &text)> react);

private:
    std::intptr_t receive(std::uint32_t message, std::intptr_t lParam);

    mutable std::mutex mutex_;
    mutable std::condition_variable arrived_;
    std::vector<std::string> messages_;
    std::function<void(const std::string &)> react_;
    WindowThread thread_; // last: its procedure uses the members above
};
