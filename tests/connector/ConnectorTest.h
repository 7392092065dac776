#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "MainWindowStandIn.h"
#include "channel/Channel.h"
#include "SimDeviceWriter.h"
#include "support/FileBytes.h"
#include "support/TempFolder.h"

// The real corvisklink in a temporary program folder of its own, with the
// simulated device library beside it and devices/ for simulated iPads, a
// private endpoint folder, and a stand-in for the main window registered
// before the connector starts. The connector's standard output (its trace)
// and standard error go to files. Whatever runs is stopped when the test ends.
class ConnectorTest : public testing::Test {
protected:
    ConnectorTest();
    ~ConnectorTest() override;

    // Where the connector's standard output goes.
    enum class Trace {
        File,       // root / "trace.txt", read by traceLines()
        ClosedPipe, // a pipe whose reader has gone
    };
    // Starts the connector process.
    testing::AssertionResult launchConnector(Trace trace = Trace::File);
    // Starts the connector and waits until its window can be found.
    testing::AssertionResult startConnector(Trace trace = Trace::File);
    // Sends the stop message once; the connector's answer.
    std::optional<std::intptr_t> sendStop();
    // Sends the stop message until no connector window is left, as the main
    // window does when it closes, and gives the exit status (waitpid form).
    int stopConnector();
    // Waits for the connector process to end by itself; its status.
    int waitForExit();
    // Ends the connector at once, as a crash or power loss would.
    void killConnector();
    pid_t connectorPid() const { return pid_; }

    static devicelib::SimDeviceSettings iPad(int readDelayMs = 0, int failAfterBytes = -1);
    // Plugs in an iPad without databases and waits for its "6" and "1"; the
    // stand-in is cleared afterwards, so a test sees only its own messages.
    testing::AssertionResult attachIPad(const std::string &serial, const devicelib::SimDeviceSettings &settings);
    void writeDeviceFile(const std::string &serial, const std::string &devicePath, const std::string &bytes);

    // Sends bytes (cbData = their length) to the connector from this thread,
    // which owns no window, and waits for its answer.
    std::optional<std::intptr_t> sendToConnector(const std::string &bytes);
    // The same from a thread of its own.
    std::future<std::optional<std::intptr_t>> sendToConnectorLater(const std::string &bytes);
    std::optional<std::intptr_t> copySong(const std::string &devicePath, const std::filesystem::path &local,
                                          const channel::CopyBinding &binding = {});
    std::future<std::optional<std::intptr_t>> copySongLater(const std::string &devicePath,
                                                            const std::filesystem::path &local,
                                                            const channel::CopyBinding &binding = {});
    // The binding of a run into folder as the run makes it when it starts:
    // local paths that begin with folder's text, and the folder it names now.
    static channel::CopyBinding bindingTo(const std::filesystem::path &folder);
    std::optional<std::intptr_t> terminate();

    // The connector's trace so far, one entry a line.
    std::vector<std::string> traceLines() const;
    // What the connector wrote to its standard error so far.
    std::string errorOutput() const;

    static std::string pattern(std::size_t size, unsigned seed = 1) { return testsupport::patternBytes(size, seed); }
    static testing::AssertionResult fileHolds(const std::filesystem::path &file, const std::string &bytes)
    {
        return testsupport::fileHolds(file, bytes);
    }
    // Waits until done() holds; false after kPatience. For states that only
    // show on disk, such as a copy's local file appearing.
    static bool waitUntil(const std::function<bool()> &done);

    testsupport::TempFolder root;
    const std::filesystem::path programFolder;
    const std::filesystem::path outFolder;
    devicelib::SimDeviceWriter writer;
    std::unique_ptr<MainWindowStandIn> mainWindow;

private:
    bool running() const { return pid_ > 0; }
    platform::WindowHandle connectorWindow() const;

    pid_t pid_ = -1;
};
