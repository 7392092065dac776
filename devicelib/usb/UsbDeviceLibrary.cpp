// The device library over libimobiledevice: the exported C functions, each a
// thin check of its arguments in front of the classes that do the work.
#include <sys/stat.h>

#include <cstring>

#include "../ConstantStringTable.h"
#include "../DeviceResult.h"
#include "../ServiceHandleTable.h"
#include "UsbHandles.h"
#include "UsbSubscription.h"
#include "corviskdevice.h"

using namespace devicelib;

namespace {

// A started service waiting for AFCConnectionOpen; owns its descriptor.
struct StartedService {
    // The descriptor goes straight into a unique_ptr with lockdownd's own free function, so it is
    // released with this object even when no connection is ever opened on it. In the initialisers
    // the name in brackets is the parameter, which is left moved-from.
    StartedService(std::shared_ptr<UsbDevice> device, lockdownd_service_descriptor_t descriptor)
        : device(std::move(device)), descriptor(descriptor, &lockdownd_service_descriptor_free)
    {
    }
    // Shared with the am_device handle, so the device lives on between the two calls even if that
    // handle is freed first.
    std::shared_ptr<UsbDevice> device;
    std::unique_ptr<lockdownd_service_descriptor, decltype(&lockdownd_service_descriptor_free)> descriptor;
};

// One table for the process, built on first use; C++ makes that first use safe when several
// threads arrive together. AMDeviceStartService fills it and AFCConnectionOpen draws from it, so
// both must go through this function.
ServiceHandleTable<StartedService> &startedServices()
{
    static ServiceHandleTable<StartedService> table;
    return table;
}

// False also when stat fails, as for a missing path. S_IFMT strips the permission bits before
// comparing: a socket of mode 0140666 masks to 0140000, which is S_IFSOCK. Links are followed, so
// a link to a program counts as the program.
bool fileExists(const char *path, mode_t type)
{
    struct stat info {};
    return ::stat(path, &info) == 0 && (info.st_mode & S_IFMT) == type;
}

} // namespace

extern "C" {

// The two unnamed numbers are ignored. Null arguments are turned down in UsbSubscription::start,
// which is why no check stands here.
int AMDeviceNotificationSubscribe(am_device_notification_callback callback, uint32_t, uint32_t, void *cookie,
                                  am_device_notification **subscription)
{
    return UsbSubscription::start(callback, cookie, subscription);
}

int AMDeviceNotificationUnsubscribe(am_device_notification *subscription)
{
    return UsbSubscription::stop(subscription);
}

int AMDeviceConnect(am_device *device)
{
    return device == nullptr ? kInvalidArgument : device->device->connect();
}

uint32_t AMDeviceGetConnectionID(am_device *device)
{
    return device == nullptr ? 0 : device->device->connectionId();
}

// Answers 1 or 0, not a result code, so a null handle reads as unpaired instead of as an error.
int AMDeviceIsPaired(am_device *device)
{
    return device != nullptr && device->device->isPaired() ? 1 : 0;
}

int AMDeviceValidatePairing(am_device *device)
{
    return device == nullptr ? kInvalidArgument : device->device->validatePairing();
}

int AMDeviceStartSession(am_device *device)
{
    return device == nullptr ? kInvalidArgument : device->device->startSession();
}

// The handle written here is what AFCConnectionOpen expects. The last argument is never written,
// so callers must not read a value from it.
int AMDeviceStartService(am_device *device, CFStringRef service_name, uint32_t *service_handle, uint32_t *)
{
    const char *name = ConstantStringTable::textOf(service_name);
    if (device == nullptr || name == nullptr || service_handle == nullptr)
        return kInvalidArgument;
    lockdownd_service_descriptor_t descriptor = nullptr;
    const int result = device->device->startService(name, &descriptor);
    // Nothing has been stored at this point, and *service_handle keeps its old value.
    if (result != kSuccess)
        return result;
    *service_handle = startedServices().add(StartedService(device->device, descriptor));
    return kSuccess;
}

int AFCConnectionOpen(uint32_t service_handle, uint32_t, afc_connection **connection)
{
    if (connection == nullptr)
        return kInvalidArgument;
    auto service = startedServices().take(service_handle);
    if (!service)
        return kInvalidArgument;
    int result = kSuccess;
    auto files = UsbFileConnection::open(service->device, service->descriptor.get(), &result);
    if (!files)
        return result;
    *connection = new afc_connection(std::move(files));
    return kSuccess;
}

// *info is written only on success; after a failure it holds whatever the caller had there.
int AFCDeviceInfoOpen(afc_connection *connection, afc_dictionary **info)
{
    if (connection == nullptr || info == nullptr)
        return kInvalidArgument;
    return connection->files->deviceInfo(info);
}

int AFCFileInfoOpen(afc_connection *connection, const char *path, afc_dictionary **info)
{
    if (connection == nullptr || path == nullptr || info == nullptr)
        return kInvalidArgument;
    return connection->files->fileInfo(path, info);
}

// Any mode other than AFC_FILE_MODE_READ comes back as kAccessRefused from openFile, before the
// device is asked.
int AFCFileRefOpen(afc_connection *connection, const char *path, uint64_t mode, afc_file_ref *ref)
{
    if (connection == nullptr || path == nullptr || ref == nullptr)
        return kInvalidArgument;
    return connection->files->openFile(path, mode, ref);
}

// *length is the buffer size going in and the count of bytes read coming out: with 100 bytes left,
// 4096 becomes 100, and the next read gives 0 for the end of the file. On failure it stays
// unchanged, so check the result first.
int AFCFileRefRead(afc_connection *connection, afc_file_ref ref, void *buffer, uint32_t *length)
{
    // A null buffer passes only together with a length of 0, where no byte would be stored.
    if (connection == nullptr || length == nullptr || (buffer == nullptr && *length != 0))
        return kInvalidArgument;
    return connection->files->read(ref, buffer, length);
}

// Closing a ref that is no longer open, such as one closed before, succeeds without asking the
// device.
int AFCFileRefClose(afc_connection *connection, afc_file_ref ref)
{
    if (connection == nullptr)
        return kInvalidArgument;
    return connection->files->close(ref);
}

int CorviskDeviceSupportPresent(void)
{
    // The daemon's socket when it runs; its program when it is installed and
    // would be started by udev once an iPad is plugged in.
    static const char *const programs[] = {"/usr/sbin/usbmuxd", "/usr/bin/usbmuxd", "/sbin/usbmuxd"};
    if (fileExists("/var/run/usbmuxd", S_IFSOCK))
        return 1;
    for (const char *program : programs) {
        if (fileExists(program, S_IFREG))
            return 1;
    }
    return 0;
}

} // extern "C"
