#pragma once

#include <signal.h>

namespace devicelib {

// Keeps SIGPIPE off the calling thread while it lives, so that a write to a
// connection usbmuxd closed at an unplug fails instead of ending the host
// process. A SIGPIPE raised meanwhile is taken off the thread when it goes.
// Lives on one thread's stack; nests.
class SigpipeGuard {
public:
    SigpipeGuard();
    ~SigpipeGuard();
    SigpipeGuard(const SigpipeGuard &) = delete;
    SigpipeGuard &operator=(const SigpipeGuard &) = delete;

private:
    sigset_t previousMask_;
    bool pendingBefore_;
};

} // namespace devicelib
