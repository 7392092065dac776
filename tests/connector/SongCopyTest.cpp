/*
 * Checks what a song copy leaves on disk and what the main window is told about it, for copies
 * that succeed, fail or are stopped. The tests write files onto an attached iPad, send the
 * connector a request and compare the local file with the messages received. The answer "2" ends a
 * copy whether or not a file was made, and "3" one that a terminate stopped; the detail after the
 * NUL tells the outcomes of "2" apart. Messages gather in the main window, so tests that loop over
 * cases clear it before each round.
 */
#include "ConnectorTest.h"

#include <sys/stat.h>

#include <fstream>

#include "channel/Channel.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kMiB = 1048576;

// A running connector with an iPad attached (no databases on it).
class SongCopy : public ConnectorTest {
protected:
    void SetUp() override
    {
        // The connector has to run before the iPad is attached to it. A failed ASSERT leaves the
        // set-up at once, and googletest then skips the test body, so no test runs with only one
        // of the two.
        ASSERT_TRUE(startConnector());
        ASSERT_TRUE(attachIPad("ipad", iPad()));
    }
};

TEST_F(SongCopy, CopiesAreByteIdenticalAndAnsweredTwo)
{
    // The smallest song, exactly one MiB, one byte more, and several MiB with a short rest: 1,
    // 1048576, 1048577 and 3145733 bytes. A copy that drops or repeats the last partial piece
    // shows at one of these.
    const std::size_t sizes[] = {1, kMiB, kMiB + 1, 3 * kMiB + 5};
    unsigned seed = 0;
    for (const auto size : sizes) {
        SCOPED_TRACE(size);
        // Each round takes a new seed, 1 to 4, so bytes left over from the song before would not
        // pass for this one.
        const std::string song = pattern(size, ++seed);
        const auto local = outFolder / ("song " + std::to_string(size) + ".m4a");
        writeDeviceFile("ipad", "/iTunes_Control/Music/F00/" + std::to_string(size) + ".m4a", song);
        mainWindow->clear();

        EXPECT_EQ(copySong("/iTunes_Control/Music/F00/" + std::to_string(size) + ".m4a", local), 0);
        // The reply, with its outcome after the NUL, is handled before the
        // request's send returns.
        EXPECT_EQ(mainWindow->rawMessages(), (std::vector<std::string>{{"2\0c", 3}}));
        EXPECT_TRUE(fileHolds(local, song));
    }
}

TEST_F(SongCopy, TraceLinesOfOneCopy)
{
    writeDeviceFile("ipad", "/a.mp3", "abc");
    ASSERT_EQ(copySong("/a.mp3", outFolder / "a.mp3"), 0);
    const auto lines = traceLines();
    const std::vector<std::string> expected = {
        "-1", "1/a.mp3", "2" + (outFolder / "a.mp3").string(), "a1/a.mp3", "a20", "a30", "3"};
    // This has to be an ASSERT: with fewer than the seven expected lines, the iterator computed
    // next would lie before the beginning. Only the tail is compared, because start and attach may
    // have traced lines of their own.
    ASSERT_GE(lines.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(lines.end() - expected.size(), lines.end()), expected);
}

TEST_F(SongCopy, CopiesThatCannotBeMadeLeaveNoFileAndSayWhy)
{
    writeDeviceFile("ipad", "/empty.mp3", "");
    writeDeviceFile("ipad", "/song.mp3", "song");
    struct Case {
        const char *name;
        std::string devicePath;
        fs::path local;
        // Set for one case only, which repeats the path of the case before it. The pending
        // terminate alone changes the answer from "2" with a "w" detail to "3" with none.
        bool terminatePending;
        const char *reply;
        // One letter for the kind of outcome, followed by the reason in words: "m" for the file on
        // the iPad, "w" for the local side.
        std::string detail; // the outcome after the NUL
    };
    const fs::path noFolder = outFolder / "no such folder" / "song.mp3";
    const Case cases[] = {
        {"size 0", "/empty.mp3", outFolder / "empty.mp3", false, "2", "mthe file on the iPad is empty"},
        {"missing device file", "/gone.mp3", outFolder / "gone.mp3", false, "2", "mthe file is not on the iPad"},
        {"local folder missing", "/song.mp3", noFolder, false, "2",
         "w" + noFolder.string() + ": No such file or directory"},
        {"local folder missing, terminate pending", "/song.mp3", noFolder, true, "3", ""},
    };
    for (const auto &[name, devicePath, local, terminatePending, reply, detail] : cases) {
        SCOPED_TRACE(name);
        mainWindow->clear();
        if (terminatePending) {
            ASSERT_EQ(terminate(), 0);
        }
        // The send gives 0 although no copy is made: it tells that the request was handled, not
        // how it went. The outcome is only in the message.
        EXPECT_EQ(copySong(devicePath, local), 0);
        EXPECT_EQ(mainWindow->texts(), std::vector<std::string>{reply});
        EXPECT_EQ(mainWindow->details(), std::vector<std::string>{detail});
        EXPECT_FALSE(fs::exists(local));
    }
    // The device file was closed and the connector serves on.
    mainWindow->clear();
    EXPECT_EQ(copySong("/song.mp3", outFolder / "song.mp3"), 0);
    EXPECT_EQ(mainWindow->texts(), std::vector<std::string>{"2"});
    EXPECT_TRUE(fileHolds(outFolder / "song.mp3", "song"));
}

// A terminate that arrives while no copy runs stays pending until the next request, which uses it
// up. So the first copy is answered "3" and leaves no file, and the second runs in full.
TEST_F(SongCopy, TerminateBetweenCopiesStopsOnlyTheNextOne)
{
    writeDeviceFile("ipad", "/song.mp3", pattern(kMiB + 1));
    EXPECT_EQ(terminate(), 0);
    EXPECT_EQ(mainWindow->texts(), std::vector<std::string>{}); // no reply of its own

    EXPECT_EQ(copySong("/song.mp3", outFolder / "first.mp3"), 0);
    EXPECT_FALSE(fs::exists(outFolder / "first.mp3"));
    EXPECT_EQ(copySong("/song.mp3", outFolder / "second.mp3"), 0);
    EXPECT_TRUE(fileHolds(outFolder / "second.mp3", pattern(kMiB + 1)));
    EXPECT_EQ(mainWindow->texts(), (std::vector<std::string>{"3", "2"}));
}

TEST_F(SongCopy, MarkersAtTheFirstCharacterDoNothing)
{
    writeDeviceFile("ipad", "/song.mp3", "song");
    const std::string ignored[] = {
        "^%$&*^%%^",                                                   // bare terminate marker
        channel::copyRequestBytes("", (outFolder / "song.mp3").string()), // empty device path
        "just some text",
    };
    // Texts that ask for nothing are still taken with 0, so the sender can't tell from the return
    // value that they were ignored. The checks after the loop show it: no message and no file.
    for (const auto &text : ignored)
        EXPECT_EQ(sendToConnector(text + '\0'), 0) << text;
    EXPECT_EQ(mainWindow->texts(), std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(outFolder / "song.mp3"));

    // No terminate became pending.
    EXPECT_EQ(copySong("/song.mp3", outFolder / "song.mp3"), 0);
    EXPECT_EQ(mainWindow->texts(), std::vector<std::string>{"2"});
    EXPECT_TRUE(fileHolds(outFolder / "song.mp3", "song"));
}

// A device whose reads fail after a given number of bytes of a file.
class FailingDevice : public ConnectorTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(startConnector());
        // No read delay, and reads fail after 1.5 MiB (1572864 bytes) of a file. A song of 3 MiB
        // therefore breaks off midway, while one of 100 bytes never reaches the limit.
        ASSERT_TRUE(attachIPad("ipad", iPad(0, static_cast<int>(kMiB + kMiB / 2))));
    }
};

TEST_F(FailingDevice, ReadFailingMidFileLeavesNoPartialFile)
{
    writeDeviceFile("ipad", "/long.mp3", pattern(3 * kMiB));
    writeDeviceFile("ipad", "/short.mp3", pattern(100));

    EXPECT_EQ(copySong("/long.mp3", outFolder / "long.mp3"), 0);
    EXPECT_EQ(mainWindow->texts(), std::vector<std::string>{"2"});
    // A device that stops answering, which the loss of the device explains.
    ASSERT_EQ(mainWindow->details().size(), 1u);
    // Only the letter of the outcome is compared; the reason that follows it is left open.
    EXPECT_EQ(mainWindow->details().front().substr(0, 1), "d");
    EXPECT_FALSE(fs::exists(outFolder / "long.mp3"));

    // The failure belongs to the long file alone: the same connector and device still deliver a
    // song that stays below the limit.
    EXPECT_EQ(copySong("/short.mp3", outFolder / "short.mp3"), 0);
    EXPECT_TRUE(fileHolds(outFolder / "short.mp3", pattern(100)));
}

TEST_F(FailingDevice, FilesLinksAndFifosAtTheLocalPathAreLeftAsTheyWereNeverWrittenThrough)
{
    writeDeviceFile("ipad", "/long.mp3", pattern(3 * kMiB)); // fails mid-file
    writeDeviceFile("ipad", "/short.mp3", pattern(100));
    const fs::path outside = root / "outside.txt";
    enum class Planted { File, Fifo, Link };
    struct Case {
        const char *name;
        Planted planted;
        const char *devicePath;
        channel::CopyResult result;
    };
    // In the last case two things are wrong at once, a taken name and a device that fails midway,
    // and the answer has to name the device.
    const Case cases[] = {
        {"longer file", Planted::File, "/short.mp3", channel::CopyResult::TargetTaken},
        {"fifo", Planted::Fifo, "/short.mp3", channel::CopyResult::TargetTaken},
        {"link, copy succeeds", Planted::Link, "/short.mp3", channel::CopyResult::TargetTaken},
        {"link, copy fails", Planted::Link, "/long.mp3", channel::CopyResult::DeviceFailed},
    };
    for (const auto &[name, planted, devicePath, result] : cases) {
        SCOPED_TRACE(name);
        mainWindow->clear();
        // Written afresh for each round. A copy that followed the link would change this file,
        // which lies outside the output folder.
        std::ofstream(outside) << "outside";
        // The case's name is also the file's name, so no round meets what an earlier one planted,
        // and the four cases leave the four entries counted at the end.
        const fs::path local = outFolder / name;
        if (planted == Planted::File)
            std::ofstream(local) << pattern(4 * kMiB, 99);
        else if (planted == Planted::Fifo)
            ASSERT_EQ(::mkfifo(local.c_str(), 0600), 0);
        else
            fs::create_symlink(outside, local);

        EXPECT_EQ(copySong(devicePath, local), 0);
        EXPECT_EQ(mainWindow->texts(), std::vector<std::string>{"2"});
        const auto answer = channel::copyAnswerOf(mainWindow->rawMessages().front());
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->result, result);
        EXPECT_TRUE(fileHolds(outside, "outside"));
        switch (planted) {
        case Planted::File:
            EXPECT_TRUE(fileHolds(local, pattern(4 * kMiB, 99)));
            break;
        case Planted::Fifo:
            // symlink_status looks at the entry itself and doesn't open it; opening a fifo to read
            // its content would wait for a writer.
            EXPECT_TRUE(fs::is_fifo(fs::symlink_status(local)));
            break;
        case Planted::Link:
            EXPECT_TRUE(fs::is_symlink(local));
            break;
        }
    }
    // Nothing of the copies is left beside them.
    EXPECT_EQ(std::distance(fs::directory_iterator(outFolder), fs::directory_iterator()), 4);
}

} // namespace
