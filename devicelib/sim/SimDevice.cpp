/*
 * Walks a simulated device through its connection steps: connect() must succeed before
 * validatePairing() and startSession() can, and startService() needs a started session. The mutex
 * guards the two progress flags, which stay set once reached. Each step tests attached_ first, so
 * a detach outranks any other error.
 */
#include "SimDevice.h"

#include <cstring>

#include "../DeviceResult.h"

namespace devicelib {

namespace {

std::uint32_t nextConnectionId()
{
    static std::atomic<std::uint32_t> last{0};
    // The first id is 1, and the atomic gives devices built on different threads different ids
    // until the counter wraps.
    return ++last;
}

} // namespace

SimDevice::SimDevice(std::string serial, const std::filesystem::path &folder, SimDeviceSettings settings)
    : serial_(std::move(serial)), settings_(std::move(settings)), root_(folder / "root"),
      connectionId_(nextConnectionId()), dropsLeft_(settings_.dropConnectionTimes)
{
}

int SimDevice::connect()
{
    std::lock_guard lock(mutex_);
    if (!attached_)
        return kDeviceGone;
    connected_ = true;
    return kSuccess;
}

// Needs no lock: attached_ is atomic and the settings are const.
bool SimDevice::isPaired() const
{
    return attached_ && settings_.paired;
}

int SimDevice::validatePairing() const
{
    std::lock_guard lock(mutex_);
    if (!attached_)
        return kDeviceGone;
    if (!connected_)
        return kNotConnected;
    if (!settings_.paired)
        return kNotPaired;
    return settings_.validates ? kSuccess : kPairingInvalid;
}

int SimDevice::startSession()
{
    std::lock_guard lock(mutex_);
    if (!attached_)
        return kDeviceGone;
    if (!connected_)
        return kNotConnected;
    // A device checks the pairing again when a session starts.
    if (!settings_.paired || !settings_.validates)
        return kPairingInvalid;
    if (!settings_.session)
        return kNoSession;
    sessionStarted_ = true;
    return kSuccess;
}

// Needs a non-null name, since strcmp reads it.
int SimDevice::startService(const char *name) const
{
    std::lock_guard lock(mutex_);
    if (!attached_)
        return kDeviceGone;
    if (!sessionStarted_)
        return kNoSession;
    return std::strcmp(name, "com.apple.afc") == 0 && settings_.fileService ? kSuccess : kServiceRefused;
}

} // namespace devicelib
