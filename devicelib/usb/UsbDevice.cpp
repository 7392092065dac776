#include "UsbDevice.h"

#include <cstdlib>
#include <cstring>

#include "../DeviceResult.h"
#include "PairRecord.h"
#include "SigpipeGuard.h"
#include "UsbLog.h"

namespace devicelib {

namespace {
constexpr const char *kLockdownLabel = "corvisk";
}

UsbDevice::UsbDevice(std::string udid) : udid_(std::move(udid)) {}

UsbDevice::~UsbDevice()
{
    const SigpipeGuard guard;
    endLockdown();
    if (device_ != nullptr)
        idevice_free(device_);
}

void UsbDevice::markDetached()
{
    attached_ = false;
    waitingForUnlock_ = false;
    const SigpipeGuard guard;
    std::lock_guard lock(mutex_);
    endLockdown();
}

int UsbDevice::connect()
{
    const SigpipeGuard guard;
    std::lock_guard lock(mutex_);
    if (!attached_)
        return kDeviceGone;
    if (lockdown_ != nullptr)
        return kSuccess;

    if (device_ == nullptr &&
        idevice_new_with_options(&device_, udid_.c_str(), IDEVICE_LOOKUP_USBMUX) != IDEVICE_E_SUCCESS) {
        device_ = nullptr;
        return kDeviceGone;
    }
    lockdownd_client_t lockdown = nullptr;
    if (const lockdownd_error_t error = lockdownd_client_new(device_, &lockdown, kLockdownLabel);
        error != LOCKDOWN_E_SUCCESS) {
        logLockdownFailure("no connection to lockdownd", error);
        return kNotConnected;
    }
    // A device that is being restored answers with another type and offers
    // none of the services we need.
    char *type = nullptr;
    const bool normalMode = lockdownd_query_type(lockdown, &type) == LOCKDOWN_E_SUCCESS && type != nullptr &&
                            std::strcmp(type, "com.apple.mobile.lockdown") == 0;
    std::free(type);
    if (!normalMode) {
        lockdownd_client_free(lockdown);
        return kNotConnected;
    }
    lockdown_ = lockdown;
    readProductMajorVersion();
    return kSuccess;
}

std::uint32_t UsbDevice::connectionId()
{
    std::lock_guard lock(mutex_);
    uint32_t handle = 0;
    if (device_ == nullptr || idevice_get_handle(device_, &handle) != IDEVICE_E_SUCCESS)
        return 0;
    return handle;
}

bool UsbDevice::isPaired() const
{
    if (!attached_)
        return false;
    const SigpipeGuard guard; // the record comes over usbmuxd's socket
    auto record = PairRecord::read(udid_);
    return record && !record->hostId().empty();
}

int UsbDevice::validatePairing()
{
    const SigpipeGuard guard;
    std::lock_guard lock(mutex_);
    std::string hostId;
    if (const int result = readyForPairing(hostId); result != kSuccess)
        return result;
    // Since iOS 7 a device checks the pairing when the session starts and may
    // refuse ValidatePair; older ones need it to trust the host at all.
    if (productMajorVersion_ > 0 && productMajorVersion_ < 7 &&
        lockdownd_validate_pair(lockdown_, nullptr) != LOCKDOWN_E_SUCCESS)
        return kPairingInvalid;
    return kSuccess;
}

int UsbDevice::startSession()
{
    const SigpipeGuard guard;
    std::lock_guard lock(mutex_);
    if (sessionStarted_ && attached_)
        return kSuccess;
    std::string hostId;
    if (const int result = readyForPairing(hostId); result != kSuccess)
        return result;
    lockdownd_client_t session = nullptr;
    const lockdownd_error_t error = openSession(hostId, session);
    waitingForUnlock_ = error == LOCKDOWN_E_PASSWORD_PROTECTED && attached_;
    if (error != LOCKDOWN_E_SUCCESS) {
        logLockdownFailure("no session", error);
        return kNoSession;
    }
    lastLoggedError_ = LOCKDOWN_E_SUCCESS;
    if (session != lockdown_) {
        lockdownd_client_free(lockdown_);
        lockdown_ = session;
    }
    sessionStarted_ = true;
    return kSuccess;
}

void UsbDevice::endSession()
{
    const SigpipeGuard guard;
    std::lock_guard lock(mutex_);
    endLockdown();
}

int UsbDevice::startService(const char *name, lockdownd_service_descriptor_t *service)
{
    const SigpipeGuard guard;
    std::lock_guard lock(mutex_);
    if (!attached_)
        return kDeviceGone;
    if (!sessionStarted_)
        return kNoSession;
    *service = nullptr;
    const lockdownd_error_t error = lockdownd_start_service(lockdown_, name, service);
    if (error != LOCKDOWN_E_SUCCESS || *service == nullptr) {
        logLockdownFailure((std::string("service ") + name + " not started").c_str(), error);
        return kServiceRefused;
    }
    // The service does not need the session: ending it now, while the device
    // is here, leaves nothing to close over a connection usbmuxd may have
    // closed by the time this object goes.
    endLockdown();
    return kSuccess;
}

idevice_t UsbDevice::nativeDevice()
{
    std::lock_guard lock(mutex_);
    return device_;
}

// Called with mutex_ held: attached, connected, and a pairing record with a
// host id exists, which hostId receives.
int UsbDevice::readyForPairing(std::string &hostId) const
{
    if (!attached_)
        return kDeviceGone;
    if (lockdown_ == nullptr)
        return kNotConnected;
    const auto record = PairRecord::read(udid_);
    if (!record || record->hostId().empty())
        return kNotPaired;
    hostId = record->hostId();
    return kSuccess;
}

// Called with mutex_ held, once the pairing record is known to exist. On
// success session is a client with a running session, lockdown_ or a new one.
lockdownd_error_t UsbDevice::openSession(const std::string &hostId, lockdownd_client_t &session)
{
    // The handshake tells libimobiledevice the device's iOS version, which
    // decides the TLS versions it offers; without it the session is capped at
    // TLS 1.0, which current iPads refuse. It pairs only when no record
    // exists, and from iOS 7 on it never re-pairs. Older devices, which it
    // would re-pair on an invalid host id, start theirs on the plain client.
    if (productMajorVersion_ >= 7)
        return lockdownd_client_new_with_handshake(device_, &session, kLockdownLabel);
    const lockdownd_error_t error = lockdownd_start_session(lockdown_, hostId.c_str(), nullptr, nullptr);
    if (error == LOCKDOWN_E_SUCCESS)
        session = lockdown_;
    return error;
}

// Called with mutex_ held, on a fresh plain client: lockdownd answers this
// before any session.
void UsbDevice::readProductMajorVersion()
{
    productMajorVersion_ = 0;
    plist_t value = nullptr;
    if (lockdownd_get_value(lockdown_, nullptr, "ProductVersion", &value) != LOCKDOWN_E_SUCCESS || value == nullptr)
        return;
    if (plist_get_node_type(value) == PLIST_STRING) {
        uint64_t length = 0;
        if (const char *text = plist_get_string_ptr(value, &length))
            productMajorVersion_ = std::atoi(std::string(text, length).c_str());
    }
    plist_free(value);
}

// Called with mutex_ held (or from the destructor) under a SigpipeGuard.
void UsbDevice::endLockdown()
{
    if (lockdown_ != nullptr)
        lockdownd_client_free(lockdown_);
    lockdown_ = nullptr;
    sessionStarted_ = false;
}

// Called with mutex_ held. A failure that repeats (a locked device asked
// again every few seconds) is said once.
void UsbDevice::logLockdownFailure(const char *what, lockdownd_error_t error)
{
    if (error == lastLoggedError_)
        return;
    lastLoggedError_ = error;
    logDeviceFailure(udid_, what, lockdownd_strerror(error));
}

} // namespace devicelib
