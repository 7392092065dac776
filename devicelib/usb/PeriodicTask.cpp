/*
 * Runs the task from a loop on its own thread, which sleeps on a condition variable so that stop()
 * can cut the wait short.
 */
#include "PeriodicTask.h"

namespace devicelib {

PeriodicTask::PeriodicTask(std::chrono::milliseconds interval, std::function<void()> task)
    : interval_(interval), task_(std::move(task)), thread_([this] { run(); })
{
}

PeriodicTask::~PeriodicTask()
{
    stop();
}

void PeriodicTask::stop()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    stopRequested_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void PeriodicTask::run()
{
    std::unique_lock lock(mutex_);
    while (!stopRequested_.wait_for(lock, interval_, [this] { return stopping_; })) {
        // Unlocked while the task runs, so stop() can set its flag meanwhile.
        lock.unlock();
        task_();
        lock.lock();
    }
}

} // namespace devicelib
