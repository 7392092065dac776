#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include <libimobiledevice/libimobiledevice.h>
#include <libimobiledevice/lockdown.h>

namespace devicelib {

// One iPad as reported by one attach event, driven through lockdownd with the
// pairing record that already exists. It never pairs.
//
// Shared (std::shared_ptr) by its notification handle and by the file
// connections opened on its services, so the libimobiledevice device outlives
// every connection that uses it. Thread-safe; connect() happens once, later
// calls return its outcome.
class UsbDevice {
public:
    explicit UsbDevice(std::string udid);
    ~UsbDevice();
    UsbDevice(const UsbDevice &) = delete;
    UsbDevice &operator=(const UsbDevice &) = delete;

    const std::string &udid() const { return udid_; }

    // After a detach every operation fails.
    void markDetached() { attached_ = false; }
    bool attached() const { return attached_; }

    int connect();
    std::uint32_t connectionId();
    bool isPaired() const;
    int validatePairing();
    int startSession();
    // On success *service belongs to the caller (lockdownd_service_descriptor_free).
    int startService(const char *name, lockdownd_service_descriptor_t *service);

    // The libimobiledevice device after a successful connect, else null; valid
    // as long as this object.
    idevice_t nativeDevice();

private:
    int readyForPairing(std::string &hostId) const;
    int productMajorVersion();

    const std::string udid_;
    std::atomic<bool> attached_{true};
    std::mutex mutex_;
    idevice_t device_ = nullptr;
    lockdownd_client_t lockdown_ = nullptr;
    bool sessionStarted_ = false;
};

} // namespace devicelib
