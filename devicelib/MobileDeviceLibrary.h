#pragma once

#include <string>

#include "corviskdevice.h"

// The operations of one build of the device library, resolved by name from
// its file (libcorviskdevice.so in a program folder). Each member is named
// after its operation and declared with its exact type.
//
// Threading: load() on one thread before any device work; afterwards the
// members are read-only and may be called from any thread, as the library
// allows. The library stays loaded until unload(), never implicitly: its
// threads may outlive this object at process exit.
class MobileDeviceLibrary {
public:
    // Loads file and resolves every operation. False, with error saying what
    // failed, when the file does not load or an operation is missing; the
    // members are then unusable.
    bool load(const std::string &file, std::string &error);
    // Unloads the file; only once its subscription has ended. The members
    // are then unusable.
    void unload();

    decltype(&::AMDeviceNotificationSubscribe) AMDeviceNotificationSubscribe = nullptr;
    decltype(&::AMDeviceNotificationUnsubscribe) AMDeviceNotificationUnsubscribe = nullptr;
    decltype(&::AMRestoreRegisterForDeviceNotifications) AMRestoreRegisterForDeviceNotifications = nullptr;
    decltype(&::AMDeviceRetain) AMDeviceRetain = nullptr;
    decltype(&::AMDeviceRelease) AMDeviceRelease = nullptr;
    decltype(&::AMDeviceConnect) AMDeviceConnect = nullptr;
    decltype(&::AMDeviceGetConnectionID) AMDeviceGetConnectionID = nullptr;
    decltype(&::AMRestoreModeDeviceCreate) AMRestoreModeDeviceCreate = nullptr;
    decltype(&::AMDeviceIsPaired) AMDeviceIsPaired = nullptr;
    decltype(&::AMDeviceValidatePairing) AMDeviceValidatePairing = nullptr;
    decltype(&::AMDeviceStartSession) AMDeviceStartSession = nullptr;
    decltype(&::__CFStringMakeConstantString) CFStringMakeConstantString = nullptr;
    decltype(&::AMDeviceStartService) AMDeviceStartService = nullptr;
    decltype(&::AFCConnectionOpen) AFCConnectionOpen = nullptr;
    decltype(&::AFCConnectionClose) AFCConnectionClose = nullptr;
    decltype(&::AFCDeviceInfoOpen) AFCDeviceInfoOpen = nullptr;
    decltype(&::AFCFileInfoOpen) AFCFileInfoOpen = nullptr;
    decltype(&::AFCKeyValueRead) AFCKeyValueRead = nullptr;
    decltype(&::AFCKeyValueClose) AFCKeyValueClose = nullptr;
    decltype(&::AFCFileRefOpen) AFCFileRefOpen = nullptr;
    decltype(&::AFCFileRefRead) AFCFileRefRead = nullptr;
    decltype(&::AFCFileRefSeek) AFCFileRefSeek = nullptr;
    decltype(&::AFCFileRefClose) AFCFileRefClose = nullptr;
    decltype(&::CorviskDeviceSupportPresent) CorviskDeviceSupportPresent = nullptr;

private:
    bool resolveAll(std::string &error);

    void *handle_ = nullptr;
};
