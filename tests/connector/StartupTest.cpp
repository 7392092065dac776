#include "ConnectorTest.h"

#include <sys/stat.h>
#include <sys/wait.h>

#include "channel/Channel.h"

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
        fs::remove(programFolder / "libcorviskdevice.so");
        if (library)
            fs::copy_file(*library, programFolder / "libcorviskdevice.so");
        ASSERT_TRUE(launchConnector());
        const int status = waitForExit();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << status;
        EXPECT_EQ(platform::findWindow(channel::kConnectorClass, channel::kConnectorTitle), 0u);
    }
}

TEST_F(Startup, WithoutAMainWindowTheConnectorStillFetchesAndCopies)
{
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
    const int status = stopConnector();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST_F(Startup, EndpointFolderOpenToOthersIsSaidOnStderrAndEndsTheStart)
{
    const fs::path endpoints = root / "runtime";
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

} // namespace
