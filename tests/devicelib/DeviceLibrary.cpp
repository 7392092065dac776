#include "DeviceLibrary.h"

#include <dlfcn.h>

#include <stdexcept>

DeviceLibrary::DeviceLibrary(const std::filesystem::path &file)
{
    handle_ = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr)
        throw std::runtime_error(std::string("dlopen: ") + ::dlerror());
    try {
        resolveAll();
    } catch (...) {
        ::dlclose(handle_);
        throw;
    }
}

void DeviceLibrary::resolveAll()
{
    resolve(subscribe, "AMDeviceNotificationSubscribe");
    resolve(unsubscribe, "AMDeviceNotificationUnsubscribe");
    resolve(registerRestore, "AMRestoreRegisterForDeviceNotifications");
    resolve(connect, "AMDeviceConnect");
    resolve(connectionId, "AMDeviceGetConnectionID");
    resolve(createRestoreDevice, "AMRestoreModeDeviceCreate");
    resolve(isPaired, "AMDeviceIsPaired");
    resolve(validatePairing, "AMDeviceValidatePairing");
    resolve(startSession, "AMDeviceStartSession");
    resolve(constantString, "__CFStringMakeConstantString");
    resolve(startService, "AMDeviceStartService");
    resolve(openConnection, "AFCConnectionOpen");
    resolve(closeConnection, "AFCConnectionClose");
    resolve(deviceInfoOpen, "AFCDeviceInfoOpen");
    resolve(fileInfoOpen, "AFCFileInfoOpen");
    resolve(keyValueRead, "AFCKeyValueRead");
    resolve(keyValueClose, "AFCKeyValueClose");
    resolve(fileOpen, "AFCFileRefOpen");
    resolve(fileRead, "AFCFileRefRead");
    resolve(fileClose, "AFCFileRefClose");
    resolve(supportPresent, "CorviskDeviceSupportPresent");
}

DeviceLibrary::~DeviceLibrary()
{
    ::dlclose(handle_);
}

template <typename Function>
void DeviceLibrary::resolve(Function &function, const char *name)
{
    function = reinterpret_cast<Function>(::dlsym(handle_, name));
    if (function == nullptr)
        throw std::runtime_error(std::string("missing symbol ") + name);
}
