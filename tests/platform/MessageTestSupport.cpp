/*
 * Serves windows for the message tests, either on the calling thread until a condition holds, or
 * on a thread of their own that runs a message loop. WindowThread gets its handle and task poster
 * through one future and the loop's exit code through another.
 */
#include "MessageTestSupport.h"

#include <poll.h>

using namespace platform;

bool pumpUntil(const std::function<bool()> &done)
{
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        // Wakes for a message or after 10 ms, so a condition that another thread fulfils without
        // sending anything is noticed too.
        pollfd descriptor{messageDescriptor(), POLLIN, 0};
        ::poll(&descriptor, 1, 10);
        pumpMessages();
    }
    return true;
}

WindowThread::WindowThread(std::string_view className, std::string_view title, WindowProcedure procedure)
{
    std::promise<std::pair<WindowHandle, TaskPoster>> started;
    auto ready = started.get_future();
    std::promise<int> exitCode;
    exitCode_ = exitCode.get_future();
    thread_ = std::thread([className = std::string(className), title = std::string(title),
                           procedure = std::move(procedure), started = std::move(started),
                           exitCode = std::move(exitCode)]() mutable {
        // Registered on the new thread, whose loop is to serve the window. If that fails, the
        // handle is 0 and the thread ends at once with code -1.
        const WindowHandle handle = registerWindow(className, title, std::move(procedure));
        started.set_value({handle, currentThreadTaskPoster()});
        exitCode.set_value(handle ? runMessageLoop() : -1);
        // Windows left go with the thread.
    });
    // Blocks until the window is registered, so handle() is usable once the constructor returns.
    auto [handle, poster] = ready.get();
    handle_ = handle;
    poster_ = poster;
}

WindowThread::~WindowThread()
{
    if (!joined_) {
        // The task runs on the window's thread, so the quit reaches that thread's loop and not the
        // caller's.
        poster_->post([] { postQuitMessage(0); });
        thread_.join();
    }
}

int WindowThread::join()
{
    // The future is waited for first because std::thread::join() knows no time limit.
    if (exitCode_.wait_for(kPatience) != std::future_status::ready)
        std::abort(); // a loop that never ends would hang the whole run
    thread_.join();
    joined_ = true;
    // get() empties the future, so join() can be called only once.
    return exitCode_.get();
}

std::string copyDataText(std::intptr_t lParam)
{
    const auto *record = reinterpret_cast<const CopyDataStruct *>(lParam);
    return static_cast<const char *>(record->lpData);
}
