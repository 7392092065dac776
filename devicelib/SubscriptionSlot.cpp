/*
 * Guards a single process-wide subscription pointer with a mutex that stays held while make or end
 * runs, so neither may call back into the slot on the same thread.
 */
#include "SubscriptionSlot.h"

#include <mutex>

#include "DeviceResult.h"

namespace devicelib {

namespace {

std::mutex slotMutex;
am_device_notification *active = nullptr;

} // namespace

int SubscriptionSlot::fill(am_device_notification **subscription,
                           const std::function<am_device_notification *(int &result)> &make)
{
    std::lock_guard lock(slotMutex);
    if (active != nullptr)
        return kBusy;
    int result = kSuccess;
    active = make(result);
    // A null from make without a failure code must not pass as success.
    if (active == nullptr)
        return result == kSuccess ? kIoError : result;
    *subscription = active;
    return kSuccess;
}

int SubscriptionSlot::empty(am_device_notification *subscription,
                            const std::function<void(am_device_notification *)> &end)
{
    std::lock_guard lock(slotMutex);
    if (subscription == nullptr || subscription != active)
        return kInvalidArgument;
    end(subscription);
    active = nullptr;
    return kSuccess;
}

} // namespace devicelib
