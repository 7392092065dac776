#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include <libimobiledevice/libimobiledevice.h>

#include "CallbackGate.h"
#include "PeriodicTask.h"
#include "UsbHandles.h"
#include "corviskdevice.h"

namespace devicelib {

// The device events of usbmuxd, turned into attach and detach notifications.
//
// libimobiledevice keeps one event callback per process, so there is one
// subscription at a time. Callbacks run on libusbmuxd's monitor thread, or on
// the thread that retries locked devices; never two at once. An attached
// device has one handle (DeviceHandleTable), which a trust or an unlock
// reports again; the subscription's hold on it goes after its detach.
class UsbSubscription {
public:
    // Starts the subscription; devices already attached are reported at once.
    // kBusy while another one runs.
    static int start(am_device_notification_callback callback, void *cookie,
                     am_device_notification **subscription);
    // Stops it and returns after the last callback returned. Refused (kBusy)
    // from inside a callback, where waiting would never end.
    static int stop(am_device_notification *subscription);

    UsbSubscription(am_device_notification_callback callback, void *cookie);
    UsbSubscription(const UsbSubscription &) = delete;
    UsbSubscription &operator=(const UsbSubscription &) = delete;

private:
    static void onEvent(const idevice_event_t *event, void *self);
    void handle(const idevice_event_t &event);
    void attach(const std::string &udid);
    void detach(const std::string &udid);
    void retryLockedDevices();
    // Sends message for device unless the gate is closed or, when
    // onlyIfAttached, the device has been unplugged since.
    void notify(am_device *device, uint32_t message, bool onlyIfAttached = false);
    bool stillAttached(am_device *device);
    // At the end: every device counts as detached and loses our hold.
    void releaseAll();

    const am_device_notification_callback callback_;
    void *const cookie_;
    CallbackGate gate_;
    std::mutex notifying_; // one notification at a time, in order
    std::mutex mutex_;     // guards attached_
    std::map<std::string, am_device *> attached_; // each with our hold
    PeriodicTask lockedRetry_; // declared last: stopped before the rest goes
};

} // namespace devicelib

struct am_device_notification final : devicelib::UsbSubscription {
    using UsbSubscription::UsbSubscription;
};
