#pragma once

// What the opaque handles of the interface are in the USB build.

#include <memory>
#include <utility>

#include "UsbDevice.h"
#include "UsbFileConnection.h"

// Held by the subscription from attach to detach and by whoever retained it
// (DeviceHandleTable); freed with the last hold. A trust or an unlock of an
// attached device reports the same handle again.
struct am_device {
    explicit am_device(std::shared_ptr<devicelib::UsbDevice> device) : device(std::move(device)) {}
    const std::shared_ptr<devicelib::UsbDevice> device;
};

// Owned by the caller of AFCConnectionOpen.
struct afc_connection {
    explicit afc_connection(std::unique_ptr<devicelib::UsbFileConnection> files) : files(std::move(files)) {}
    const std::unique_ptr<devicelib::UsbFileConnection> files;
};
