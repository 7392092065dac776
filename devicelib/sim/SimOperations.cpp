/*
 * Hands a started service from one call to the next: startService() files the simulated device
 * under a new handle, and openConnection() trades that handle for a file connection on the device.
 */
#include "../DeviceResult.h"
#include "../ServiceHandleTable.h"
#include "BuildOperations.h"

namespace devicelib::build {

namespace {

ServiceHandleTable<std::shared_ptr<SimDevice>> &startedServices()
{
    static ServiceHandleTable<std::shared_ptr<SimDevice>> table;
    return table;
}

} // namespace

int startService(am_device &device, const char *name, std::uint32_t *handle)
{
    if (const int result = device.device->startService(name); result != kSuccess)
        return result;
    *handle = startedServices().add(device.device);
    return kSuccess;
}

int openConnection(std::uint32_t handle, std::chrono::milliseconds readTimeout, afc_connection **connection)
{
    auto device = startedServices().take(handle);
    if (!device)
        return kInvalidArgument;
    // The device may have detached between startService() and this call.
    if (!(*device)->attached())
        return kDeviceGone;
    *connection = new afc_connection(std::make_unique<SimFileConnection>(std::move(*device), readTimeout));
    return kSuccess;
}

} // namespace devicelib::build
