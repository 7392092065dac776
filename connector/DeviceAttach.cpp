#include "DeviceAttach.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "ConnectorGlobals.h"
#include "DictionaryPairs.h"
#include "FileServiceClaim.h"
#include "FileWriteToDisk.h"
#include "MainFormChannel.h"
#include "ModernLibraryFetch.h"

namespace {

constexpr const char *kCompressedDatabase = "/iTunes_Control/iTunes/iTunesCDB";
constexpr const char *kPlainDatabase = "/iTunes_Control/iTunes/iTunesDB";
constexpr const char *kCompressedCopy = "icdba.ant";
constexpr const char *kPlainCopy = "idba.ant";
// Written beside the copy and renamed over it when complete, so the main
// window never reads a half-written database; a failed fetch leaves the
// previous copy as it was.
constexpr const char *kPartialSuffix = ".part";

bool isIPad(afc_connection *connection)
{
    afc_dictionary *info = nullptr;
    if (mobiledevice.AFCDeviceInfoOpen(connection, &info) != 0)
        return false;
    bool iPad = false;
    readPairsAndClose(info, [&iPad](const char *key, const char *value) {
        if (std::strstr(key, "Model") != nullptr && std::strstr(value, "iPad") != nullptr)
            iPad = true;
    });
    return iPad;
}

bool fetchDatabase(const char *devicePath, const char *localName)
{
    const std::string target = SelfPath + localName;
    const std::string partial = target + kPartialSuffix;
    if (!FileWriteToDisk(GhAFC, devicePath, partial, CopyPurpose::Database))
        return false;
    if (std::rename(partial.c_str(), target.c_str()) != 0) {
        std::remove(partial.c_str());
        return false;
    }
    return true;
}

// Opens the file service of iPhone and makes its connection GhAFC. The
// connection it replaces is closed: no copy can be using it now.
void openFileService()
{
    socket_fd = 0;
    mobiledevice.AMDeviceStartService(iPhone, mobiledevice.CFStringMakeConstantString("com.apple.afc"), &socket_fd,
                                      nullptr);
    // A failed open leaves no connection rather than the previous device's.
    afc_connection *opened = nullptr;
    mobiledevice.AFCConnectionOpen(socket_fd, 0, &opened);
    if (GhAFC != nullptr)
        mobiledevice.AFCConnectionClose(GhAFC);
    GhAFC = opened;
}

void serveAttach()
{
    connected = connect();
    if (!connected)
        return;
    openFileService();
    if (!isIPad(GhAFC))
        return;
    sendToMainForm(channel::Code::DeviceConnected);
    // An iPad's own library is the true one: an iTunesCDB beside it is only
    // what a syncing computer left behind.
    if (fetchModernLibrary() || fetchDatabase(kCompressedDatabase, kCompressedCopy)) {
        sendToMainForm(channel::Code::CompressedDatabaseCopied);
        return;
    }
    // The main window reads whatever plain copy there is, fresh or not.
    fetchDatabase(kPlainDatabase, kPlainCopy);
    sendToMainForm(channel::Code::PlainDatabaseCopied);
}

} // namespace

void device_notification_callback(am_device_notification_callback_info *info, void *cookie)
{
    if (info == nullptr || cookie == nullptr)
        return;
    // Copied out now: info lives only during this call. The device handle
    // stays valid while we are subscribed.
    am_device *device = info->dev;
    const std::uint32_t message = info->msg;
    static_cast<const platform::TaskPoster *>(cookie)->post(
        [device, message] { dealwith_device_notification(device, message); });
}

void dealwith_device_notification(am_device *device, std::uint32_t message)
{
    // Held through the sends too: a copy request that arrives while we wait
    // for the main window must not use GhAFC before we are done with it.
    const FileServiceClaim claim;
    iPhone = device;
    if (message == ADNCI_MSG_CONNECTED)
        serveAttach();
    else if (message == ADNCI_MSG_DISCONNECTED)
        sendToMainForm(channel::Code::DeviceDetached);
}

bool connect()
{
    if (mobiledevice.AMDeviceConnect(iPhone) != 0) {
        mobiledevice.AMRestoreModeDeviceCreate(0, mobiledevice.AMDeviceGetConnectionID(iPhone), 0);
        return false;
    }
    if (mobiledevice.AMDeviceIsPaired(iPhone) == 0)
        return false;
    if (mobiledevice.AMDeviceValidatePairing(iPhone) != 0)
        return false;
    return mobiledevice.AMDeviceStartSession(iPhone) == 0;
}

void dfu_connect_callback(am_recovery_device *) {}
void recovery_connect_callback(am_recovery_device *) {}
void dfu_disconnect_callback(am_recovery_device *) {}
void recovery_disconnect_callback(am_recovery_device *) {}
