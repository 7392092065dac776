/*
 * Opens a shared library and fills the class's function pointers by symbol name. Loading opens the
 * file, then looks up one symbol after another and stops at the first that is missing, in which
 * case the file is closed again and error names the symbol. The pointers may be called only
 * between a successful load and the unload.
 */
#include "MobileDeviceLibrary.h"

#include <dlfcn.h>

namespace {

// Function is deduced from the member passed in, and the cast takes that type on faith: dlsym
// matches the name alone, so each name must be paired with its own member.
template <typename Function>
bool resolve(void *handle, Function &function, const char *name, std::string &error)
{
    function = reinterpret_cast<Function>(::dlsym(handle, name));
    if (function == nullptr)
        error = std::string("missing operation ") + name;
    return function != nullptr;
}

} // namespace

bool MobileDeviceLibrary::load(const std::string &file, std::string &error)
{
    // RTLD_NOW: a library that lacks something fails here, not in the middle
    // of a device attach.
    handle_ = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) {
        // dlerror clears its message when read, so a second call would return null; the result is
        // kept and tested once.
        const char *reason = ::dlerror();
        error = reason ? reason : "cannot load " + file;
        return false;
    }
    if (!resolveAll(error)) {
        // Leaves handle_ null after a failure, though members resolved before the missing symbol
        // keep their addresses.
        unload();
        return false;
    }
    return true;
}

void MobileDeviceLibrary::unload()
{
    if (handle_ != nullptr)
        ::dlclose(handle_);
    // Makes a repeated unload do nothing; the function pointers are not reset.
    handle_ = nullptr;
}

bool MobileDeviceLibrary::resolveAll(std::string &error)
{
    void *handle = handle_;
    // Inside the class these names mean the members, not the global functions. A new operation
    // needs a member and a line here, or its pointer stays null.
    return resolve(handle, AMDeviceNotificationSubscribe, "AMDeviceNotificationSubscribe", error) &&
           resolve(handle, AMDeviceNotificationUnsubscribe, "AMDeviceNotificationUnsubscribe", error) &&
           resolve(handle, AMRestoreRegisterForDeviceNotifications, "AMRestoreRegisterForDeviceNotifications",
                   error) &&
           resolve(handle, AMDeviceRetain, "AMDeviceRetain", error) &&
           resolve(handle, AMDeviceRelease, "AMDeviceRelease", error) &&
           resolve(handle, AMDeviceConnect, "AMDeviceConnect", error) &&
           resolve(handle, AMDeviceGetConnectionID, "AMDeviceGetConnectionID", error) &&
           resolve(handle, AMRestoreModeDeviceCreate, "AMRestoreModeDeviceCreate", error) &&
           resolve(handle, AMDeviceIsPaired, "AMDeviceIsPaired", error) &&
           resolve(handle, AMDeviceValidatePairing, "AMDeviceValidatePairing", error) &&
           resolve(handle, AMDeviceStartSession, "AMDeviceStartSession", error) &&
           resolve(handle, CFStringMakeConstantString, "__CFStringMakeConstantString", error) &&
           resolve(handle, AMDeviceStartService, "AMDeviceStartService", error) &&
           resolve(handle, AFCConnectionOpen, "AFCConnectionOpen", error) &&
           resolve(handle, AFCConnectionClose, "AFCConnectionClose", error) &&
           resolve(handle, AFCDeviceInfoOpen, "AFCDeviceInfoOpen", error) &&
           resolve(handle, AFCFileInfoOpen, "AFCFileInfoOpen", error) &&
           resolve(handle, AFCKeyValueRead, "AFCKeyValueRead", error) &&
           resolve(handle, AFCKeyValueClose, "AFCKeyValueClose", error) &&
           resolve(handle, AFCFileRefOpen, "AFCFileRefOpen", error) &&
           resolve(handle, AFCFileRefRead, "AFCFileRefRead", error) &&
           resolve(handle, AFCFileRefSeek, "AFCFileRefSeek", error) &&
           resolve(handle, AFCFileRefClose, "AFCFileRefClose", error) &&
           resolve(handle, CorviskDeviceSupportPresent, "CorviskDeviceSupportPresent", error);
}
