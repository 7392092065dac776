#pragma once

#include "FileDescriptor.h"

#include <deque>
#include <functional>
#include <mutex>

namespace platform {

// Tasks handed to one thread's loop by any thread, with an eventfd that
// turns readable while tasks wait. Thread-safe.
class TaskQueue {
public:
    TaskQueue();

    // False once closed (the loop's thread has ended).
    bool push(std::function<void()> task);
    // The oldest task, or an empty function when none waits.
    std::function<void()> pop();
    // Drops what waits and refuses further tasks.
    void close();

    int descriptor() const { return wake_.get(); }
    // Consumes the wake-up so that poll() sleeps again.
    void clearWakeUp();

private:
    std::mutex mutex_;
    std::deque<std::function<void()>> tasks_;
    bool closed_ = false;
    FileDescriptor wake_;
};

} // namespace platform
