/*
 * Starts a service on a device and later turns it into a file connection, two steps tied together
 * by a number. startService parks the device, the service name and the descriptor in a table
 * shared by the whole process; openConnection takes them out by that number and builds the
 * connection from them. A separate check looks on this computer for usbmuxd and needs no device.
 */
#include <sys/stat.h>

#include <string>

#include "../DeviceResult.h"
#include "../ServiceHandleTable.h"
#include "BuildOperations.h"

namespace devicelib::build {

namespace {

// A started service waiting for openConnection; owns its descriptor.
struct StartedService {
    StartedService(std::shared_ptr<UsbDevice> device, std::string name, lockdownd_service_descriptor_t descriptor)
        : device(std::move(device)), name(std::move(name)), descriptor(descriptor, &lockdownd_service_descriptor_free)
    {
    }
    std::shared_ptr<UsbDevice> device;
    std::string name; // to start it again when its connection drops
    std::unique_ptr<lockdownd_service_descriptor, decltype(&lockdownd_service_descriptor_free)> descriptor;
};

ServiceHandleTable<StartedService> &startedServices()
{
    static ServiceHandleTable<StartedService> table;
    return table;
}

// The type bits alone are compared, so permissions do not matter; a path that cannot be examined
// counts as absent.
bool fileOfType(const char *path, mode_t type)
{
    struct stat info {};
    return ::stat(path, &info) == 0 && (info.st_mode & S_IFMT) == type;
}

} // namespace

// name must not be null, as it is copied into a std::string. *handle is written only on success.
int startService(am_device &device, const char *name, std::uint32_t *handle)
{
    lockdownd_service_descriptor_t descriptor = nullptr;
    if (const int result = device.device->startService(name, &descriptor); result != kSuccess)
        return result;
    *handle = startedServices().add(StartedService(device.device, name, descriptor));
    return kSuccess;
}

int openConnection(std::uint32_t handle, std::chrono::milliseconds readTimeout, afc_connection **connection)
{
    auto service = startedServices().take(handle);
    if (!service)
        return kInvalidArgument;
    int result = kSuccess;
    // The descriptor is only lent and stays owned by the table's entry, while the device is shared
    // and the name copied, so the connection can start the service again by itself.
    auto files = UsbFileConnection::open(service->device, service->descriptor.get(), service->name, readTimeout, &result);
    if (!files)
        return result;
    *connection = new afc_connection(std::move(files));
    return kSuccess;
}

bool supportPresent()
{
    // The daemon's socket while it runs; else its program, which udev starts
    // when an iPad is plugged in.
    static const char *const programs[] = {"/usr/sbin/usbmuxd", "/usr/bin/usbmuxd", "/sbin/usbmuxd"};
    if (fileOfType("/var/run/usbmuxd", S_IFSOCK))
        return true;
    for (const char *program : programs) {
        if (fileOfType(program, S_IFREG))
            return true;
    }
    return false;
}

} // namespace devicelib::build
