// The operations that both builds carry out the same way. Compiled into each
// build of the library.
#include "AfcDictionary.h"
#include "ConstantStringTable.h"
#include "DeviceResult.h"
#include "RestoreCallbacks.h"
#include "corviskdevice.h"

using namespace devicelib;

extern "C" {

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
    if (dictionary->next >= dictionary->pairs.size()) {
        *key = nullptr;
        *value = nullptr;
        return kSuccess;
    }
    const auto &pair = dictionary->pairs[dictionary->next++];
    *key = pair.first.c_str();
    *value = pair.second.c_str();
    return kSuccess;
}

int AFCKeyValueClose(afc_dictionary *dictionary)
{
    if (dictionary == nullptr)
        return kInvalidArgument;
    delete dictionary;
    return kSuccess;
}

} // extern "C"
