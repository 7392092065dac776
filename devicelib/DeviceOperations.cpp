// The exported functions of the interface, compiled into each build of the
// library: each checks its arguments and hands the work to the build's own
// classes, which BuildOperations.h of the build's folder names.
#include <chrono>

#include "AfcDictionary.h"
#include "BuildOperations.h"
#include "ConstantStringTable.h"
#include "DeviceHandleTable.h"
#include "DeviceResult.h"
#include "RestoreCallbacks.h"
#include "corviskdevice.h"

using namespace devicelib;

extern "C" {

// The two unnamed integers are ignored, and the arguments go on unchecked, a null callback
// included.
int AMDeviceNotificationSubscribe(am_device_notification_callback callback, uint32_t, uint32_t, void *cookie,
                                  am_device_notification **subscription)
{
    return build::Subscription::start(callback, cookie, subscription);
}

int AMDeviceNotificationUnsubscribe(am_device_notification *subscription)
{
    return build::Subscription::stop(subscription);
}

int AMDeviceRetain(am_device *device)
{
    // The table looks the handle up by address without reading through it, so an unknown non-null
    // handle also ends as kInvalidArgument.
    return device == nullptr ? kInvalidArgument : DeviceHandleTable::retain(device);
}

int AMDeviceRelease(am_device *device)
{
    // The last hold runs the free function on this thread before returning, so a caller must not
    // touch the handle after dropping its own hold.
    return device == nullptr ? kInvalidArgument : DeviceHandleTable::release(device);
}

int AMDeviceConnect(am_device *device)
{
    // Only null is caught here. The handle is dereferenced without asking the table, so the caller
    // must have a hold on it, or be inside its callback.
    return device == nullptr ? kInvalidArgument : device->device->connect();
}

uint32_t AMDeviceGetConnectionID(am_device *device)
{
    // This returns an id and not a result code, so a null device can only be reported as 0.
    return device == nullptr ? 0 : device->device->connectionId();
}

int AMDeviceIsPaired(am_device *device)
{
    // A yes or no answer, unlike the neighbouring functions: 0 means not paired, which is also
    // what a null device gets.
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

int AMDeviceStartService(am_device *device, CFStringRef service_name, uint32_t *service_handle, uint32_t *)
{
    // textOf yields null for a handle that intern did not make, so an ordinary char pointer cast
    // to CFStringRef is refused below.
    const char *name = ConstantStringTable::textOf(service_name);
    if (device == nullptr || name == nullptr || service_handle == nullptr)
        return kInvalidArgument;
    // The handle stored here is what AFCConnectionOpen expects as its service_handle.
    return build::startService(*device, name, service_handle);
}

int AFCConnectionOpen(uint32_t service_handle, uint32_t io_timeout, afc_connection **connection)
{
    if (connection == nullptr)
        return kInvalidArgument;
    return build::openConnection(service_handle, std::chrono::milliseconds(io_timeout), connection);
}

int AFCConnectionClose(afc_connection *connection)
{
    if (connection == nullptr)
        return kInvalidArgument;
    // Ownership ends here: the pointer must not be passed to any function again, since only null
    // is recognised.
    delete connection;
    return kSuccess;
}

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

int AFCFileRefOpen(afc_connection *connection, const char *path, uint64_t mode, afc_file_ref *ref)
{
    if (connection == nullptr || path == nullptr || ref == nullptr)
        return kInvalidArgument;
    return connection->files->openFile(path, mode, ref);
}

int AFCFileRefRead(afc_connection *connection, afc_file_ref ref, void *buffer, uint32_t *length)
{
    // A null buffer passes only with a length of 0; with *length at 16 it is refused. The null
    // test on length must come first, as the last test reads through it.
    if (connection == nullptr || length == nullptr || (buffer == nullptr && *length != 0))
        return kInvalidArgument;
    return connection->files->read(ref, buffer, length);
}

int AFCFileRefSeek(afc_connection *connection, afc_file_ref ref, int64_t offset, uint32_t whence)
{
    // whence is unsigned, so one upper bound is enough: 0, 1 and 2 pass, 3 and above are refused.
    if (connection == nullptr || whence > AFC_SEEK_END)
        return kInvalidArgument;
    return connection->files->seek(ref, offset, whence);
}

int AFCFileRefClose(afc_connection *connection, afc_file_ref ref)
{
    if (connection == nullptr)
        return kInvalidArgument;
    return connection->files->close(ref);
}

int CorviskDeviceSupportPresent(void)
{
    return build::supportPresent() ? 1 : 0;
}

CFStringRef __CFStringMakeConstantString(const char *text)
{
    return ConstantStringTable::intern(text);
}

int AMRestoreRegisterForDeviceNotifications(am_restore_device_notification_callback dfu_connect,
                                            am_restore_device_notification_callback recovery_connect,
                                            am_restore_device_notification_callback dfu_disconnect,
                                            am_restore_device_notification_callback recovery_disconnect,
                                            uint32_t, void *)
{
    // The integer and the cookie are dropped, as the callback type has no cookie parameter. A
    // later registration replaces all four callbacks, so a null argument clears that one.
    RestoreCallbacks::install({dfu_connect, recovery_connect, dfu_disconnect, recovery_disconnect});
    return kSuccess;
}

// Neither build can drive a device in restore mode; the caller only asks for
// one after a failed connect and does not use the result.
am_recovery_device *AMRestoreModeDeviceCreate(uint32_t, uint32_t, uint32_t)
{
    return nullptr;
}

int AFCKeyValueRead(afc_dictionary *dictionary, const char **key, const char **value)
{
    if (dictionary == nullptr || key == nullptr || value == nullptr)
        return kInvalidArgument;
    // The end counts as success and leaves next alone. With two pairs, the first two calls return
    // them, and the third and later ones set both pointers to null, so callers must test *key and
    // not the result.
    if (dictionary->next >= dictionary->pairs.size()) {
        *key = nullptr;
        *value = nullptr;
        return kSuccess;
    }
    // Must stay a reference: the pointers handed out below point into the dictionary's own
    // strings, and those of a local copy would dangle on return.
    const auto &pair = dictionary->pairs[dictionary->next++];
    *key = pair.first.c_str();
    *value = pair.second.c_str();
    return kSuccess;
}

int AFCKeyValueClose(afc_dictionary *dictionary)
{
    if (dictionary == nullptr)
        return kInvalidArgument;
    // This also frees the strings that AFCKeyValueRead handed out, so a caller that still needs a
    // key or value copies it first.
    delete dictionary;
    return kSuccess;
}

} // extern "C"
