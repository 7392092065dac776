#pragma once

#include <condition_variable>
#include <mutex>

namespace devicelib {

// Lets a foreign thread run callbacks until the gate closes, and lets the
// closing thread wait until the last running callback has returned.
// Thread-safe.
class CallbackGate {
public:
    // False once the gate is closed: the caller must not run its callback.
    bool enter();
    void leave();
    // Refuses entry from now on and waits for running callbacks. Must not be
    // called from inside a callback (see callingThreadInside).
    void closeAndWait();
    // True on a thread that is between enter() and leave() of any gate.
    static bool callingThreadInside();

private:
    std::mutex mutex_;
    std::condition_variable idle_;
    int running_ = 0;
    bool closed_ = false;
};

} // namespace devicelib
