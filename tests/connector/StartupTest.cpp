#include "ConnectorTest.h"

#include <sys/wait.h>

#include "channel/Channel.h"

namespace {

namespace fs = std::filesystem;

class Startup : public ConnectorTest {};

TEST_F(Startup, StopMessageEndsAnIdleConnectorWithCodeZero)
{
    ASSERT_TRUE(startConnector());
    const int status = stopConnector();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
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

} // namespace
