/*
 * Checks how the connector starts, ends and keeps serving when something around it is missing or
 * hostile: the device library, the main window, the reader of its trace, the endpoint folder or
 * free descriptors. Each test starts the connector itself, after arranging what it needs. Where
 * the start should succeed it uses startConnector; where it should fail it uses launchConnector,
 * then waits for the exit and expects a nonzero code. The libraries are swapped by copying another
 * file over the same name in the program folder, which has to happen before the start.
 */
#include "ConnectorTest.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <fstream>
#include <iterator>
#include <sstream>

#include "channel/Channel.h"
#include "platform/RuntimeFolder.h"
#include "platform/UnixSocket.h"

namespace {

namespace fs = std::filesystem;

class Startup : public ConnectorTest {};

TEST_F(Startup, StopMessageEndsAnIdleConnectorWithCodeZero)
{
    // The USB build too: it starts and stops without usbmuxd or any iPad.
    for (const char *library : {SIM_DEVICE_LIBRARY, USB_DEVICE_LIBRARY}) {
        SCOPED_TRACE(library);
        fs::copy_file(library, programFolder / "libcorviskdevice.so", fs::copy_options::overwrite_existing);
        ASSERT_TRUE(startConnector());
        // A wait status, not an exit code: WEXITSTATUS means something only once WIFEXITED holds,
        // so the two are tested in that order. An end by a signal fails the check too.
        const int status = stopConnector();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    EXPECT_EQ(mainWindow->texts(), std::vector<std::string>{});
}

TEST_F(Startup, NoStartWithoutACompleteDeviceLibrary)
{
    struct Case {
        const char *name;
        std::optional<fs::path> library; // none: no library in the folder
    };
    const Case cases[] = {{"missing", std::nullopt}, {"incomplete", fs::path(INCOMPLETE_DEVICE_LIBRARY)}};
    for (const auto &[name, library] : cases) {
        SCOPED_TRACE(name);
        // The copy below doesn't overwrite and would throw if a library were still there. For the
        // "missing" case this removal is the whole preparation.
        fs::remove(programFolder / "libcorviskdevice.so");
        if (library)
            fs::copy_file(*library, programFolder / "libcorviskdevice.so");
        ASSERT_TRUE(launchConnector());
        const int status = waitForExit();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << status;
        // A start that failed must not leave a window that others could find and send to.
        EXPECT_EQ(platform::findWindow(channel::kConnectorClass, channel::kConnectorTitle), 0u);
    }
}

TEST_F(Startup, WithoutAMainWindowTheConnectorStillFetchesAndCopies)
{
    // Gone before the connector starts, so no message can be checked here; the test judges by the
    // files alone.
    mainWindow.reset();
    ASSERT_TRUE(startConnector());
    writeDeviceFile("ipad", "/iTunes_Control/iTunes/iTunesCDB", "database");
    writeDeviceFile("ipad", "/song.mp3", "song");
    ASSERT_TRUE(writer.plugIn("ipad", iPad()));
    ASSERT_TRUE(waitUntil([&] { return fs::exists(programFolder / "icdba.ant"); }));
    EXPECT_TRUE(fileHolds(programFolder / "icdba.ant", "database"));

    EXPECT_EQ(copySong("/song.mp3", outFolder / "song.mp3"), 0);
    EXPECT_TRUE(fileHolds(outFolder / "song.mp3", "song"));
}

TEST_F(Startup, TraceIntoAPipeWhoseReaderWentIsDroppedAndTheConnectorServesOn)
{
    ASSERT_TRUE(startConnector(Trace::ClosedPipe));
    writeDeviceFile("ipad", "/song.mp3", "song");
    ASSERT_TRUE(attachIPad("ipad", iPad()));

    EXPECT_EQ(copySong("/song.mp3", outFolder / "song.mp3"), 0);
    EXPECT_EQ(mainWindow->texts(), std::vector<std::string>{"2"});
    EXPECT_TRUE(fileHolds(outFolder / "song.mp3", "song"));
    // Writing to a pipe without a reader raises SIGPIPE, which by default kills the process. An
    // exit with code 0 shows that the connector outlived its trace writes.
    const int status = stopConnector();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST_F(Startup, EndpointFolderOpenToOthersIsSaidOnStderrAndEndsTheStart)
{
    const fs::path endpoints = root / "runtime";
    // Group and others may now read and enter the folder. The mode is set before the launch, since
    // the start is what has to refuse it, and put back to 0700 once the process has ended.
    ASSERT_EQ(::chmod(endpoints.c_str(), 0755), 0);
    ASSERT_TRUE(launchConnector());
    const int status = waitForExit();
    ::chmod(endpoints.c_str(), 0700);

    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << status;
    EXPECT_NE(errorOutput().find(endpoints.string() + " is open to other users (mode 0755"), std::string::npos)
        << errorOutput();
}

TEST_F(Startup, FailedSubscriptionIsSaidOnStderrAndEndsTheStart)
{
    fs::copy_file(REFUSING_DEVICE_LIBRARY, programFolder / "libcorviskdevice.so", fs::copy_options::overwrite_existing);
    ASSERT_TRUE(launchConnector());
    const int status = waitForExit();

    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << status;
    EXPECT_NE(errorOutput().find("corvisklink: device notifications cannot be had"), std::string::npos)
        << errorOutput();
}

// CPU seconds the process has used so far.
double cpuSeconds(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // Fields after the command name, which ends with the last ")".
    const auto nameEnd = text.rfind(')');
    // Nothing could be read, as when the process is gone; it then counts as 0 seconds.
    if (nameEnd == std::string::npos)
        return 0;
    std::istringstream fields(text.substr(nameEnd + 1));
    std::vector<std::string> field{std::istream_iterator<std::string>(fields), {}};
    if (field.size() < 13)
        return 0;
    // The split begins at the third field of the stat line, the state, so index 11 is field 14,
    // user time, and index 12 is field 15, system time. Both are in clock ticks: at 100 ticks a
    // second, 30 and 20 make 0.5 seconds.
    return static_cast<double>(std::stoull(field[11]) + std::stoull(field[12])) / ::sysconf(_SC_CLK_TCK);
}

TEST_F(Startup, IdlePeersAtTheDescriptorLimitAreDroppedWithoutSpinning)
{
    ASSERT_TRUE(startConnector());
    writeDeviceFile("ipad", "/song.mp3", "song");
    ASSERT_TRUE(attachIPad("ipad", iPad()));
    // Room for a dozen peers beyond what the connector holds already.
    constexpr long kRoom = 12;
    const auto held = std::distance(fs::directory_iterator("/proc/" + std::to_string(connectorPid()) + "/fd"),
                                    fs::directory_iterator{});
    // Soft and hard limit alike, so the connector can't raise it again. If it holds 10 descriptors
    // now, the limit becomes 22.
    const rlimit few{static_cast<rlim_t>(held + kRoom), static_cast<rlim_t>(held + kRoom)};
    ASSERT_EQ(::prlimit(connectorPid(), RLIMIT_NOFILE, &few, nullptr), 0);

    // Peers of our own user that send the start of a frame and then nothing.
    const fs::path endpoints = root / "runtime" / platform::runtimefolder::windowFolderName(
                                                      channel::kConnectorClass, channel::kConnectorTitle);
    // With exactly one entry in the folder, the first one listed is surely the connector's
    // endpoint.
    ASSERT_EQ(std::distance(fs::directory_iterator(endpoints), {}), 1);
    const std::string endpoint = fs::directory_iterator(endpoints)->path().string();
    std::vector<platform::FileDescriptor> idle;
    // Twenty attempts for twelve free descriptors. Some may fail to connect and are skipped, but
    // the check after the loop demands more than twelve, or the limit would not be reached.
    for (long i = 0; i < kRoom + 8; ++i) {
        platform::FileDescriptor peer;
        if (platform::unixsocket::connectTo(endpoint, peer) != platform::unixsocket::ConnectResult::Connected)
            continue;
        platform::unixsocket::sendSome(peer.get(), "CVK1", 4);
        // The descriptor has to be kept: destroying it would close the connection, and the peer
        // would no longer be idle but gone.
        idle.push_back(std::move(peer));
    }
    ASSERT_GT(static_cast<long>(idle.size()), kRoom);

    const double cpuBefore = cpuSeconds(connectorPid());
    auto request = copySongLater("/song.mp3", outFolder / "song.mp3");
    // A bounded wait, so that a connector stuck on its peers fails the test instead of hanging it.
    // The CPU time is read again before the peers are released and so covers only the time under
    // the limit.
    const bool answered = request.wait_for(kPatience) == std::future_status::ready;
    const double cpuUsed = cpuSeconds(connectorPid()) - cpuBefore;
    idle.clear(); // lets a connector that waits for its peers go on
    EXPECT_TRUE(answered) << "not served while the idle peers stay";
    EXPECT_EQ(request.get(), 0);
    // That copy may have lacked a descriptor itself; once they are free again
    // copies succeed.
    EXPECT_EQ(copySong("/song.mp3", outFolder / "again.mp3"), 0);
    EXPECT_TRUE(fileHolds(outFolder / "again.mp3", "song"));
    // Waiting for the time limit costs no CPU; a busy loop would burn seconds.
    EXPECT_LT(cpuUsed, 0.5);
}

} // namespace
