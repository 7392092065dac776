#pragma once

#include <filesystem>

#include "MobileDeviceLibrary.h"

// One build of libcorviskdevice.so, loaded and resolved as the connector does.
// Throws when the file does not load or a function is missing. Unloads when it
// goes, so each test must end its subscription first.
class DeviceLibrary : public MobileDeviceLibrary {
public:
    explicit DeviceLibrary(const std::filesystem::path &file);
    ~DeviceLibrary() { unload(); }
    DeviceLibrary(const DeviceLibrary &) = delete;
    DeviceLibrary &operator=(const DeviceLibrary &) = delete;
};
