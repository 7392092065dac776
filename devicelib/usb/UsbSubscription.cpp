#include "UsbSubscription.h"

#include <vector>

#include "../DeviceResult.h"
#include "../SubscriptionSlot.h"
#include "UsbLog.h"

namespace devicelib {

namespace {

// How often a device that is locked since it was switched on is asked again:
// unlocking it produces no usbmuxd event.
constexpr std::chrono::seconds kLockedRetryInterval(3);

std::shared_ptr<UsbDevice> unplugged()
{
    static const std::shared_ptr<UsbDevice> gone = [] {
        auto device = std::make_shared<UsbDevice>(std::string());
        device->markDetached();
        return device;
    }();
    return gone;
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
        ending->markAllDetached();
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
    auto fresh = std::make_shared<UsbDevice>(udid);
    am_device *device = nullptr;
    std::shared_ptr<UsbDevice> previous;
    {
        std::lock_guard lock(mutex_);
        auto &slot = devices_[udid];
        if (!slot)
            slot = std::make_unique<am_device>(fresh);
        else
            previous = slot->device.replace(fresh);
        device = slot.get();
    }
    // A trusted device that was already attached: its previous connections
    // stay usable, only the handle moves on.
    previous.reset();
    notify(device, ADNCI_MSG_CONNECTED);
}

void UsbSubscription::detach(const std::string &udid)
{
    am_device *device = nullptr;
    std::shared_ptr<UsbDevice> gone;
    {
        std::lock_guard lock(mutex_);
        auto found = devices_.find(udid);
        if (found == devices_.end())
            return;
        device = found->second.get();
        gone = device->device.replace(unplugged());
    }
    // Its lockdownd connection goes now; the device itself when the last
    // file connection on it is closed.
    gone->markDetached();
    gone.reset();
    notify(device, ADNCI_MSG_DISCONNECTED);
}

void UsbSubscription::retryLockedDevices()
{
    std::vector<std::pair<am_device *, std::shared_ptr<UsbDevice>>> locked;
    {
        std::lock_guard lock(mutex_);
        for (const auto &[udid, device] : devices_) {
            auto current = device->device.current();
            if (current->waitingForUnlock())
                locked.emplace_back(device.get(), std::move(current));
        }
    }
    // Unlocked now: reported again as a trust is. The trial session ends at
    // once: the device drops an idle one, and the caller may take a while to
    // start its own.
    for (const auto &[device, current] : locked) {
        if (current->connect() != kSuccess || current->startSession() != kSuccess)
            continue;
        current->endSession();
        notify(device, ADNCI_MSG_CONNECTED, current.get());
    }
}

void UsbSubscription::notify(am_device *device, uint32_t message, const UsbDevice *only)
{
    std::lock_guard order(notifying_);
    if (only != nullptr && (device->device.current().get() != only || !only->attached()))
        return;
    if (!gate_.enter())
        return;
    am_device_notification_callback_info info{device, message, static_cast<am_device_notification *>(this)};
    callback_(&info, cookie_);
    gate_.leave();
}

void UsbSubscription::markAllDetached()
{
    std::lock_guard lock(mutex_);
    for (const auto &[udid, device] : devices_)
        device->device.replace(unplugged())->markDetached();
}

} // namespace devicelib
