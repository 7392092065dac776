// Songs copied from an iPad whose file service hangs or drops its connection.
#include <cstdlib>
#include <string>
#include <vector>

#include "ConnectorTest.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kMiB = 1048576;
constexpr std::size_t kSongBytes = 3 * kMiB + 5;
// Not on a chunk boundary: the resumed copy must pick up mid-chunk.
constexpr int kFaultAt = static_cast<int>(kMiB + kMiB / 2 + 3);

// A connector that waits answerMs for the iPad to answer, with an iPad attached.
class DeviceFaultCopy : public ConnectorTest {
protected:
    ~DeviceFaultCopy() override { ::unsetenv("CORVISKLINK_DEVICE_ANSWER_MS"); }

    testing::AssertionResult start(const devicelib::SimDeviceSettings &settings, const char *answerMs = "300")
    {
        ::setenv("CORVISKLINK_DEVICE_ANSWER_MS", answerMs, 1);
        if (auto started = startConnector(); !started)
            return started;
        return attach(settings);
    }

    testing::AssertionResult attach(const devicelib::SimDeviceSettings &settings)
    {
        if (auto attached = attachIPad("ipad", settings); !attached)
            return attached;
        writer.writeFile("ipad", "/song.mp3", pattern(kSongBytes, 7));
        writer.writeFile("ipad", "/short.mp3", pattern(kMiB, 8));
        return testing::AssertionSuccess();
    }
};

TEST_F(DeviceFaultCopy, StalledReadFailsTheSongWithTheBoundAndTheNextIsCopied)
{
    devicelib::SimDeviceSettings settings = iPad();
    settings.stallAfterBytes = kFaultAt;
    ASSERT_TRUE(start(settings));

    EXPECT_EQ(copySong("/song.mp3", outFolder / "song.mp3"), 0);
    EXPECT_EQ(mainWindow->texts(), std::vector<std::string>{"2"});
    EXPECT_EQ(mainWindow->details(), std::vector<std::string>{"dthe iPad did not answer for 0.3 s"});
    EXPECT_FALSE(fs::exists(outFolder / "song.mp3"));

    mainWindow->clear();
    EXPECT_EQ(copySong("/short.mp3", outFolder / "short.mp3"), 0);
    EXPECT_EQ(mainWindow->texts(), std::vector<std::string>{"2"});
    EXPECT_TRUE(fileHolds(outFolder / "short.mp3", pattern(kMiB, 8)));
}

TEST_F(DeviceFaultCopy, TerminateDuringAStalledReadIsTakenOnceTheReadGivesUp)
{
    devicelib::SimDeviceSettings settings = iPad();
    settings.stallAfterBytes = 0;
    // Long enough for the test to see the read begin and send its request.
    ASSERT_TRUE(start(settings, "5000"));
    auto request = copySongLater("/song.mp3", outFolder / "song.mp3");
    // Waits in the queue behind the stalled read, not behind libimobiledevice's minutes.
    ASSERT_TRUE(waitUntil([&] {
        for (const auto &line : traceLines())
            if (line == "a30")
                return true;
        return false;
    }));
    EXPECT_EQ(terminate(), 0);
    EXPECT_EQ(request.get(), 0);
    EXPECT_EQ(mainWindow->texts(), std::vector<std::string>{"3"});
    EXPECT_TRUE(fs::is_empty(outFolder));
}

// The iPad stays; only its file connection goes in the middle of a song.
TEST_F(DeviceFaultCopy, DroppedConnectionIsResumedOnceWhereTheSongStopped)
{
    struct Case {
        const char *name;
        int drops;
        const char *detail; // of the song's answer
        bool copied;
    };
    const Case cases[] = {
        {"one drop", 1, "c", true},
        {"a second drop", 2, "dthe iPad's file connection dropped again (result 10)", false},
    };
    bool first = true;
    for (const auto &[name, drops, detail, copied] : cases) {
        SCOPED_TRACE(name);
        devicelib::SimDeviceSettings settings = iPad();
        settings.dropConnectionAfterBytes = kFaultAt;
        settings.dropConnectionTimes = drops;
        if (first) {
            ASSERT_TRUE(start(settings));
        } else {
            ASSERT_TRUE(writer.unplug("ipad"));
            ASSERT_TRUE(mainWindow->waitForCount(1));
            mainWindow->clear();
            ASSERT_TRUE(attach(settings));
        }
        first = false;
        const fs::path local = outFolder / (std::string(name) + ".mp3");

        EXPECT_EQ(copySong("/song.mp3", local), 0);
        EXPECT_EQ(mainWindow->texts(), std::vector<std::string>{"2"});
        EXPECT_EQ(mainWindow->details(), std::vector<std::string>{detail});
        if (copied)
            EXPECT_TRUE(fileHolds(local, pattern(kSongBytes, 7)));
        else
            EXPECT_FALSE(fs::exists(local));

        // The connection that serves the copies now works.
        mainWindow->clear();
        EXPECT_EQ(copySong("/short.mp3", outFolder / "short.mp3"), 0);
        EXPECT_EQ(mainWindow->details(), std::vector<std::string>{"c"});
        EXPECT_TRUE(fileHolds(outFolder / "short.mp3", pattern(kMiB, 8)));
        fs::remove(outFolder / "short.mp3");
    }
}

} // namespace
