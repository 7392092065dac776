/*
 * Keeps a hold count and a free function for each device handle in one map behind one mutex; the
 * release that takes a count to zero erases the entry, then frees the handle.
 */
#include "DeviceHandleTable.h"

#include <map>
#include <mutex>

#include "DeviceResult.h"

namespace devicelib {

namespace {

struct Holds {
    unsigned count = 0;
    DeviceHandleTable::Free free = nullptr;
};

std::mutex tableMutex;

std::map<am_device *, Holds> &table()
{
    static std::map<am_device *, Holds> holds;
    return holds;
}

} // namespace

void DeviceHandleTable::adopt(am_device *device, Free free)
{
    const std::lock_guard lock(tableMutex);
    // Assignment replaces an existing entry, so adopting a known handle again sets it back to one
    // hold.
    table()[device] = Holds{1, free};
}

int DeviceHandleTable::retain(am_device *device)
{
    const std::lock_guard lock(tableMutex);
    const auto found = table().find(device);
    if (found == table().end())
        return kInvalidArgument;
    ++found->second.count;
    return kSuccess;
}

int DeviceHandleTable::release(am_device *device)
{
    Free free = nullptr;
    {
        const std::lock_guard lock(tableMutex);
        const auto found = table().find(device);
        if (found == table().end())
            return kInvalidArgument;
        if (--found->second.count > 0)
            return kSuccess;
        // Copied out because the erase invalidates found.
        free = found->second.free;
        table().erase(found);
    }
    if (free != nullptr)
        free(device);
    return kSuccess;
}

} // namespace devicelib
