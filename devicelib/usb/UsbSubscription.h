#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <libimobiledevice/libimobiledevice.h>

#include "CallbackGate.h"
#include "UsbHandles.h"
#include "corviskdevice.h"

namespace devicelib {

// The device events of usbmuxd, turned into attach and detach notifications.
//
// libimobiledevice keeps one event callback per process, so there is one
// subscription at a time. Callbacks run on libusbmuxd's monitor thread; the
// device handles they carry belong to the subscription and stay valid until
// it is stopped.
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
    void notify(am_device *device, uint32_t message);
    void markAllDetached();

    const am_device_notification_callback callback_;
    void *const cookie_;
    CallbackGate gate_;
    // Touched by the monitor thread only, and by stop() after the gate closed.
    std::vector<std::unique_ptr<am_device>> devices_;
    std::map<std::string, am_device *> current_;
};

} // namespace devicelib

struct am_device_notification final : devicelib::UsbSubscription {
    using UsbSubscription::UsbSubscription;
};
