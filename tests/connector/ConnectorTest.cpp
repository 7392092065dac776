/*
 * Drives a child process from the test process: posix_spawn starts it, window messages carry
 * requests to it, and waitpid collects it. The window is looked up again for each request, so a
 * request needs a start that has already seen the window. Replies come back as the return value of
 * the send, as notices collected by mainWindow, and as files under root that the tests read while
 * the child may still be writing. pid_ ties the calls together: a launch sets it, and collecting
 * the child puts it back to -1. States of the child that send no notice are polled through
 * waitUntil.
 */
#include "ConnectorTest.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "channel/Channel.h"
#include "platform/WindowMessages.h"
#include "support/SimulatedIPad.h"

extern char **environ;

namespace fs = std::filesystem;

ConnectorTest::ConnectorTest()
    // A folder whose name holds the program's name: the database copies must
    // still land in it.
    : programFolder(root / "corvisklink.exe folder"), outFolder(root / "out"), writer(programFolder)
{
    fs::create_directories(programFolder / "devices");
    fs::create_directories(outFolder);
    fs::copy_file(CONNECTOR_PROGRAM, programFolder / "corvisklink");
    fs::copy_file(SIM_DEVICE_LIBRARY, programFolder / "libcorviskdevice.so");
    // Inherited by the connector; set before any window is made.
    ::setenv("CORVISK_RUNTIME_DIR", (root / "runtime").c_str(), 1);
    mainWindow = std::make_unique<MainWindowStandIn>();
}

ConnectorTest::~ConnectorTest()
{
    if (running())
        stopConnector();
    mainWindow.reset();
    ::unsetenv("CORVISK_RUNTIME_DIR");
}

// The file actions run in the child in the order they were added: standard error, then standard
// output, then the closing of everything from descriptor 3 up. The closing has to come last,
// because the dup2 still needs the pipe end it copies from. Success means that the process was
// spawned, not that its window exists.
testing::AssertionResult ConnectorTest::launchConnector(Trace trace)
{
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    const std::string tracePath = (root / "trace.txt").string();
    const std::string errorPath = (root / "stderr.txt").string();
    ::posix_spawn_file_actions_addopen(&actions, 2, errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // -1 marks that no pipe was made, so the close after the spawn is skipped for Trace::File.
    int pipeEnds[2] = {-1, -1};
    if (trace == Trace::File) {
        ::posix_spawn_file_actions_addopen(&actions, 1, tracePath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    } else {
        // Close-on-exec applies to the two original descriptors; the copy that dup2 makes as
        // descriptor 1 stays open in the connector.
        if (::pipe2(pipeEnds, O_CLOEXEC) != 0)
            return testing::AssertionFailure() << "pipe2 failed";
        ::close(pipeEnds[0]); // the reader is gone before the first line
        ::posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    }
    // As the main window starts it: with none of this process's descriptors.
    ::posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    const std::string program = (programFolder / "corvisklink").string();
    char *argv[] = {const_cast<char *>(program.c_str()), nullptr};
    const int result = ::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environ);
    ::posix_spawn_file_actions_destroy(&actions);
    // The child has its own copy by now, so this process gives up its write end whether or not the
    // spawn worked.
    if (pipeEnds[1] >= 0)
        ::close(pipeEnds[1]);
    if (result != 0) {
        // After a failed spawn the content of pid_ is unspecified; -1 keeps running() false, so
        // the destructor does not try to stop a process that never began.
        pid_ = -1;
        return testing::AssertionFailure() << "posix_spawn: " << result;
    }
    return testing::AssertionSuccess();
}

testing::AssertionResult ConnectorTest::startConnector(Trace trace)
{
    if (auto launched = launchConnector(trace); !launched)
        return launched;
    if (!waitUntil([&] { return connectorWindow() != 0; }))
        return testing::AssertionFailure() << "the connector window never appeared";
    return testing::AssertionSuccess();
}

platform::WindowHandle ConnectorTest::connectorWindow() const
{
    return platform::findWindow(channel::kConnectorClass, channel::kConnectorTitle);
}

std::optional<std::intptr_t> ConnectorTest::sendStop()
{
    return platform::sendMessage(connectorWindow(), channel::kDestroyMessage, channel::kStopWParam,
                                 channel::kStopLParam);
}

int ConnectorTest::stopConnector()
{
    // Each poll sends the stop again, about every 5 ms, until the lookup finds no window. The
    // result of the wait is dropped, since a connector that hangs is reported and killed by
    // waitForExit().
    waitUntil([&] {
        sendStop();
        return connectorWindow() == 0;
    });
    return waitForExit();
}

int ConnectorTest::waitForExit()
{
    int status = -1;
    // With WNOHANG, waitpid gives 0 while the child runs and its pid once it has ended. The status
    // is in encoded form: an exit code of 3 arrives as 768, an end by SIGKILL as 9.
    if (!waitUntil([&] { return ::waitpid(pid_, &status, WNOHANG) == pid_; })) {
        ADD_FAILURE() << "the connector did not end";
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
    }
    // Once collected, the number may be given to another process, so it must not be signalled or
    // waited for again.
    pid_ = -1;
    return status;
}

void ConnectorTest::killConnector()
{
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

devicelib::SimDeviceSettings ConnectorTest::iPad(int readDelayMs, int failAfterBytes)
{
    devicelib::SimDeviceSettings settings = testsupport::iPadSettings(readDelayMs);
    settings.failAfterBytes = failAfterBytes;
    return settings;
}

testing::AssertionResult ConnectorTest::attachIPad(const std::string &serial,
                                                   const devicelib::SimDeviceSettings &settings)
{
    if (!writer.plugIn(serial, settings))
        return testing::AssertionFailure() << "cannot write device " << serial;
    if (!mainWindow->waitForCount(2))
        return testing::AssertionFailure() << "no notices for " << serial;
    const auto texts = mainWindow->texts();
    if (texts != std::vector<std::string>{"6", "1"})
        return testing::AssertionFailure() << "unexpected notices for " << serial;
    mainWindow->clear();
    return testing::AssertionSuccess();
}

void ConnectorTest::writeDeviceFile(const std::string &serial, const std::string &devicePath,
                                    const std::string &bytes)
{
    // A failed ASSERT returns from this helper alone; the calling test runs on, already marked as
    // failed.
    ASSERT_TRUE(writer.writeFile(serial, devicePath, bytes)) << devicePath;
}

std::optional<std::intptr_t> ConnectorTest::sendToConnector(const std::string &bytes)
{
    return platform::sendCopyData(connectorWindow(), 0, channel::kDwData, bytes);
}

std::future<std::optional<std::intptr_t>> ConnectorTest::sendToConnectorLater(const std::string &bytes)
{
    // The window is looked up here, so the send goes out even when it is
    // being removed by the time the thread runs.
    const auto window = connectorWindow();
    // The bytes are captured by value because the caller's string may be gone before the thread
    // runs. The future must be kept: one from std::async waits in its destructor, so dropping it
    // would make the call synchronous.
    return std::async(std::launch::async,
                      [window, bytes] { return platform::sendCopyData(window, 0, channel::kDwData, bytes); });
}

std::optional<std::intptr_t> ConnectorTest::copySong(const std::string &devicePath, const fs::path &local,
                                                     const channel::CopyBinding &binding)
{
    return sendToConnector(channel::copyRequestBytes(devicePath, local.string(), binding));
}

std::future<std::optional<std::intptr_t>> ConnectorTest::copySongLater(const std::string &devicePath,
                                                                       const fs::path &local,
                                                                       const channel::CopyBinding &binding)
{
    return sendToConnectorLater(channel::copyRequestBytes(devicePath, local.string(), binding));
}

// The folder must exist. For "/tmp/t/out" the second field is 10, the length of its text, followed
// by the device and inode numbers that identify the folder itself.
channel::CopyBinding ConnectorTest::bindingTo(const fs::path &folder)
{
    struct stat status {};
    EXPECT_EQ(::stat(folder.c_str(), &status), 0) << folder;
    return {0, static_cast<std::uint32_t>(folder.string().size()), static_cast<std::uint64_t>(status.st_dev),
            static_cast<std::uint64_t>(status.st_ino), {}};
}

std::optional<std::intptr_t> ConnectorTest::terminate()
{
    return sendToConnector(std::string(channel::terminateRequestBytes()));
}

std::string ConnectorTest::errorOutput() const
{
    std::ifstream file(root / "stderr.txt");
    std::ostringstream content;
    // A file that is missing or still empty adds nothing, so the result is an empty string and
    // callers can poll for the first output.
    content << file.rdbuf();
    return content.str();
}

std::vector<std::string> ConnectorTest::traceLines() const
{
    std::ifstream file(root / "trace.txt");
    std::vector<std::string> lines;
    // A last line without its newline is returned too, so a read during a write can end in part of
    // an entry.
    for (std::string line; std::getline(file, line);)
        lines.push_back(line);
    return lines;
}

bool ConnectorTest::waitUntil(const std::function<bool()> &done)
{
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    // The condition is tested before the clock, so it runs at least once and once more after the
    // last sleep. It is not called again after it has held, which the waitpid condition relies on:
    // a second call would find no child.
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}
