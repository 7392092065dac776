#include "UsbSubscription.h"

#include "../DeviceResult.h"
#include "../SubscriptionSlot.h"

namespace devicelib {

int UsbSubscription::start(am_device_notification_callback callback, void *cookie,
                           am_device_notification **subscription)
{
    if (callback == nullptr || subscription == nullptr)
        return kInvalidArgument;
    if (CallbackGate::callingThreadInside())
        return kBusy;
    return SubscriptionSlot::fill(subscription, [&](int &result) -> am_device_notification * {
        auto created = std::make_unique<am_device_notification>(callback, cookie);
        if (idevice_event_subscribe(&UsbSubscription::onEvent, created.get()) != IDEVICE_E_SUCCESS) {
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
        ending->gate_.closeAndWait();
        // libusbmuxd cancels and joins its monitor thread here; the closed
        // gate keeps it out of our code meanwhile.
        idevice_event_unsubscribe();
        ending->markAllDetached();
        delete ending;
    });
}

UsbSubscription::UsbSubscription(am_device_notification_callback callback, void *cookie)
    : callback_(callback), cookie_(cookie)
{
}

void UsbSubscription::onEvent(const idevice_event_t *event, void *self)
{
    auto *subscription = static_cast<UsbSubscription *>(self);
    if (event == nullptr || !subscription->gate_.enter())
        return;
    subscription->handle(*event);
    subscription->gate_.leave();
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
    devices_.push_back(std::make_unique<am_device>(std::make_shared<UsbDevice>(udid)));
    am_device *device = devices_.back().get();
    current_[udid] = device;
    notify(device, ADNCI_MSG_CONNECTED);
}

void UsbSubscription::detach(const std::string &udid)
{
    auto found = current_.find(udid);
    if (found == current_.end())
        return;
    am_device *device = found->second;
    current_.erase(found);
    for (const auto &each : devices_) {
        if (each->device->udid() == udid)
            each->device->markDetached();
    }
    notify(device, ADNCI_MSG_DISCONNECTED);
}

void UsbSubscription::notify(am_device *device, uint32_t message)
{
    am_device_notification_callback_info info{device, message, static_cast<am_device_notification *>(this)};
    callback_(&info, cookie_);
}

void UsbSubscription::markAllDetached()
{
    for (const auto &each : devices_)
        each->device->markDetached();
}

} // namespace devicelib
