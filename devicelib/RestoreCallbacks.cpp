/*
 * Holds one process-wide set of restore callbacks behind a mutex.
 */
#include "RestoreCallbacks.h"

#include <mutex>

namespace devicelib {
namespace {

std::mutex &registrationMutex()
{
    static std::mutex mutex;
    return mutex;
}

RestoreCallbacks::Set &registered()
{
    static RestoreCallbacks::Set callbacks;
    return callbacks;
}

} // namespace

void RestoreCallbacks::install(const Set &callbacks)
{
    std::lock_guard lock(registrationMutex());
    registered() = callbacks;
}

RestoreCallbacks::Set RestoreCallbacks::current()
{
    std::lock_guard lock(registrationMutex());
    // The copy is made before the lock is released, so callers can run the callbacks without
    // holding it.
    return registered();
}

} // namespace devicelib
