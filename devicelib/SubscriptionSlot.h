#pragma once

#include <functional>

#include "corviskdevice.h"

namespace devicelib {

// The one subscription a process has at a time, in either build: the USB
// build because libimobiledevice keeps one event callback per process, the
// simulated one to behave alike. Thread-safe; the slot stays locked while a
// subscription is made or ended, so the two never overlap.
class SubscriptionSlot {
public:
    // Makes the subscription with make() unless one exists (kBusy). make()
    // returns null and sets its argument to the result when it fails.
    static int fill(am_device_notification **subscription,
                    const std::function<am_device_notification *(int &result)> &make);
    // Ends the subscription with end() if it is the one in the slot, else
    // kInvalidArgument.
    static int empty(am_device_notification *subscription,
                     const std::function<void(am_device_notification *)> &end);
};

} // namespace devicelib
