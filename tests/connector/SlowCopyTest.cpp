#include "ConnectorTest.h"

#include <sys/wait.h>

#include <csignal>

#include <algorithm>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>

#include "channel/Channel.h"
#include "platform/RuntimeFolder.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kMiB = 1048576;
// Every chunk read waits this long, so what a test does right after a copy
// has started happens while it runs: a copy of n chunks lasts at least n
// times this.
constexpr int kReadDelayMs = 250;

// A running connector with a slow iPad attached.
class SlowCopy : public ConnectorTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(startConnector());
        ASSERT_TRUE(attachIPad("ipad", iPad(kReadDelayMs)));
    }

    // Waits until the copy to local has begun writing, beside it.
    static bool copyStarted(const fs::path &local)
    {
        return waitUntil([&] {
            for (const auto &entry : fs::directory_iterator(local.parent_path()))
                if (entry.path().filename().string().find(local.filename().string()) != std::string::npos)
                    return true;
            return false;
        });
    }
};

TEST_F(SlowCopy, TerminateDuringACopyDeletesItsFileAndTheNextCopyRuns)
{
    writeDeviceFile("ipad", "/long.mp3", pattern(24 * kMiB));
    writeDeviceFile("ipad", "/short.mp3", pattern(10));
    auto request = copySongLater("/long.mp3", outFolder / "long.mp3");
    ASSERT_TRUE(copyStarted(outFolder / "long.mp3"));

    EXPECT_EQ(terminate(), 0);
    EXPECT_EQ(request.get(), 0);
    EXPECT_EQ(mainWindow->texts(), std::vector<std::string>{"3"});
    EXPECT_TRUE(fs::is_empty(outFolder));

    EXPECT_EQ(copySong("/short.mp3", outFolder / "short.mp3"), 0);
    EXPECT_EQ(mainWindow->texts(), (std::vector<std::string>{"3", "2"}));
    EXPECT_TRUE(fileHolds(outFolder / "short.mp3", pattern(10)));
}

TEST_F(SlowCopy, RequestsSentBackToBackAreServedInOrderNeverNested)
{
    const std::string first = pattern(4 * kMiB, 1);
    const std::string second = pattern(kMiB + 3, 2);
    writeDeviceFile("ipad", "/first.mp3", first);
    writeDeviceFile("ipad", "/second.mp3", second);
    auto firstRequest = copySongLater("/first.mp3", outFolder / "first.mp3");
    ASSERT_TRUE(copyStarted(outFolder / "first.mp3"));
    auto secondRequest = copySongLater("/second.mp3", outFolder / "second.mp3");

    EXPECT_EQ(firstRequest.get(), 0);
    EXPECT_EQ(secondRequest.get(), 0);
    EXPECT_EQ(mainWindow->texts(), (std::vector<std::string>{"2", "2"}));
    // One buffer served both: a nested copy would have spoiled the first.
    EXPECT_TRUE(fileHolds(outFolder / "first.mp3", first));
    EXPECT_TRUE(fileHolds(outFolder / "second.mp3", second));
    // The second request was taken up only after the first was answered.
    const auto lines = traceLines();
    const auto firstAnswered = std::find(lines.begin(), lines.end(), "3");
    const auto secondTaken = std::find(lines.begin(), lines.end(), "1/second.mp3");
    ASSERT_NE(secondTaken, lines.end());
    EXPECT_LT(firstAnswered, secondTaken);
    EXPECT_LT(std::find(lines.begin(), lines.end(), "1/first.mp3"), firstAnswered);
}

TEST_F(SlowCopy, StopDuringACopyFinishesAndAnswersItThenEnds)
{
    const std::string song = pattern(4 * kMiB);
    writeDeviceFile("ipad", "/song.mp3", song);
    auto request = copySongLater("/song.mp3", outFolder / "song.mp3");
    ASSERT_TRUE(copyStarted(outFolder / "song.mp3"));

    auto lateRequest = copySongLater("/song.mp3", outFolder / "late.mp3");
    EXPECT_EQ(sendStop(), 0);
    const int status = waitForExit();

    EXPECT_EQ(request.get(), 0);
    EXPECT_EQ(mainWindow->texts(), std::vector<std::string>{"2"});
    EXPECT_TRUE(fileHolds(outFolder / "song.mp3", song));
    // No copy is served after the stop: its sender learns that the window went.
    EXPECT_EQ(lateRequest.get(), std::nullopt);
    EXPECT_FALSE(fs::exists(outFolder / "late.mp3"));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // Its endpoint was removed, not left behind for the next lookup to clear.
    EXPECT_TRUE(fs::is_empty(root / "runtime" /
                             platform::runtimefolder::windowFolderName(channel::kConnectorClass,
                                                                       channel::kConnectorTitle)));
}

TEST_F(SlowCopy, TerminationSignalDuringACopyEndsTheConnectorAsTheStopMessageDoes)
{
    // The session ending (or kill) asks the connector to end: it must not
    // leave a part of the song, a stale endpoint or its sender hanging.
    const std::string song = pattern(4 * kMiB);
    writeDeviceFile("ipad", "/song.mp3", song);
    auto request = copySongLater("/song.mp3", outFolder / "song.mp3");
    ASSERT_TRUE(copyStarted(outFolder / "song.mp3"));

    ASSERT_EQ(::kill(connectorPid(), SIGTERM), 0);
    const int status = waitForExit();

    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(request.get(), 0);
    EXPECT_EQ(mainWindow->texts(), std::vector<std::string>{"2"});
    EXPECT_TRUE(fileHolds(outFolder / "song.mp3", song));
    EXPECT_EQ(std::distance(fs::directory_iterator(outFolder), fs::directory_iterator()), 1);
    EXPECT_TRUE(fs::is_empty(root / "runtime" /
                             platform::runtimefolder::windowFolderName(channel::kConnectorClass,
                                                                       channel::kConnectorTitle)));
}

TEST_F(SlowCopy, ConnectorKilledDuringACopyLeavesNothingUnderTheFinalName)
{
    writeDeviceFile("ipad", "/long.mp3", pattern(24 * kMiB));
    auto request = copySongLater("/long.mp3", outFolder / "long.mp3");
    ASSERT_TRUE(copyStarted(outFolder / "long.mp3"));

    killConnector();
    EXPECT_EQ(request.get(), std::nullopt);
    EXPECT_FALSE(fs::exists(outFolder / "long.mp3"));
}

TEST_F(SlowCopy, AFileThatAppearsUnderTheTargetNameMeanwhileIsLeftAsItWas)
{
    writeDeviceFile("ipad", "/song.mp3", pattern(3 * kMiB));
    const fs::path target = outFolder / "song.mp3";
    auto request = copySongLater("/song.mp3", target);
    ASSERT_TRUE(copyStarted(target));
    std::ofstream(target) << "the user's own";

    EXPECT_EQ(request.get(), 0);
    EXPECT_EQ(mainWindow->texts(), std::vector<std::string>{"2"});
    const auto answer = channel::copyAnswerOf(mainWindow->rawMessages().front());
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->result, channel::CopyResult::TargetTaken);
    EXPECT_EQ(answer->reason, target.string() + ": a file of that name appeared meanwhile");
    EXPECT_TRUE(fileHolds(target, "the user's own"));
    EXPECT_EQ(std::distance(fs::directory_iterator(outFolder), fs::directory_iterator()), 1);
}

TEST_F(SlowCopy, UnplugDuringACopyLeavesNoPartialFileAnswersTwoThenSendsFour)
{
    writeDeviceFile("ipad", "/long.mp3", pattern(24 * kMiB));
    auto request = copySongLater("/long.mp3", outFolder / "long.mp3");
    ASSERT_TRUE(copyStarted(outFolder / "long.mp3"));

    ASSERT_TRUE(writer.unplug("ipad"));
    EXPECT_EQ(request.get(), 0);
    ASSERT_TRUE(mainWindow->waitForCount(2));
    EXPECT_EQ(mainWindow->texts(), (std::vector<std::string>{"2", "4"}));
    EXPECT_TRUE(fs::is_empty(outFolder));
}

TEST_F(SlowCopy, UnplugDuringAChainedRunSendsFourBeforeTheRunsLastAnswer)
{
    // As the main window does: the next song is asked for on each "2", from
    // a thread of its own, after a little work on the window's thread; "4"
    // ends the run.
    constexpr int kSongs = 6;
    for (int i = 0; i < kSongs; ++i)
        writeDeviceFile("ipad", "/song" + std::to_string(i) + ".mp3", pattern(10, i));
    std::mutex mutex;
    std::vector<std::future<std::optional<std::intptr_t>>> requests;
    int next = 0;
    bool lost = false;
    auto requestNext = [&] {
        const std::lock_guard lock(mutex);
        if (lost || next == kSongs)
            return;
        const std::string name = "song" + std::to_string(next++) + ".mp3";
        requests.push_back(copySongLater("/" + name, outFolder / name));
    };
    mainWindow->onReceive([&](const std::string &text) {
        if (text == "4") {
            const std::lock_guard lock(mutex);
            lost = true;
        }
        if (text == "2")
            requestNext();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
    requestNext();
    ASSERT_TRUE(copyStarted(outFolder / "song0.mp3"));
    ASSERT_TRUE(writer.unplug("ipad"));

    ASSERT_TRUE(waitUntil([&] {
        const auto texts = mainWindow->texts();
        return std::find(texts.begin(), texts.end(), "4") != texts.end();
    }));
    // No request is made after the "4": these are all of them.
    std::vector<std::future<std::optional<std::intptr_t>>> made;
    {
        const std::lock_guard lock(mutex);
        made = std::move(requests);
    }
    for (auto &request : made)
        EXPECT_EQ(request.get(), 0);
    mainWindow->onReceive(nullptr);
    const auto texts = mainWindow->texts();
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "2"), static_cast<long>(made.size()));
    EXPECT_NE(texts.back(), "4") << testing::PrintToString(texts);
    EXPECT_TRUE(fs::is_empty(outFolder));
}

TEST_F(SlowCopy, CopyWhoseByteCountDiffersFromTheReportedSizeLeavesNoFile)
{
    // The size is taken before the copy begins; the file changes meanwhile.
    struct Case {
        const char *name;
        std::function<void(const fs::path &)> change;
    };
    const Case cases[] = {
        {"grows", [](const fs::path &file) { std::ofstream(file, std::ios::app) << "more"; }},
        {"shrinks", [](const fs::path &file) { fs::resize_file(file, 2 * kMiB + 10); }},
    };
    for (const auto &[name, change] : cases) {
        SCOPED_TRACE(name);
        mainWindow->clear();
        const std::string devicePath = std::string("/") + name + ".mp3";
        writeDeviceFile("ipad", devicePath, pattern(4 * kMiB));
        auto request = copySongLater(devicePath, outFolder / name);
        ASSERT_TRUE(copyStarted(outFolder / name));
        change(writer.rootFolder("ipad") / (std::string(name) + ".mp3"));

        EXPECT_EQ(request.get(), 0);
        EXPECT_EQ(mainWindow->texts(), std::vector<std::string>{"2"});
        EXPECT_TRUE(fs::is_empty(outFolder));
    }
}

} // namespace
