#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include <libimobiledevice/libimobiledevice.h>
#include <libimobiledevice/lockdown.h>

namespace devicelib {

// One plug-in of one iPad, driven through lockdownd with the pairing record
// that already exists. It never pairs.
//
// Shared (std::shared_ptr) by the handle that reports it (DeviceSlot) and by
// the file connections opened on its services, so the libimobiledevice device
// outlives every connection that uses it. Thread-safe. Each session serves
// one service: it ends as soon as the service has started, which needs it no
// longer, so no session is left to close over a connection that is gone.
class UsbDevice {
public:
    explicit UsbDevice(std::string udid);
    ~UsbDevice();
    UsbDevice(const UsbDevice &) = delete;
    UsbDevice &operator=(const UsbDevice &) = delete;

    const std::string &udid() const { return udid_; }

    // After a detach every operation fails; the lockdownd connection goes at
    // once.
    void markDetached();
    bool attached() const { return attached_; }
    // The last session start was refused because the device is locked and
    // has not been unlocked since it was switched on.
    bool waitingForUnlock() const { return waitingForUnlock_; }

    int connect();
    std::uint32_t connectionId();
    bool isPaired() const;
    int validatePairing();
    int startSession();
    // Ends a session that serves no service after all.
    void endSession();
    // On success *service belongs to the caller (lockdownd_service_descriptor_free).
    int startService(const char *name, lockdownd_service_descriptor_t *service);

    // The libimobiledevice device after a successful connect, else null; valid
    // as long as this object.
    idevice_t nativeDevice();

private:
    int readyForPairing(std::string &hostId) const;
    lockdownd_error_t openSession(const std::string &hostId, lockdownd_client_t &session);
    void readProductMajorVersion();
    void endLockdown();
    void logLockdownFailure(const char *what, lockdownd_error_t error);

    const std::string udid_;
    std::atomic<bool> attached_{true};
    std::atomic<bool> waitingForUnlock_{false};
    std::mutex mutex_;
    idevice_t device_ = nullptr;
    lockdownd_client_t lockdown_ = nullptr;
    bool sessionStarted_ = false;
    int productMajorVersion_ = 0; // 0: unknown
    lockdownd_error_t lastLoggedError_ = LOCKDOWN_E_SUCCESS;
};

} // namespace devicelib
