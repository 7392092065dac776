#pragma once

// What the opaque handles of the interface are in the simulated build.

#include <memory>
#include <string>
#include <utility>

#include "SimDevice.h"
#include "SimFileConnection.h"

// Held by the subscription that reported it and by whoever retained it
// (DeviceHandleTable); freed with the last hold.
struct am_device {
    explicit am_device(std::shared_ptr<devicelib::SimDevice> device) : device(std::move(device)) {}
    const std::shared_ptr<devicelib::SimDevice> device;
};

// A device in recovery or DFU mode; owned by the subscription that reported it.
struct am_recovery_device {
    explicit am_recovery_device(std::string serial) : serial(std::move(serial)) {}
    const std::string serial;
};

// Owned by the caller of AFCConnectionOpen.
struct afc_connection {
    explicit afc_connection(std::unique_ptr<devicelib::SimFileConnection> files) : files(std::move(files)) {}
    const std::unique_ptr<devicelib::SimFileConnection> files;
};
