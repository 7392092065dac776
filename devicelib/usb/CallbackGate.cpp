/*
 * Counts callbacks in progress under one mutex, so that closeAndWait() can refuse new ones and
 * sleep until leave() brings the count to zero.
 */
#include "CallbackGate.h"

namespace devicelib {

namespace {
// One count per thread, shared by all gates.
thread_local int callbackDepth = 0;
}

bool CallbackGate::enter()
{
    std::lock_guard lock(mutex_);
    if (closed_)
        return false;
    ++running_;
    ++callbackDepth;
    return true;
}

void CallbackGate::leave()
{
    std::lock_guard lock(mutex_);
    --callbackDepth;
    if (--running_ == 0)
        idle_.notify_all();
}

void CallbackGate::closeAndWait()
{
    std::unique_lock lock(mutex_);
    closed_ = true;
    idle_.wait(lock, [this] { return running_ == 0; });
}

bool CallbackGate::callingThreadInside()
{
    return callbackDepth > 0;
}

} // namespace devicelib
