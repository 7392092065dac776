#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace devicelib {

// Runs a function on a thread of its own every interval, first one interval
// after the start, until stopped. Thread-safe.
class PeriodicTask {
public:
    PeriodicTask(std::chrono::milliseconds interval, std::function<void()> task);
    // Stops it.
    ~PeriodicTask();
    PeriodicTask(const PeriodicTask &) = delete;
    PeriodicTask &operator=(const PeriodicTask &) = delete;

    // Returns once a run in progress has ended; no run starts afterwards.
    // Must not be called from the task.
    void stop();

private:
    void run();

    const std::chrono::milliseconds interval_;
    const std::function<void()> task_;
    std::mutex mutex_;
    std::condition_variable stopRequested_;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace devicelib
