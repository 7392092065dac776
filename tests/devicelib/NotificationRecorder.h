#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "corviskdevice.h"

// Collects the notifications a device library sends, from whatever thread it
// sends them, for a test to take one by one in order. The restore callbacks
// carry no cookie: they go to the recorder made current by listenForRestore.
class NotificationRecorder {
public:
    enum class Kind { Attach, Detach, DfuAttach, RecoveryAttach, DfuDetach, RecoveryDetach };
    struct Notification {
        Kind kind;
        am_device *device;             // Attach, Detach
        am_recovery_device *restoreDevice; // the others
    };

    NotificationRecorder() = default;
    ~NotificationRecorder();

    // The callback for AMDeviceNotificationSubscribe, with this recorder as cookie.
    static void onNotification(am_device_notification_callback_info *info, void *cookie);
    // Registers the four restore callbacks with the library, for this recorder.
    void listenForRestore(decltype(&::AMRestoreRegisterForDeviceNotifications) registerRestore);

    // The next notification, waiting up to timeout for it.
    std::optional<Notification> next(std::chrono::seconds timeout = std::chrono::seconds(10));
    // Attach/Detach, failing the test on anything else.
    am_device *nextAttach();
    am_device *nextDetach();
    std::size_t pending();

    // Called inside each notification, on the library's thread, before it is recorded.
    std::function<void()> duringNotification;

    // When set, each device handle recorded is held (AMDeviceRetain) so that a
    // test may use it after its callback, until releaseDevices().
    decltype(&::AMDeviceRetain) retainDevice = nullptr;
    // Drops those holds.
    void releaseDevices(decltype(&::AMDeviceRelease) release);

private:
    void record(const Notification &notification);
    static void onDfuAttach(am_recovery_device *device);
    static void onRecoveryAttach(am_recovery_device *device);
    static void onDfuDetach(am_recovery_device *device);
    static void onRecoveryDetach(am_recovery_device *device);

    std::mutex mutex_;
    std::condition_variable arrived_;
    std::deque<Notification> notifications_;
    std::vector<am_device *> held_;
};
