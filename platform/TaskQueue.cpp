/*
 * Passes tasks from posting threads to one loop: push() stores the task under the mutex and then
 * writes to the eventfd, so a woken loop finds it when it calls pop().
 */
#include "TaskQueue.h"

#include "WindowMessages.h"

#include <cstdint>
#include <sys/eventfd.h>

namespace platform {

TaskQueue::TaskQueue()
    : wake_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
}

bool TaskQueue::push(std::function<void()> task)
{
    {
        std::lock_guard lock(mutex_);
        if (closed_ || !wake_)
            return false;
        tasks_.push_back(std::move(task));
    }
    const std::uint64_t one = 1;
    // A full counter still reads as readable, so a failed write loses nothing.
    [[maybe_unused]] auto ignored = ::write(wake_.get(), &one, sizeof one);
    return true;
}

std::function<void()> TaskQueue::pop()
{
    std::lock_guard lock(mutex_);
    if (tasks_.empty())
        return {};
    auto task = std::move(tasks_.front());
    tasks_.pop_front();
    return task;
}

void TaskQueue::close()
{
    // Declared before the lock, so the dropped tasks are destroyed after the mutex is released; a
    // destructor that calls push() then cannot deadlock.
    std::deque<std::function<void()>> dropped;
    std::lock_guard lock(mutex_);
    closed_ = true;
    dropped.swap(tasks_);
}

void TaskQueue::clearWakeUp()
{
    // One read resets the whole counter: after three pushes it takes 3 and leaves 0.
    std::uint64_t count;
    [[maybe_unused]] auto ignored = ::read(wake_.get(), &count, sizeof count);
}

bool TaskPoster::post(std::function<void()> task) const
{
    return queue_ && task && queue_->push(std::move(task));
}

} // namespace platform
