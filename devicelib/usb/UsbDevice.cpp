#include "UsbDevice.h"

#include <cstdlib>
#include <cstring>

#include "../DeviceResult.h"
#include "PairRecord.h"

namespace devicelib {

namespace {
constexpr const char *kLockdownLabel = "corvisk";
}

UsbDevice::UsbDevice(std::string udid) : udid_(std::move(udid)) {}

UsbDevice::~UsbDevice()
{
    if (lockdown_ != nullptr)
        lockdownd_client_free(lockdown_);
    if (device_ != nullptr)
        idevice_free(device_);
}

int UsbDevice::connect()
{
    std::lock_guard lock(mutex_);
    if (!attached_)
        return kDeviceGone;
    if (lockdown_ != nullptr)
        return kSuccess;

    idevice_t device = nullptr;
    if (idevice_new_with_options(&device, udid_.c_str(), IDEVICE_LOOKUP_USBMUX) != IDEVICE_E_SUCCESS)
        return kDeviceGone;
    lockdownd_client_t lockdown = nullptr;
    if (lockdownd_client_new(device, &lockdown, kLockdownLabel) != LOCKDOWN_E_SUCCESS) {
        idevice_free(device);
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
        idevice_free(device);
        return kNotConnected;
    }
    device_ = device;
    lockdown_ = lockdown;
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
    auto record = PairRecord::read(udid_);
    return record && !record->hostId().empty();
}

int UsbDevice::validatePairing()
{
    std::lock_guard lock(mutex_);
    std::string hostId;
    if (const int result = readyForPairing(hostId); result != kSuccess)
        return result;
    // Since iOS 7 a device checks the pairing when the session starts and may
    // refuse ValidatePair; older ones need it to trust the host at all.
    const int major = productMajorVersion();
    if (major > 0 && major < 7 && lockdownd_validate_pair(lockdown_, nullptr) != LOCKDOWN_E_SUCCESS)
        return kPairingInvalid;
    return kSuccess;
}

int UsbDevice::startSession()
{
    std::lock_guard lock(mutex_);
    if (sessionStarted_ && attached_)
        return kSuccess;
    std::string hostId;
    if (const int result = readyForPairing(hostId); result != kSuccess)
        return result;
    if (lockdownd_start_session(lockdown_, hostId.c_str(), nullptr, nullptr) != LOCKDOWN_E_SUCCESS)
        return kNoSession;
    sessionStarted_ = true;
    return kSuccess;
}

int UsbDevice::startService(const char *name, lockdownd_service_descriptor_t *service)
{
    std::lock_guard lock(mutex_);
    if (!attached_)
        return kDeviceGone;
    if (!sessionStarted_)
        return kNoSession;
    *service = nullptr;
    if (lockdownd_start_service(lockdown_, name, service) != LOCKDOWN_E_SUCCESS || *service == nullptr)
        return kServiceRefused;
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

// Called with mutex_ held. 0 when the version cannot be read.
int UsbDevice::productMajorVersion()
{
    plist_t value = nullptr;
    if (lockdownd_get_value(lockdown_, nullptr, "ProductVersion", &value) != LOCKDOWN_E_SUCCESS || value == nullptr)
        return 0;
    int major = 0;
    if (plist_get_node_type(value) == PLIST_STRING) {
        uint64_t length = 0;
        if (const char *text = plist_get_string_ptr(value, &length))
            major = std::atoi(std::string(text, length).c_str());
    }
    plist_free(value);
    return major;
}

} // namespace devicelib
