#pragma once

#include "corviskdevice.h"

namespace devicelib {

// Counts the holds on each device handle a subscription hands out, in either
// build, and frees a handle when its last hold goes. The subscription holds a
// handle from its attach until its detach callback has returned (or the
// subscription ends); a caller that keeps a handle beyond its callback holds
// it through AMDeviceRetain until AMDeviceRelease. Thread-safe; the free
// function runs on the thread that drops the last hold, outside the table's
// lock.
class DeviceHandleTable {
public:
    using Free = void (*)(am_device *device);

    // Enters a new handle with one hold, the subscription's.
    static void adopt(am_device *device, Free free);
    // Adds a hold; kInvalidArgument for a handle the table does not know.
    static int retain(am_device *device);
    // Drops a hold; kInvalidArgument for a handle the table does not know.
    static int release(am_device *device);
};

} // namespace devicelib
