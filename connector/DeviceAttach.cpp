#include "DeviceAttach.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "ConnectorGlobals.h"
#include "DeviceAnswerBound.h"
#include "DeviceFileState.h"
#include "DictionaryPairs.h"
#include "EndRequests.h"
#include "FileServiceClaim.h"
#include "FileWriteToDisk.h"
#include "LibraryBounds.h"
#include "MainFormChannel.h"
#include "ModernLibraryFetch.h"
#include "platform/DataFolder.h"

namespace {

constexpr const char *kCompressedDatabase = "/iTunes_Control/iTunes/iTunesCDB";
constexpr const char *kPlainDatabase = "/iTunes_Control/iTunes/iTunesDB";
constexpr std::string_view kCompressedCopy = platform::kCompressedCopyName;
constexpr std::string_view kPlainCopy = platform::kPlainCopyName;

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

// The copy replaces the local file only when complete, so the main window
// never reads a half-written database.
// A file larger than any library is refused from its reported size, before
// a byte is copied.
channel::CopyAnswer fetchDatabase(const char *devicePath, std::string_view localName)
{
    const std::uint64_t cap = librarybounds::libraryFileCap();
    const std::optional<std::uint64_t> size = readDeviceFileState(GhAFC, devicePath).bytes();
    if (size && *size > cap)
        return {channel::CopyResult::Incomplete, std::string(devicePath) + ": the database is too large: " +
                                                     std::to_string(*size) + " bytes, more than the " +
                                                     std::to_string(cap) + " any library needs"};
    channel::CopyAnswer answer =
        FileWriteToDisk(GhAFC, devicePath, CachePath + std::string(localName), CopyPurpose::Database, cap);
    // A local failure names the local file already; a device one names the device's.
    if (answer.result != channel::CopyResult::CannotWrite)
        answer.reason = std::string(devicePath) + ": " + answer.reason;
    return answer;
}

// Whether a classic database of the device is newer than its own library: on
// a current iPad the classic files are snapshots that a syncing computer or
// an older system left behind, worth showing only when the library is older.
bool classicNewerThan(const DeviceFileState &library)
{
    const std::optional<std::uint64_t> libraryTime = library.modifiedNanoseconds();
    if (!libraryTime)
        return false;
    for (const char *path : {kCompressedDatabase, kPlainDatabase}) {
        const std::optional<std::uint64_t> classicTime = readDeviceFileState(GhAFC, path).modifiedNanoseconds();
        if (classicTime && *classicTime > *libraryTime)
            return true;
    }
    return false;
}

// "8": no library follows, and why; said on stderr too.
void refuseLibrary(channel::LibraryProblem problem, const std::string &reason)
{
    std::fprintf(stderr, "corvisklink: %s: %s\n",
                 problem == channel::LibraryProblem::CannotSave ? "the iPad's library cannot be saved"
                                                                 : "the iPad's library cannot be read",
                 reason.c_str());
    sendToMainForm(channel::libraryUnavailableBytes({problem, reason}));
}

// The copies of an earlier device (perhaps another iPad) go before a fetch,
// so a fetch that fails leaves nothing that would pass for this device's.
void removeEarlierCopies()
{
    for (const std::string_view name : {kCompressedCopy, kPlainCopy})
        std::remove((CachePath + std::string(name)).c_str());
}

// Connects to device as connect() does to iPhone.
bool connectTo(am_device *device)
{
    if (mobiledevice.AMDeviceConnect(device) != 0) {
        mobiledevice.AMRestoreModeDeviceCreate(0, mobiledevice.AMDeviceGetConnectionID(device), 0);
        return false;
    }
    if (mobiledevice.AMDeviceIsPaired(device) == 0)
        return false;
    if (mobiledevice.AMDeviceValidatePairing(device) != 0)
        return false;
    return mobiledevice.AMDeviceStartSession(device) == 0;
}

// Opens the file service of device: a connection of ours, or null when it
// cannot be had, which is said on stderr (a device that never shows would
// otherwise be a riddle).
afc_connection *openFileService(am_device *device)
{
    socket_fd = 0;
    const int started = mobiledevice.AMDeviceStartService(
        device, mobiledevice.CFStringMakeConstantString("com.apple.afc"), &socket_fd, nullptr);
    if (started != 0) {
        std::fprintf(stderr, "corvisklink: the file service of a device cannot be started (result %d)\n", started);
        return nullptr;
    }
    afc_connection *opened = nullptr;
    const int result = mobiledevice.AFCConnectionOpen(socket_fd, deviceanswerbound::milliseconds(), &opened);
    if (result != 0 || opened == nullptr) {
        std::fprintf(stderr, "corvisklink: the file service of a device cannot be opened (result %d)\n", result);
        return nullptr;
    }
    return opened;
}

// The iPad whose connection GhAFC is, held (AMDeviceRetain) while it is.
am_device *servingDevice = nullptr;

// The number the next iPad to serve gets: each attach that serves is a new
// one, so a copy chosen from a device that has gone and come back is not
// served from it unseen.
std::uint64_t nextDeviceNumber = 1;

// Every device attached that we were told of, held, in the order of their
// attach: when the serving iPad goes, another one still here takes its place.
std::vector<am_device *> attachedDevices;

// Makes slot hold device instead of what it held.
void hold(am_device *&slot, am_device *device)
{
    if (device != nullptr)
        mobiledevice.AMDeviceRetain(device);
    if (slot != nullptr)
        mobiledevice.AMDeviceRelease(slot);
    slot = device;
}

void rememberAttached(am_device *device)
{
    for (am_device *known : attachedDevices)
        if (known == device)
            return;
    mobiledevice.AMDeviceRetain(device);
    attachedDevices.push_back(device);
}

void forgetAttached(am_device *device)
{
    for (auto known = attachedDevices.begin(); known != attachedDevices.end(); ++known) {
        if (*known == device) {
            attachedDevices.erase(known);
            mobiledevice.AMDeviceRelease(device);
            return;
        }
    }
}

// The classic road: "7" for the compressed database, else "1" for the plain
// one; "1" without a copy for an iPad that has neither (it holds no songs).
// A database that is there but cannot be copied is no empty library.
void announceClassicLibrary()
{
    using channel::CopyResult;
    const channel::CopyAnswer compressed = fetchDatabase(kCompressedDatabase, kCompressedCopy);
    // Nobody waits for a library any more.
    if (endRequested())
        return;
    if (compressed.result == CopyResult::Copied) {
        sendToMainForm(channel::Code::CompressedDatabaseCopied);
        return;
    }
    const channel::CopyAnswer plain = fetchDatabase(kPlainDatabase, kPlainCopy);
    if (endRequested())
        return;
    if (plain.result == CopyResult::Copied) {
        sendToMainForm(channel::Code::PlainDatabaseCopied);
        return;
    }
    for (const channel::CopyAnswer *failed : {&compressed, &plain}) {
        if (failed->result == CopyResult::CannotWrite) {
            refuseLibrary(channel::LibraryProblem::CannotSave, failed->reason);
            return;
        }
    }
    for (const channel::CopyAnswer *failed : {&compressed, &plain}) {
        if (failed->result != CopyResult::MissingOnDevice) {
            refuseLibrary(channel::LibraryProblem::Unreadable, failed->reason);
            return;
        }
    }
    sendToMainForm(channel::Code::PlainDatabaseCopied);
}

// "6", then the serving iPad's database copy and "7" or "1", or "8" when no
// true library can be shown.
void announceServingIPad()
{
    sendToMainForm(channel::deviceConnectedBytes(servedDeviceNumber));
    removeEarlierCopies();
    // An iPad's own library is the true one: an iTunesCDB beside it is only
    // what a syncing computer left behind.
    const ModernLibraryFetch modern =
        fetchModernLibrary([] { sendToMainForm(channel::Code::CompressedDatabaseCopied); });
    switch (modern.outcome) {
    case ModernLibraryFetch::Outcome::Stopped:
        // Nobody waits for a library any more.
        return;
    case ModernLibraryFetch::Outcome::Written:
        // Announced as soon as it was written.
        return;
    case ModernLibraryFetch::Outcome::CannotSave:
        refuseLibrary(channel::LibraryProblem::CannotSave, modern.reason);
        return;
    case ModernLibraryFetch::Outcome::Unreadable:
        // Songs that are gone and none of the new ones would pass for the iPad's.
        if (!classicNewerThan(modern.database)) {
            refuseLibrary(channel::LibraryProblem::Unreadable, modern.reason);
            return;
        }
        break;
    case ModernLibraryFetch::Outcome::Absent:
        break;
    }
    announceClassicLibrary();
}

// Makes device serve the copies and announces it when it is an iPad that can
// be served; otherwise the connection serving copies stays as it is.
bool serveIfIPad(am_device *device)
{
    afc_connection *opened = openFileService(device);
    if (opened == nullptr)
        return false;
    // Only an iPad that is announced serves the copies; any other device is
    // left alone.
    if (!isIPad(opened)) {
        mobiledevice.AFCConnectionClose(opened);
        return false;
    }
    // The connection it replaces is closed: no copy can be using it now.
    if (GhAFC != nullptr)
        mobiledevice.AFCConnectionClose(GhAFC);
    GhAFC = opened;
    servedDeviceNumber = nextDeviceNumber++;
    hold(servingDevice, device);
    announceServingIPad();
    return true;
}

void serveAttach()
{
    rememberAttached(iPhone);
    connected = connect();
    if (connected)
        serveIfIPad(iPhone);
}

void serveDetach()
{
    forgetAttached(iPhone);
    // Another device going changes nothing of what is shown or copied.
    if (iPhone != servingDevice)
        return;
    mobiledevice.AFCConnectionClose(GhAFC);
    GhAFC = nullptr;
    servedDeviceNumber = 0;
    hold(servingDevice, nullptr);
    // The main window empties its view and ends a run.
    sendToMainForm(channel::Code::DeviceDetached);
    // The latest attached iPad still here is shown and serves the copies, as
    // if it had just come.
    for (std::size_t left = attachedDevices.size(); left > 0; --left) {
        am_device *candidate = attachedDevices[left - 1];
        if (connectTo(candidate) && serveIfIPad(candidate))
            return;
    }
}

} // namespace

afc_connection *reopenServingFileService(afc_connection *dropped)
{
    if (dropped == nullptr || dropped != GhAFC || servingDevice == nullptr || !connectTo(servingDevice))
        return nullptr;
    afc_connection *opened = openFileService(servingDevice);
    if (opened == nullptr)
        return nullptr;
    // The same iPad: what the window shows and the run's binding stay true.
    mobiledevice.AFCConnectionClose(GhAFC);
    GhAFC = opened;
    return opened;
}

void device_notification_callback(am_device_notification_callback_info *info, void *cookie)
{
    if (info == nullptr || cookie == nullptr)
        return;
    // Copied out now: info lives only during this call, and the handle is
    // held until the loop has dealt with it.
    am_device *device = info->dev;
    const std::uint32_t message = info->msg;
    mobiledevice.AMDeviceRetain(device);
    const bool posted = static_cast<const platform::TaskPoster *>(cookie)->post([device, message] {
        dealwith_device_notification(device, message);
        mobiledevice.AMDeviceRelease(device);
    });
    if (!posted)
        mobiledevice.AMDeviceRelease(device);
}

void dealwith_device_notification(am_device *device, std::uint32_t message)
{
    // Held through the sends too: a copy request that arrives while we wait
    // for the main window must not use GhAFC before we are done with it.
    const FileServiceClaim claim;
    hold(iPhone, device);
    if (message == ADNCI_MSG_CONNECTED)
        serveAttach();
    else if (message == ADNCI_MSG_DISCONNECTED)
        serveDetach();
}

bool connect()
{
    return connectTo(iPhone);
}

void dfu_connect_callback(am_recovery_device *) {}
void recovery_connect_callback(am_recovery_device *) {}
void dfu_disconnect_callback(am_recovery_device *) {}
void recovery_disconnect_callback(am_recovery_device *) {}
