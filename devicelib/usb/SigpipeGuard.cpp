#include "SigpipeGuard.h"

#include <pthread.h>

#include <ctime>

namespace devicelib {

namespace {

sigset_t brokenPipe()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    return set;
}

bool brokenPipePending()
{
    sigset_t pending;
    sigpending(&pending);
    return sigismember(&pending, SIGPIPE) == 1;
}

} // namespace

SigpipeGuard::SigpipeGuard() : pendingBefore_(brokenPipePending())
{
    const sigset_t pipe = brokenPipe();
    pthread_sigmask(SIG_BLOCK, &pipe, &previousMask_);
}

SigpipeGuard::~SigpipeGuard()
{
    // Only a signal our writes raised is taken; one that was pending before
    // is left to whoever blocked it.
    if (!pendingBefore_ && brokenPipePending()) {
        const sigset_t pipe = brokenPipe();
        const timespec now{};
        sigtimedwait(&pipe, nullptr, &now);
    }
    pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
}

} // namespace devicelib
