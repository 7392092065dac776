#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>

#include "DeviceRoot.h"
#include "SimDeviceSettings.h"

namespace devicelib {

// One simulated iPad: a device folder's settings and its root/ file system,
// with the connection steps a real device goes through. Shared
// (std::shared_ptr) by its notification handle and the file connections
// opened on it. Thread-safe.
class SimDevice {
public:
    SimDevice(std::string serial, const std::filesystem::path &folder, SimDeviceSettings settings);

    const std::string &serial() const { return serial_; }
    const SimDeviceSettings &settings() const { return settings_; }
    const DeviceRoot &root() const { return root_; }

    // After a detach every operation fails.
    void markDetached() { attached_ = false; }
    bool attached() const { return attached_; }

    int connect();
    std::uint32_t connectionId() const { return connectionId_; }
    bool isPaired() const;
    int validatePairing() const;
    int startSession();
    // Only "com.apple.afc" is offered, only within a session, and only when
    // the settings allow it.
    int startService(const char *name) const;
    // Whether a file connection drops now that one of its files reached
    // DropConnectionAfterBytes: true for the first DropConnectionTimes asks.
    bool takeConnectionDrop() { return dropsLeft_.fetch_sub(1) > 0; }

private:
    const std::string serial_;
    const SimDeviceSettings settings_;
    const DeviceRoot root_;
    const std::uint32_t connectionId_;
    std::atomic<bool> attached_{true};
    std::atomic<int> dropsLeft_;
    mutable std::mutex mutex_;
    bool connected_ = false;
    bool sessionStarted_ = false;
};

} // namespace devicelib
