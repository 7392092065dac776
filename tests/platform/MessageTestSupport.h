#pragma once

#include "support/TempFolder.h"
#include "platform/WindowMessages.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

// Points the window layer at a folder of this test only; windows made with
// ownWindow() on the test's thread go when the test ends.
class MessageTest : public testing::Test {
protected:
    void SetUp() override { ::setenv("CORVISK_RUNTIME_DIR", runtime_.path().c_str(), 1); }
    void TearDown() override
    {
        for (const auto window : ownWindows_)
            platform::destroyWindow(window);
        ::unsetenv("CORVISK_RUNTIME_DIR");
    }
    const std::filesystem::path &runtimeFolder() const { return runtime_.path(); }
    platform::WindowHandle ownWindow(std::string_view className, std::string_view title,
                                     platform::WindowProcedure procedure)
    {
        const auto window = platform::registerWindow(className, title, std::move(procedure));
        ownWindows_.push_back(window);
        return window;
    }

private:
    testsupport::TempFolder runtime_;
    std::vector<platform::WindowHandle> ownWindows_;
};

// Upper bound for anything a test waits for; only there so that a broken
// build fails instead of hanging.
inline constexpr auto kPatience = std::chrono::seconds(60);

// Serves the calling thread's windows until done() holds; false when that
// did not happen within kPatience.
bool pumpUntil(const std::function<bool()> &done);

// A thread that owns one window and runs its loop until the window procedure
// posts quit or the object goes.
class WindowThread {
public:
    WindowThread(std::string_view className, std::string_view title, platform::WindowProcedure procedure);
    ~WindowThread();

    platform::WindowHandle handle() const { return handle_; }
    // Waits for the loop to end (after quit was posted) and gives its code.
    int join();

private:
    std::thread thread_;
    platform::WindowHandle handle_ = 0;
    std::optional<platform::TaskPoster> poster_;
    std::future<int> exitCode_;
    bool joined_ = false;
};

// The text a WM_COPYDATA lParam carries, up to its NUL.
std::string copyDataText(std::intptr_t lParam);
