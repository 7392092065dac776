#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "SimDeviceWatcher.h"
#include "SimHandles.h"
#include "corviskdevice.h"

namespace devicelib {

// Attach and detach notifications for the simulated devices of
// <program folder>/devices/. Devices in recovery or DFU mode go to the
// restore callbacks instead, never to the normal one.
//
// One subscription at a time, as in the USB build. Callbacks run on the
// watcher's thread. The subscription holds each device handle
// (DeviceHandleTable) from its attach until its detach callback has returned,
// or until it is stopped, after which its devices count as detached.
class SimSubscription : private SimDeviceWatcher::Listener {
public:
    static int start(am_device_notification_callback callback, void *cookie,
                     am_device_notification **subscription);
    // Returns after the last callback returned. Refused (kBusy) from inside a
    // callback, where waiting would never end.
    static int stop(am_device_notification *subscription);

    SimSubscription(am_device_notification_callback callback, void *cookie);
    ~SimSubscription();
    SimSubscription(const SimSubscription &) = delete;
    SimSubscription &operator=(const SimSubscription &) = delete;

private:
    struct Attached {
        am_device *device = nullptr;              // normal mode
        am_recovery_device *restoreDevice = nullptr; // recovery or DFU mode
        SimDeviceSettings::Mode mode = SimDeviceSettings::Mode::Normal;
    };

    bool watch(const std::filesystem::path &devicesFolder);
    void deviceAppeared(const std::string &serial, const std::filesystem::path &folder,
                        const platform::FileDescriptor &deviceIni) override;
    void deviceDisappeared(const std::string &serial) override;
    void notify(am_device *device, uint32_t message);

    const am_device_notification_callback callback_;
    void *const cookie_;
    // Touched by the watcher's thread only, and by the destructor after it stopped.
    std::vector<std::unique_ptr<am_recovery_device>> restoreDevices_;
    std::map<std::string, Attached> attached_;
    // Last member: stopped first when the subscription goes.
    std::unique_ptr<SimDeviceWatcher> watcher_;
};

} // namespace devicelib

struct am_device_notification final : devicelib::SimSubscription {
    using SimSubscription::SimSubscription;
};
