#include "UsbSubscription.h"

#include <vector>

#include "../DeviceHandleTable.h"
#include "../DeviceResult.h"
#include "../SubscriptionSlot.h"
#include "UsbLog.h"

namespace devicelib {

namespace {

// How often a device that is locked since it was switched on is asked again:
// unlocking it produces no usbmuxd event.
constexpr std::chrono::seconds kLockedRetryInterval(3);

void freeHandle(am_device *device)
{
    delete device;
}

} // namespace

int UsbSubscription::start(am_device_notification_callback callback, void *cookie,
                           am_device_notification **subscription)
{
    if (callback == nullptr || subscription == nullptr)
        return kInvalidArgument;
    if (CallbackGate::callingThreadInside())
        return kBusy;
    return SubscriptionSlot::fill(subscription, [&](int &result) -> am_device_notification * {
        auto created = std::make_unique<am_device_notification>(callback, cookie);
        if (const idevice_error_t error = idevice_event_subscribe(&UsbSubscription::onEvent, created.get());
            error != IDEVICE_E_SUCCESS) {
            logDeviceFailure("", "no device events from usbmuxd", "error " + std::to_string(error));
            result = kIoError;
            return nullptr;
        }
        return created.release();
    });
}

int UsbSubscription::stop(am_device_notification *subscription)
{
    if (CallbackGate::callingThreadInside())
        return kBusy;
    return SubscriptionSlot::empty(subscription, [](am_device_notification *ending) {
        ending->lockedRetry_.stop();
        ending->gate_.closeAndWait();
        // libusbmuxd cancels and joins its monitor thread here; the closed
        // gate keeps it out of our code meanwhile.
        idevice_event_unsubscribe();
        ending->releaseAll();
        delete ending;
    });
}

UsbSubscription::UsbSubscription(am_device_notification_callback callback, void *cookie)
    : callback_(callback), cookie_(cookie), lockedRetry_(kLockedRetryInterval, [this] { retryLockedDevices(); })
{
}

void UsbSubscription::onEvent(const idevice_event_t *event, void *self)
{
    if (event != nullptr)
        static_cast<UsbSubscription *>(self)->handle(*event);
}

void UsbSubscription::handle(const idevice_event_t &event)
{
    // The event's udid lives only during this call.
    if (event.udid == nullptr)
        return;
    const std::string udid(event.udid);
    // Devices reached over Wi-Fi are left out: only a cable is offered.
    if (event.conn_type != CONNECTION_USBMUXD)
        return;
    switch (event.event) {
    case IDEVICE_DEVICE_ADD:
    // usbmuxd reports the Trust dialog's answer on a device that is already
    // attached (and was still unpaired when it came): an attach, so it is
    // read without replugging.
    case IDEVICE_DEVICE_PAIRED:
        attach(udid);
        break;
    case IDEVICE_DEVICE_REMOVE:
        detach(udid);
        break;
    }
}

void UsbSubscription::attach(const std::string &udid)
{
    am_device *device = nullptr;
    {
        std::lock_guard lock(mutex_);
        auto &slot = attached_[udid];
        if (slot == nullptr) {
            slot = new am_device(std::make_shared<UsbDevice>(udid));
            DeviceHandleTable::adopt(slot, &freeHandle);
        }
        device = slot;
    }
    // A device reported again (trusted now) keeps its one handle; what an
    // earlier attempt left open goes, so the caller starts afresh.
    device->device->endSession();
    notify(device, ADNCI_MSG_CONNECTED);
}

void UsbSubscription::detach(const std::string &udid)
{
    am_device *device = nullptr;
    {
        std::lock_guard lock(mutex_);
        auto found = attached_.find(udid);
        if (found == attached_.end())
            return;
        device = found->second;
        attached_.erase(found);
    }
    // Its lockdownd connection goes now; the device itself with the last
    // hold on its handle and the last file connection on it.
    device->device->markDetached();
    notify(device, ADNCI_MSG_DISCONNECTED);
    DeviceHandleTable::release(device);
}

void UsbSubscription::retryLockedDevices()
{
    std::vector<am_device *> locked;
    {
        std::lock_guard lock(mutex_);
        for (const auto &[udid, device] : attached_) {
            if (device->device->waitingForUnlock() && DeviceHandleTable::retain(device) == kSuccess)
                locked.push_back(device);
        }
    }
    // Unlocked now: reported again as a trust is. The trial session ends at
    // once: the device drops an idle one, and the caller may take a while to
    // start its own.
    for (am_device *device : locked) {
        UsbDevice &current = *device->device;
        if (current.connect() == kSuccess && current.startSession() == kSuccess) {
            current.endSession();
            notify(device, ADNCI_MSG_CONNECTED, true);
        }
        DeviceHandleTable::release(device);
    }
}

void UsbSubscription::notify(am_device *device, uint32_t message, bool onlyIfAttached)
{
    std::lock_guard order(notifying_);
    if (onlyIfAttached && !stillAttached(device))
        return;
    if (!gate_.enter())
        return;
    am_device_notification_callback_info info{device, message, static_cast<am_device_notification *>(this)};
    callback_(&info, cookie_);
    gate_.leave();
}

bool UsbSubscription::stillAttached(am_device *device)
{
    std::lock_guard lock(mutex_);
    const auto found = attached_.find(device->device->udid());
    return found != attached_.end() && found->second == device;
}

void UsbSubscription::releaseAll()
{
    std::map<std::string, am_device *> attached;
    {
        std::lock_guard lock(mutex_);
        attached.swap(attached_);
    }
    for (const auto &[udid, device] : attached) {
        device->device->markDetached();
        DeviceHandleTable::release(device);
    }
}

} // namespace devicelib
