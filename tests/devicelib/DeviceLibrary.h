#pragma once

#include <filesystem>
#include <string>

#include "corviskdevice.h"

// One build of libcorviskdevice.so, loaded with dlopen and every function of
// the interface resolved by name, as the connector does. Throws when the file
// does not load or a function is missing. Unloads when it goes.
class DeviceLibrary {
public:
    explicit DeviceLibrary(const std::filesystem::path &file);
    ~DeviceLibrary();
    DeviceLibrary(const DeviceLibrary &) = delete;
    DeviceLibrary &operator=(const DeviceLibrary &) = delete;

    decltype(&::AMDeviceNotificationSubscribe) subscribe = nullptr;
    decltype(&::AMDeviceNotificationUnsubscribe) unsubscribe = nullptr;
    decltype(&::AMRestoreRegisterForDeviceNotifications) registerRestore = nullptr;
    decltype(&::AMDeviceConnect) connect = nullptr;
    decltype(&::AMDeviceGetConnectionID) connectionId = nullptr;
    decltype(&::AMRestoreModeDeviceCreate) createRestoreDevice = nullptr;
    decltype(&::AMDeviceIsPaired) isPaired = nullptr;
    decltype(&::AMDeviceValidatePairing) validatePairing = nullptr;
    decltype(&::AMDeviceStartSession) startSession = nullptr;
    decltype(&::__CFStringMakeConstantString) constantString = nullptr;
    decltype(&::AMDeviceStartService) startService = nullptr;
    decltype(&::AFCConnectionOpen) openConnection = nullptr;
    decltype(&::AFCConnectionClose) closeConnection = nullptr;
    decltype(&::AFCDeviceInfoOpen) deviceInfoOpen = nullptr;
    decltype(&::AFCFileInfoOpen) fileInfoOpen = nullptr;
    decltype(&::AFCKeyValueRead) keyValueRead = nullptr;
    decltype(&::AFCKeyValueClose) keyValueClose = nullptr;
    decltype(&::AFCFileRefOpen) fileOpen = nullptr;
    decltype(&::AFCFileRefRead) fileRead = nullptr;
    decltype(&::AFCFileRefClose) fileClose = nullptr;
    decltype(&::CorviskDeviceSupportPresent) supportPresent = nullptr;

private:
    void resolveAll();
    template <typename Function>
    void resolve(Function &function, const char *name);

    void *handle_ = nullptr;
};
