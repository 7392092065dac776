#pragma once

// What the opaque handles of the interface are in the USB build.

#include <memory>
#include <string>
#include <utility>

#include "DeviceSlot.h"
#include "UsbFileConnection.h"

// One per device (udid) a subscription has seen, owned by it until it ends:
// a replug or a trust reuses the handle, so handles do not pile up and never
// dangle while the connector still holds one.
struct am_device {
    explicit am_device(std::shared_ptr<devicelib::UsbDevice> device) : device(std::move(device)) {}
    devicelib::DeviceSlot device;
};

// Owned by the caller of AFCConnectionOpen.
struct afc_connection {
    explicit afc_connection(std::unique_ptr<devicelib::UsbFileConnection> files) : files(std::move(files)) {}
    const std::unique_ptr<devicelib::UsbFileConnection> files;
};
