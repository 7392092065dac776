// corvisklink, the connector: a program without a visible window that alone
// talks to the iPad. It copies the device's music database into its own
// folder when an iPad is attached and copies songs when the main window asks,
// one at a time, answering each request when it is done.

#include <sqlite3.h>

#include <cstdio>
#include <limits>
#include <string>
#include <string_view>
#include <variant>

#include "ConnectorGlobals.h"
#include "DeviceAttach.h"
#include "EndRequests.h"
#include "FileServiceClaim.h"
#include "FileWriteToDisk.h"
#include "MediaLibraryDatabase.h"
#include "MainFormChannel.h"
#include "TerminationRequests.h"
#include "Trace.h"
#include "Version.h"
#include "channel/Channel.h"
#include "platform/BrokenPipes.h"
#include "platform/DataFolder.h"
#include "platform/FreedMemory.h"
#include "platform/ProgramFolder.h"
#include "platform/RuntimeFolder.h"
#include "platform/WindowMessages.h"

platform::WindowHandle selfhwnd = 0;
platform::WindowHandle MainFormHandle = 0;
std::string SelfPath;
std::string CachePath;
am_device *iPhone = nullptr;
bool connected = false;
std::uint32_t socket_fd = 0;
afc_connection *GhAFC = nullptr;
std::uint64_t servedDeviceNumber = 0;
bool forceterminate = false;

MobileDeviceLibrary mobiledevice;
bool fileservicebusy = false;

namespace {

constexpr const char *kDeviceLibraryName = "libcorviskdevice.so";

} // namespace

// Handles one message from the main window (its bytes, as they arrived): a
// terminate request, a copy request, or anything else, which is ignored. Main
// thread, inside the window procedure; nested inside a copy, where only a
// terminate request is served.
void dealwith_mainform_msg(std::string_view receivedBytes)
{
    // The request holds its own copies of the paths: the text goes with the
    // message.
    const channel::ConnectorRequest request = channel::parseConnectorRequest(channel::textOf(receivedBytes));
    const auto *copy = std::get_if<channel::CopyRequest>(&request);
    // A copy request cannot be served while another copy (or a device
    // notification) is still at work or being answered: it stays queued.
    // After the stop message none is served at all: the loop ends as soon as
    // the handler running then returns, and the requests still waiting fail
    // when the window goes.
    if (copy != nullptr && fileservicebusy) {
        platform::deferMessage();
        return;
    }
    trace("-1");
    if (std::holds_alternative<channel::TerminateRequest>(request)) {
        forceterminate = true;
        return;
    }
    if (copy == nullptr)
        return;

    // Until the reply has been taken: a request arriving during that send
    // waits for its turn.
    const FileServiceClaim claim;
    trace("1" + copy->devicePath);
    trace("2" + copy->localPath);
    // What follows the text binds the copy to the run's iPad and folder.
    const channel::CopyBinding binding = channel::copyBindingOf(receivedBytes);
    // A run reads only from the iPad its songs were chosen from: the same
    // paths on another device hold other songs, or none.
    const channel::CopyAnswer answer =
        binding.device != 0 && binding.device != servedDeviceNumber
            ? channel::CopyAnswer{channel::CopyResult::OtherDevice,
                                  "the iPad the songs were chosen from is no longer the one connected"}
            : FileWriteToDisk(GhAFC, copy->devicePath, copy->localPath, CopyPurpose::Song,
                              std::numeric_limits<std::uint64_t>::max(), binding);
    if (forceterminate) {
        forceterminate = false;
        sendToMainForm(channel::Code::CopyTerminated);
    } else {
        // The outcome rides after the reply's NUL: the main window learns why
        // a copy failed, and that a file at the target is not necessarily ours.
        sendToMainForm(channel::copyServedBytes(answer));
        trace("3");
    }
}

std::intptr_t WindowProcedure(platform::WindowHandle, std::uint32_t message, std::uintptr_t, std::intptr_t lParam)
{
    switch (message) {
    case platform::WM_DESTROY:
        // The loop ends once the handler running now (a copy, perhaps) returns.
        platform::postQuitMessage(0);
        return 0;
    case platform::WM_COPYDATA: {
        const auto *record = reinterpret_cast<const platform::CopyDataStruct *>(lParam);
        dealwith_mainform_msg(record != nullptr && record->lpData != nullptr
                                  ? std::string_view(static_cast<const char *>(record->lpData), record->cbData)
                                  : std::string_view());
        return 0;
    }
    default:
        return 0;
    }
}

int WinMain()
{
    // Notifications come on the library's thread; this hands them to our loop.
    platform::TaskPoster loop = platform::currentThreadTaskPoster();
    markMainThread();
    // A library being read gives way to an end.
    MediaLibraryDatabase::setInterruption(endRequested);
    // Before the device library starts threads of its own.
    endLoopOnTerminationRequests(loop);
    selfhwnd = platform::registerWindow(channel::kConnectorClass, channel::kConnectorTitle, WindowProcedure);
    if (selfhwnd == 0) {
        // Without a window the main window could never reach us.
        std::string problem = platform::runtimefolder::endpointFolderProblem();
        if (problem.empty())
            problem = "its endpoint cannot be made";
        std::fprintf(stderr, "corvisklink: no window: %s\n", problem.c_str());
        return 1;
    }
    MainFormHandle = platform::findWindow(channel::kMainWindowClass, channel::kMainWindowTitle);
    SelfPath = platform::programFolder();
    // Where the main window will look for them.
    CachePath = platform::dataFolders(SelfPath).cache;

    std::string error = "the program folder cannot be read";
    if (SelfPath.empty() || !mobiledevice.load(SelfPath + kDeviceLibraryName, error)) {
        std::fprintf(stderr, "corvisklink: %s\n", error.c_str());
        platform::destroyWindow(selfhwnd);
        return 1;
    }

    // Before subscribing: devices present then are reported at once.
    mobiledevice.AMRestoreRegisterForDeviceNotifications(dfu_connect_callback, recovery_connect_callback,
                                                         dfu_disconnect_callback, recovery_disconnect_callback, 0,
                                                         nullptr);
    am_device_notification *subscription = nullptr;
    const int subscribed =
        mobiledevice.AMDeviceNotificationSubscribe(device_notification_callback, 0, 0, &loop, &subscription);
    if (subscribed != 0) {
        // No iPad could ever show: better to say so than to wait for nothing.
        std::fprintf(stderr, "corvisklink: device notifications cannot be had (result %d)\n", subscribed);
        platform::destroyWindow(selfhwnd);
        return 1;
    }

    const int exitCode = platform::runMessageLoop();

    // Copy requests still waiting fail for their senders now.
    platform::destroyWindow(selfhwnd);
    // No notification may arrive while the process ends.
    if (subscription != nullptr)
        mobiledevice.AMDeviceNotificationUnsubscribe(subscription);
    return exitCode;
}

int main(int argc, char *argv[])
{
    // The window starts us without arguments; this is for people.
    if (argc == 2 && std::string_view(argv[1]) == "--version") {
        std::printf("corvisklink %s\n", kVersion);
        return 0;
    }
    // A trace nobody reads any more is dropped; it must not end the connector.
    platform::ignoreBrokenPipes();
    // Each attach reads the library again: a library of 50,000 songs takes
    // about 30 MB, kept for the next attach rather than faulted in again.
    platform::keepFreedMemory(std::size_t{64} << 20);
    // SQLite's memory statistics, which nothing here reads, would take a lock
    // shared by the library's connections on every allocation they make.
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    return WinMain();
}
