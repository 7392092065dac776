#pragma once

#include "corviskdevice.h"

namespace devicelib {

// The four callbacks for devices in DFU and recovery mode, registered once for
// the process (AMRestoreRegisterForDeviceNotifications). Thread-safe: the
// notifying thread reads a copy while another thread may register anew.
class RestoreCallbacks {
public:
    struct Set {
        am_restore_device_notification_callback dfuConnect = nullptr;
        am_restore_device_notification_callback recoveryConnect = nullptr;
        am_restore_device_notification_callback dfuDisconnect = nullptr;
        am_restore_device_notification_callback recoveryDisconnect = nullptr;
    };

    static void install(const Set &callbacks);
    static Set current();
};

} // namespace devicelib
