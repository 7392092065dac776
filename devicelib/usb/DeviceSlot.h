#pragma once

#include <memory>
#include <mutex>
#include <utility>

#include "UsbDevice.h"

namespace devicelib {

// What one device handle refers to: the device as it is plugged in now. A
// replug or a trust puts a new UsbDevice in; an unplug puts in one that is
// gone, so the handle stays safe to call while its resources are released.
// Thread-safe; slot->operation() works on the device current at the call.
class DeviceSlot {
public:
    explicit DeviceSlot(std::shared_ptr<UsbDevice> device) : device_(std::move(device)) {}

    std::shared_ptr<UsbDevice> current() const
    {
        std::lock_guard lock(mutex_);
        return device_;
    }
    std::shared_ptr<UsbDevice> operator->() const { return current(); }

    // The device it held, for the caller to let go.
    std::shared_ptr<UsbDevice> replace(std::shared_ptr<UsbDevice> device)
    {
        std::lock_guard lock(mutex_);
        std::swap(device_, device);
        return device;
    }

private:
    mutable std::mutex mutex_;
    std::shared_ptr<UsbDevice> device_;
};

} // namespace devicelib
