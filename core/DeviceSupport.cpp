/*
 * Loads the device library just for one query; programDir must end in "/", as the file name is
 * appended directly.
 */
#include "DeviceSupport.h"

#include "MobileDeviceLibrary.h"

bool deviceSupportPresent(const std::string &programDir)
{
    MobileDeviceLibrary library;
    std::string error;
    if (!library.load(programDir + "libcorviskdevice.so", error))
        return false;
    const bool present = library.CorviskDeviceSupportPresent() != 0;
    library.unload();
    return present;
}
