#include "core/CopyRun.h"

#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "MessageTestSupport.h"
#include "channel/Channel.h"
#include "core/CopyNaming.h"
#include "core/CopyReport.h"
#include "core/TMessageThread.h"
#include "library/iPadcomponent.h"
#include "platform/LocalText.h"
#include "platform/ProcessStarter.h"
#include "support/FileBytes.h"
#include "support/SimulatedIPad.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;
using core::TCopyOutcome;
using core::TCopyRunEnd;

namespace {

constexpr const char *kSerial = "ipad-1";

// The owner of the run, as the main window would be: records what the run
// tells it and keeps a copy of the report.
class RecordingHost : public core::TCopyRunHost {
public:
    platform::WindowHandle FindConnector() override
    {
        return platform::findWindow(channel::kConnectorClass, channel::kConnectorTitle);
    }
    platform::WindowHandle OwnWindow() const override { return window; }
    void SongRequested(int index) override { requested.push_back(index); }
    void SongAnswered(int index, TCopyOutcome outcome) override { answered.emplace_back(index, outcome); }
    void RunEnded(TCopyRunEnd end) override
    {
        ends.push_back(end);
        reportTitles.clear();
        reportPaths.clear();
        reportReasons.clear();
        sharedReasons.clear();
        for (const core::TCopyEntry &entry : run->Entries()) {
            reportTitles.push_back(entry.Title);
            reportPaths.emplace_back(core::ResultText(entry));
            reportReasons.push_back(entry.Reason);
            sharedReasons.push_back(entry.SharedReason);
        }
        failureList = core::FailureList(*run);
    }

    const core::TCopyRun *run = nullptr;
    platform::WindowHandle window = 0;
    std::vector<int> requested;
    std::vector<std::pair<int, TCopyOutcome>> answered;
    std::vector<TCopyRunEnd> ends;
    std::vector<std::string> reportTitles;
    std::vector<std::string> reportPaths;
    std::vector<std::string> reportReasons;
    std::vector<bool> sharedReasons;
    std::string failureList;
};

struct Song {
    std::string title;
    std::string location;   // as the database holds it
    std::string bytes = {}; // on the device; empty: no such file there
    std::string artist = {};
    std::string album = {};
    std::uint32_t track = 0;
};

TSong record(const Song &song, std::int32_t id)
{
    TSong record;
    record.Title = platform::localToUtf16(song.title);
    record.Location = platform::localToUtf16(song.location);
    record.Artist = platform::localToUtf16(song.artist);
    record.Album = platform::localToUtf16(song.album);
    record.SongId = id;
    record.Details.FileSize = static_cast<std::uint32_t>(song.bytes.size());
    record.Details.TrackNumber = song.track;
    return record;
}

// The real connector in a program folder of its own with simulated iPads,
// and a main window on the test's thread that hands the connector's codes to
// a copy run, as the main window's receiver does.
class CopyRunTest : public MessageTest {
protected:
    CopyRunTest() : programFolder(root / "program"), outFolder(root / "out"), writer(programFolder) {}

    void SetUp() override
    {
        MessageTest::SetUp();
        fs::create_directories(programFolder / "devices");
        fs::create_directories(outFolder);
        fs::copy_file(CONNECTOR_PROGRAM, programFolder / "corvisklink");
        fs::copy_file(SIM_DEVICE_LIBRARY, programFolder / "libcorviskdevice.so");
        host.run = &run;
        // Before the connector starts: it looks the main window up once.
        host.window = ownWindow(channel::kMainWindowClass, channel::kMainWindowTitle,
                                [this](platform::WindowHandle, std::uint32_t message, std::uintptr_t,
                                       std::intptr_t lParam) { return receive(message, lParam); });
        ASSERT_TRUE(platform::startProcess((programFolder / "corvisklink").string(), ""));
        ASSERT_TRUE(pumpUntil([this] { return host.FindConnector() != 0; }));
    }

    void TearDown() override
    {
        // As the main window closes: stop messages until no connector is left.
        EXPECT_TRUE(pumpUntil([this] {
            platform::sendMessage(host.FindConnector(), channel::kDestroyMessage, channel::kStopWParam,
                                  channel::kStopLParam);
            return host.FindConnector() == 0;
        }));
        EXPECT_TRUE(core::TMessageThread::WaitForAll(kPatience));
        MessageTest::TearDown();
    }

    std::intptr_t receive(std::uint32_t message, std::intptr_t lParam)
    {
        if (message != platform::WM_COPYDATA)
            return 0;
        const auto code = channel::parseMainWindowCode(copyDataText(lParam));
        if (!code)
            return 0;
        codes.push_back(static_cast<char>(*code));
        switch (*code) {
        case channel::Code::PlainDatabaseCopied:
        case channel::Code::CompressedDatabaseCopied:
            libraryLoaded = true;
            break;
        case channel::Code::CopyServed: {
            const auto *record = reinterpret_cast<const platform::CopyDataStruct *>(lParam);
            run.OnCopyServed(libraryLoaded,
                             channel::copyAnswerOf({static_cast<const char *>(record->lpData), record->cbData}));
            break;
        }
        case channel::Code::CopyTerminated:
            run.OnCopyTerminated();
            break;
        case channel::Code::DeviceDetached:
            libraryLoaded = false;
            run.OnDeviceDetached();
            break;
        case channel::Code::DeviceConnected:
        case channel::Code::LibraryUnavailable:
            break;
        }
        return 0;
    }

    // Puts the songs' files on a simulated iPad and plugs it in.
    void attach(const std::vector<Song> &songs, int readDelayMs = 0)
    {
        for (const auto &song : songs) {
            if (!song.bytes.empty()) {
                ASSERT_TRUE(writer.writeFile(kSerial, core::DevicePath(song.location), song.bytes));
            }
        }
        ASSERT_TRUE(writer.plugIn(kSerial, testsupport::iPadSettings(readDelayMs)));
        ASSERT_TRUE(pumpUntil([this] { return libraryLoaded; }));
    }

    void queue(const std::vector<Song> &songs, const core::TCopySettings &settings = {})
    {
        run.EmptyQueue();
        std::int32_t id = 100;
        for (const auto &song : songs)
            run.QueueSong(record(song, ++id), song.title, outFolder.string(), settings);
    }

    // Each song to "<subfolder>/<title>.mp3", skipping songs already there.
    void queueSkipping(const std::vector<Song> &songs, const std::string &subfolder = "Band/Album")
    {
        run.EmptyQueue();
        std::int32_t id = 100;
        for (const auto &song : songs)
            run.QueueSong(record(song, ++id), song.title, out(subfolder + "/" + song.title + ".mp3"), true);
    }

    void runToTheEnd()
    {
        ASSERT_TRUE(run.Start(outFolder.string()));
        ASSERT_TRUE(pumpUntil([this] { return !host.ends.empty(); }));
    }

    // Until every request of the run has been answered: late replies are in.
    void settle()
    {
        EXPECT_TRUE(pumpUntil([] { return core::TMessageThread::WaitForAll(std::chrono::milliseconds(0)); }));
    }

    std::string out(const std::string &name) const { return (outFolder / name).string(); }
    std::vector<std::string> outFiles() const { return testsupport::fileNamesIn(outFolder); }

    // Each song to the path below the out folder given with it.
    void queueInto(const std::vector<std::pair<Song, std::string>> &songs)
    {
        run.EmptyQueue();
        std::int32_t id = 100;
        for (const auto &[song, path] : songs)
            run.QueueSong(record(song, ++id), song.title, out(path), false);
    }

    // The connector's process.
    pid_t connectorProcess() const
    {
        std::error_code error;
        for (const auto &entry : fs::directory_iterator("/proc", error))
            if (fs::read_symlink(entry.path() / "exe", error) == programFolder / "corvisklink")
                return static_cast<pid_t>(std::stoi(entry.path().filename().string()));
        return 0;
    }

    testsupport::TempFolder root;
    const fs::path programFolder;
    const fs::path outFolder;
    devicelib::SimDeviceWriter writer;
    RecordingHost host;
    core::TCopyRun run{host};
    bool libraryLoaded = false;
    std::vector<char> codes;
};

std::string song(int n) { return ":iTunes_Control:Music:F0" + std::to_string(n % 10) + ":S" + std::to_string(n); }

TEST_F(CopyRunTest, RunCopiesEverySongIntoAFileNamedAfterItsTitle)
{
    std::string longTitle;
    for (int i = 0; i < 100; ++i)
        longTitle += "€";
    const std::vector<Song> songs = {
        {"Yesterday", song(1) + ".mp3", testsupport::patternBytes(300000, 1)},
        {"Yesterday", song(2) + ".mp3", testsupport::patternBytes(2500000, 2)}, // three chunks
        {"AC/DC: Back?", song(3) + ".m4a", testsupport::patternBytes(1000, 3)},
        {"Demo", song(4), testsupport::patternBytes(1000, 4)},
        {"?*:", song(5) + ".mp3", testsupport::patternBytes(1000, 5)},
        {"<>", song(6) + ".mp3", testsupport::patternBytes(1000, 6)},
        {"Taken", song(7) + ".mp3", testsupport::patternBytes(1000, 7)},
        {"Gone", song(8) + ".mp3", ""},
        {longTitle, song(9) + ".mp3", testsupport::patternBytes(1000, 9)},
    };
    std::ofstream(out("Taken.mp3")) << "mine";
    std::ofstream(out("Taken(1).mp3")) << "mine too";
    attach(songs);
    queue(songs);
    runToTheEnd();

    const std::string longName = longTitle.substr(0, 83 * 3) + ".mp3"; // whole characters, 253 bytes
    const std::vector<std::string> expected = {
        out("Yesterday.mp3"), out("Yesterday(1).mp3"), out("ACDC Back.m4a"), out("Demo"), out("S5.mp3"),
        out("S6.mp3"),        out("Taken(2).mp3"),     std::string(core::kCopyFailedText), out(longName)};
    EXPECT_EQ(host.ends, std::vector{TCopyRunEnd::Finished});
    EXPECT_EQ(host.reportPaths, expected);
    ASSERT_EQ(host.reportTitles.size(), songs.size());
    for (std::size_t i = 0; i < songs.size(); ++i) {
        EXPECT_EQ(host.reportTitles[i], songs[i].title);
        if (!songs[i].bytes.empty()) {
            EXPECT_TRUE(testsupport::fileHolds(expected[i], songs[i].bytes));
        }
    }
    EXPECT_TRUE(testsupport::fileHolds(out("Taken.mp3"), "mine"));
    EXPECT_TRUE(testsupport::fileHolds(out("Taken(1).mp3"), "mine too"));
    EXPECT_EQ(host.requested, (std::vector{0, 1, 2, 3, 4, 5, 6, 7, 8}));
    ASSERT_EQ(host.answered.size(), songs.size());
    EXPECT_EQ(host.answered[7], std::pair(7, TCopyOutcome::Failed));
    EXPECT_EQ(host.answered[8], std::pair(8, TCopyOutcome::Copied));
    // Emptied once the report has been read; CopyIndex stays.
    EXPECT_TRUE(run.Entries().empty());
    EXPECT_FALSE(run.CopyInProgress());
    EXPECT_EQ(run.CopyIndex(), 9);
}

TEST_F(CopyRunTest, StopDuringTheFirstSongTerminatesEveryEntryAndLeavesNoPartialFile)
{
    const std::vector<Song> songs = {{"One", song(1) + ".mp3", testsupport::patternBytes(4 << 20, 1)},
                                     {"Two", song(2) + ".mp3", testsupport::patternBytes(1000, 2)},
                                     {"Three", song(3) + ".mp3", testsupport::patternBytes(1000, 3)}};
    attach(songs, 100);
    queue(songs);
    ASSERT_TRUE(run.Start(outFolder.string()));
    // The connector is writing the first song.
    ASSERT_TRUE(pumpUntil([&] { return testsupport::beingWritten(out("One.mp3")); }));
    EXPECT_TRUE(run.Terminate());
    EXPECT_FALSE(run.CopyInProgress());
    ASSERT_TRUE(pumpUntil([this] { return !host.ends.empty(); }));
    settle();

    EXPECT_EQ(host.ends, std::vector{TCopyRunEnd::Terminated});
    EXPECT_EQ(host.reportPaths, std::vector<std::string>(3, std::string(core::kCopyTerminatedText)));
    EXPECT_TRUE(outFiles().empty());
}

TEST_F(CopyRunTest, FileMadeUnderTheTargetNameDuringTheCopyStaysAndTheSongFails)
{
    const std::vector<Song> songs = {{"One", song(1) + ".mp3", testsupport::patternBytes(3 << 20, 1)},
                                     {"Two", song(2) + ".mp3", testsupport::patternBytes(1000, 2)}};
    attach(songs, 100);
    queue(songs);
    ASSERT_TRUE(run.Start(outFolder.string()));
    ASSERT_TRUE(pumpUntil([&] { return testsupport::beingWritten(out("One.mp3")); }));
    std::ofstream(out("One.mp3")) << "made meanwhile";
    ASSERT_TRUE(pumpUntil([this] { return !host.ends.empty(); }));

    EXPECT_EQ(host.ends, std::vector{TCopyRunEnd::Finished});
    EXPECT_EQ(host.reportPaths, (std::vector<std::string>{std::string(core::kCopyFailedText), out("Two.mp3")}));
    ASSERT_EQ(host.reportReasons.size(), 2u);
    EXPECT_EQ(host.reportReasons[0], out("One.mp3") + ": a file of that name appeared meanwhile");
    EXPECT_TRUE(testsupport::fileHolds(out("One.mp3"), "made meanwhile"));
    EXPECT_TRUE(testsupport::fileHolds(out("Two.mp3"), songs[1].bytes));
    EXPECT_EQ(outFiles(), (std::vector<std::string>{"One.mp3", "Two.mp3"}));
}

TEST_F(CopyRunTest, DeviceLostDuringTheThirdOfFiveSongsEndsTheRunOnceFromThatSongOn)
{
    std::vector<Song> songs;
    for (int n = 1; n <= 5; ++n)
        songs.push_back({"Song " + std::to_string(n), song(n) + ".mp3", testsupport::patternBytes(3 << 20, n)});
    attach(songs, 100);
    queue(songs);
    ASSERT_TRUE(run.Start(outFolder.string()));
    ASSERT_TRUE(pumpUntil([&] { return testsupport::beingWritten(out("Song 3.mp3")); }));
    ASSERT_TRUE(writer.unplug(kSerial));
    ASSERT_TRUE(pumpUntil([this] { return !host.ends.empty(); }));
    settle();

    const std::string lost(core::kLostConnectionText);
    EXPECT_EQ(host.ends, std::vector{TCopyRunEnd::Lost});
    EXPECT_EQ(host.reportPaths, (std::vector<std::string>{out("Song 1.mp3"), out("Song 2.mp3"), lost, lost, lost}));
    EXPECT_TRUE(testsupport::fileHolds(out("Song 1.mp3"), songs[0].bytes));
    EXPECT_TRUE(testsupport::fileHolds(out("Song 2.mp3"), songs[1].bytes));
    EXPECT_EQ(outFiles(), (std::vector<std::string>{"Song 1.mp3", "Song 2.mp3"}));
}

// Only the copies that the loss of the iPad cut off are "Lost": a song that
// failed for a reason of its own (not on the iPad) keeps its failure.
TEST_F(CopyRunTest, DeviceLostRightAfterASongThatIsNotThereLeavesThatSongFailed)
{
    const std::vector<Song> songs = {{"One", song(1) + ".mp3", testsupport::patternBytes(1000, 1)},
                                     {"Gone", song(2) + ".mp3", ""},
                                     {"Three", song(3) + ".mp3", testsupport::patternBytes(3 << 20, 3)},
                                     {"Four", song(4) + ".mp3", testsupport::patternBytes(1000, 4)}};
    attach(songs, 100);
    queue(songs);
    ASSERT_TRUE(run.Start(outFolder.string()));
    ASSERT_TRUE(pumpUntil([&] { return testsupport::beingWritten(out("Three.mp3")); }));
    ASSERT_TRUE(writer.unplug(kSerial));
    ASSERT_TRUE(pumpUntil([this] { return !host.ends.empty(); }));
    settle();

    const std::string lost(core::kLostConnectionText);
    EXPECT_EQ(host.ends, std::vector{TCopyRunEnd::Lost});
    EXPECT_EQ(host.reportPaths,
              (std::vector<std::string>{out("One.mp3"), std::string(core::kCopyFailedText), lost, lost}));
    // Each entry told once, in order, with the outcome the report shows.
    EXPECT_EQ(host.answered, (std::vector<std::pair<int, TCopyOutcome>>{{0, TCopyOutcome::Copied},
                                                                         {1, TCopyOutcome::Failed},
                                                                         {2, TCopyOutcome::Lost},
                                                                         {3, TCopyOutcome::Lost}}));
    // The log's line counts every song not copied, the lost ones too (with
    // what the read that broke off said).
    EXPECT_TRUE(host.failureList.starts_with(
        "3 of 4 songs not copied: Gone (the file is not on the iPad); 2 songs: Lost iPad Connection."))
        << host.failureList;
}

// A Stop whose terminate reaches the connector while it answers the last
// song stays pending there; the next run must not be stopped by it.
TEST_F(CopyRunTest, StopThatCameTooLateForTheLastSongDoesNotStopTheNextRun)
{
    const std::vector<Song> first = {{"First", song(1) + ".mp3", testsupport::patternBytes(1000, 1)}};
    const std::vector<Song> second = {{"Second", song(2) + ".mp3", testsupport::patternBytes(1000, 2)}};
    std::vector<Song> both = first;
    both.push_back(second.front());
    attach(both);
    queue(first);
    ASSERT_TRUE(run.Start(outFolder.string()));
    // The reply "2" has arrived but is not handled yet: the copy is done.
    pollfd descriptor{platform::messageDescriptor(), POLLIN, 0};
    ASSERT_EQ(::poll(&descriptor, 1, static_cast<int>(std::chrono::milliseconds(kPatience).count())), 1);
    EXPECT_TRUE(run.Terminate()); // taken in by the connector while it waits for its "2" to be handled
    ASSERT_TRUE(pumpUntil([this] { return !host.ends.empty(); }));
    ASSERT_EQ(host.ends, std::vector{TCopyRunEnd::Finished});

    queue(second);
    host.ends.clear();
    runToTheEnd();
    EXPECT_EQ(host.ends, std::vector{TCopyRunEnd::Finished});
    EXPECT_EQ(host.reportPaths, std::vector{out("Second.mp3")});
    EXPECT_TRUE(testsupport::fileHolds(out("Second.mp3"), second.front().bytes));
}

TEST_F(CopyRunTest, LocationHoldingTheChannelsMarkersIsNotAskedForAndTheRunGoesOn)
{
    // Locations from a damaged or hostile device: asked for, the first would
    // reach the connector as a terminate request, the second as a copy of
    // another file to another place.
    const std::string terminating = song(2) + std::string(channel::kTerminateMarker) + ".mp3";
    const std::string splitting = song(3) + std::string(channel::kCopySeparator) + ".mp3";
    const std::vector<Song> songs = {{"One", song(1) + ".mp3", testsupport::patternBytes(1000, 1)},
                                     {"Two", terminating, testsupport::patternBytes(1000, 2)},
                                     {"Three", splitting, testsupport::patternBytes(1000, 3)},
                                     {"Four", song(4) + ".mp3", testsupport::patternBytes(1000, 4)}};
    attach(songs);
    queue(songs);
    runToTheEnd();
    EXPECT_EQ(host.ends, std::vector{TCopyRunEnd::Finished});
    const std::vector<std::string> expected = {out("One.mp3"), std::string(core::kCopyFailedText),
                                               std::string(core::kCopyFailedText), out("Four.mp3")};
    EXPECT_EQ(host.reportPaths, expected);
    EXPECT_EQ(outFiles(), (std::vector<std::string>{"Four.mp3", "One.mp3"}));

    // A run of such songs only ends at once.
    queue({songs[1]});
    host.ends.clear();
    ASSERT_TRUE(run.Start(outFolder.string()));
    EXPECT_EQ(host.ends, std::vector{TCopyRunEnd::Finished});
    EXPECT_EQ(host.reportPaths, std::vector{std::string(core::kCopyFailedText)});
    EXPECT_FALSE(run.CopyInProgress());
}

// A song whose file is there with its size, from an earlier run, is not
// asked for again; a file of another size under its name is another song's.
TEST_F(CopyRunTest, SecondRunFindsEverySongAlreadyThereAndAsksForNone)
{
    const std::vector<Song> songs = {{"Intro", song(1) + ".mp3", testsupport::patternBytes(3000, 1)},
                                     {"Intro", song(2) + ".mp3", testsupport::patternBytes(2000, 2)},
                                     {"Intro", song(3) + ".mp3", testsupport::patternBytes(3000, 3)},
                                     {"Song", song(4) + ".mp3", testsupport::patternBytes(1000, 4)}};
    attach(songs);
    queueSkipping(songs);
    runToTheEnd();
    const std::vector<std::string> firstPaths = {out("Band/Album/Intro.mp3"), out("Band/Album/Intro(1).mp3"),
                                                 out("Band/Album/Intro(2).mp3"), out("Band/Album/Song.mp3")};
    EXPECT_EQ(host.reportPaths, firstPaths);
    for (std::size_t i = 0; i < songs.size(); ++i) {
        EXPECT_TRUE(testsupport::fileHolds(firstPaths[i], songs[i].bytes));
    }

    // Another song of that name and a size of its own.
    std::vector<Song> again = songs;
    again.push_back({"Song", song(5) + ".mp3", testsupport::patternBytes(1500, 5)});
    ASSERT_TRUE(writer.writeFile(kSerial, core::DevicePath(again.back().location), again.back().bytes));
    host.ends.clear();
    host.requested.clear();
    host.answered.clear();
    queueSkipping(again);
    runToTheEnd();
    const std::string there(core::kAlreadyThereText);
    EXPECT_EQ(host.ends, std::vector{TCopyRunEnd::Finished});
    EXPECT_EQ(host.reportPaths, (std::vector<std::string>{there, there, there, there, out("Band/Album/Song(1).mp3")}));
    EXPECT_EQ(host.requested, std::vector{4});
    EXPECT_EQ(host.answered, (std::vector<std::pair<int, TCopyOutcome>>{{0, TCopyOutcome::AlreadyThere},
                                                                         {1, TCopyOutcome::AlreadyThere},
                                                                         {2, TCopyOutcome::AlreadyThere},
                                                                         {3, TCopyOutcome::AlreadyThere},
                                                                         {4, TCopyOutcome::Copied}}));
    EXPECT_TRUE(testsupport::fileHolds(out("Band/Album/Song(1).mp3"), again.back().bytes));
    EXPECT_EQ(testsupport::fileNamesIn(outFolder / "Band/Album"),
              (std::vector<std::string>{"Intro(1).mp3", "Intro(2).mp3", "Intro.mp3", "Song(1).mp3", "Song.mp3"}));
}

// Only a regular file of the song's size is the song already there: a link
// to one elsewhere, a fifo or a folder of that name is not, and the song is
// copied beside it.
// Where the library gives no size (a current iPad's often does not) or a
// wrong one, the device file's own size tells whether the file found at the
// song's name is the song: a second run then copies nothing again, while a
// file of another size there is still another song's.
TEST_F(CopyRunTest, TheDeviceFilesSizeDecidesWhereTheLibraryCannot)
{
    // The device's files are 1000 bytes each.
    const std::vector<Song> songs = {{"None", song(1) + ".wav", testsupport::patternBytes(1000, 1)},
                                     {"Wrong", song(2) + ".wav", testsupport::patternBytes(1000, 2)},
                                     {"Other", song(3) + ".wav", testsupport::patternBytes(1000, 3)}};
    const std::uint32_t librarySizes[] = {0, 1234, 0};
    attach(songs);
    fs::create_directories(outFolder / "Band/Album");
    std::ofstream(outFolder / "Band/Album/Other.mp3", std::ios::binary) << std::string(999, 'x');
    const auto queueAll = [&] {
        run.EmptyQueue();
        for (std::size_t i = 0; i < songs.size(); ++i) {
            TSong entry = record(songs[i], static_cast<std::int32_t>(101 + i));
            entry.Details.FileSize = librarySizes[i];
            run.QueueSong(entry, songs[i].title, out("Band/Album/" + songs[i].title + ".mp3"), true);
        }
    };
    queueAll();
    runToTheEnd();
    const std::vector<std::string> paths = {out("Band/Album/None.mp3"), out("Band/Album/Wrong.mp3"),
                                            out("Band/Album/Other(1).mp3")};
    EXPECT_EQ(host.reportPaths, paths);

    host.ends.clear();
    host.requested.clear();
    host.answered.clear();
    queueAll();
    runToTheEnd();
    const std::string there(core::kAlreadyThereText);
    EXPECT_EQ(host.reportPaths, std::vector<std::string>(3, there));
    // Asked for, as only the device could tell; answered without a copy.
    EXPECT_EQ(host.requested, (std::vector{0, 1, 2}));
    EXPECT_EQ(testsupport::fileNamesIn(outFolder / "Band/Album"),
              (std::vector<std::string>{"None.mp3", "Other(1).mp3", "Other.mp3", "Wrong.mp3"}));
    for (std::size_t i = 0; i < songs.size(); ++i)
        EXPECT_TRUE(testsupport::fileHolds(paths[i], songs[i].bytes));
}

TEST_F(CopyRunTest, ALinkAFifoOrAFolderAtTheNameIsNeverTheSongAlreadyThere)
{
    const std::vector<Song> songs = {{"Linked", song(1) + ".mp3", testsupport::patternBytes(1000, 1)},
                                     {"Fifo", song(2) + ".mp3", testsupport::patternBytes(1000, 2)},
                                     {"Folder", song(3) + ".mp3", testsupport::patternBytes(1000, 3)}};
    attach(songs);
    const fs::path album = outFolder / "Band/Album";
    fs::create_directories(album);
    std::ofstream(root / "elsewhere.mp3", std::ios::binary) << songs[0].bytes;
    fs::create_symlink(root / "elsewhere.mp3", album / "Linked.mp3");
    ASSERT_EQ(::mkfifo((album / "Fifo.mp3").c_str(), 0600), 0);
    fs::create_directory(album / "Folder.mp3");
    queueSkipping(songs);
    runToTheEnd();
    EXPECT_EQ(host.reportPaths, (std::vector<std::string>{out("Band/Album/Linked(1).mp3"), out("Band/Album/Fifo(1).mp3"),
                                                          out("Band/Album/Folder(1).mp3")}));
    for (std::size_t i = 0; i < songs.size(); ++i)
        EXPECT_TRUE(testsupport::fileHolds(host.reportPaths[i], songs[i].bytes));
}

// An unplug cuts a run short; the same run again copies only what is missing.
TEST_F(CopyRunTest, RunCutShortByAnUnplugIsResumedByRunningItAgain)
{
    std::vector<Song> songs;
    for (int n = 1; n <= 4; ++n)
        songs.push_back({"Song " + std::to_string(n), song(n) + ".mp3", testsupport::patternBytes(3 << 20, n)});
    attach(songs, 100);
    queueSkipping(songs, "A");
    ASSERT_TRUE(run.Start(outFolder.string()));
    ASSERT_TRUE(pumpUntil([&] { return testsupport::beingWritten(out("A/Song 3.mp3")); }));
    ASSERT_TRUE(writer.unplug(kSerial));
    ASSERT_TRUE(pumpUntil([this] { return !host.ends.empty(); }));
    settle();
    ASSERT_EQ(host.ends, std::vector{TCopyRunEnd::Lost});

    libraryLoaded = false;
    attach(songs);
    host.ends.clear();
    host.requested.clear();
    queueSkipping(songs, "A");
    runToTheEnd();
    const std::string there(core::kAlreadyThereText);
    EXPECT_EQ(host.ends, std::vector{TCopyRunEnd::Finished});
    EXPECT_EQ(host.reportPaths, (std::vector<std::string>{there, there, out("A/Song 3.mp3"), out("A/Song 4.mp3")}));
    EXPECT_EQ(host.requested, (std::vector{2, 3}));
    for (int n = 0; n < 4; ++n) {
        EXPECT_TRUE(testsupport::fileHolds(out("A/Song " + std::to_string(n + 1) + ".mp3"), songs[n].bytes));
    }
    EXPECT_EQ(testsupport::fileNamesIn(outFolder / "A").size(), 4u);
}

// A folder that cannot be made fails its songs, not the run.
TEST_F(CopyRunTest, SongWhoseFolderCannotBeMadeFailsAndTheRunGoesOn)
{
    const std::vector<Song> songs = {{"One", song(1) + ".mp3", testsupport::patternBytes(1000, 1)},
                                     {"Two", song(2) + ".mp3", testsupport::patternBytes(1000, 2)}};
    std::ofstream(out("Blocked")) << "a file where a folder should go";
    attach(songs);
    run.EmptyQueue();
    run.QueueSong(record(songs[0], 1), "One", out("Blocked/One.mp3"), false);
    run.QueueSong(record(songs[1], 2), "Two", out("Free/Two.mp3"), false);
    runToTheEnd();
    EXPECT_EQ(host.reportPaths, (std::vector<std::string>{std::string(core::kCopyFailedText), out("Free/Two.mp3")}));
    EXPECT_TRUE(host.reportReasons[0].starts_with("cannot make the folder " + out("Blocked")));
    EXPECT_TRUE(testsupport::fileHolds(out("Free/Two.mp3"), songs[1].bytes));
}

// A link where the run would make a folder, or put there in place of a folder
// it made: the songs going there fail with the reason, the others are
// copied, and nothing is written where the link leads.
TEST_F(CopyRunTest, LinksInTheFolderFailTheirSongsAndNothingLandsWhereTheyLead)
{
    const std::vector<Song> songs = {{"One", song(1) + ".mp3", testsupport::patternBytes(3 << 20, 1)},
                                     {"Two", song(2) + ".mp3", testsupport::patternBytes(1000, 2)},
                                     {"Three", song(3) + ".mp3", testsupport::patternBytes(1000, 3)},
                                     {"Four", song(4) + ".mp3", testsupport::patternBytes(1000, 4)}};
    fs::create_directories(root / "elsewhere");
    fs::create_directory_symlink(root / "elsewhere", outFolder / "Nordlys");
    attach(songs, 100);
    queueInto({{songs[0], "Band/Album/One.mp3"},
               {songs[1], "Band/Album/Two.mp3"},
               {songs[2], "Nordlys/Album/Three.mp3"},
               {songs[3], "Free/Four.mp3"}});
    ASSERT_TRUE(run.Start(outFolder.string()));
    // Band, which the run made, becomes a link while its first song is written.
    ASSERT_TRUE(pumpUntil([&] { return testsupport::beingWritten(out("Band/Album/One.mp3")); }));
    fs::rename(outFolder / "Band", root / "Band moved");
    fs::create_directory_symlink(root / "elsewhere", outFolder / "Band");
    ASSERT_TRUE(pumpUntil([this] { return !host.ends.empty(); }));

    const std::string failed(core::kCopyFailedText);
    EXPECT_EQ(host.ends, std::vector{TCopyRunEnd::Finished});
    EXPECT_EQ(host.reportPaths, (std::vector<std::string>{failed, failed, failed, out("Free/Four.mp3")}));
    EXPECT_EQ(host.reportReasons[1], "cannot make the folder " + out("Band/Album") + ": a link is in the way");
    EXPECT_EQ(host.reportReasons[2], "cannot make the folder " + out("Nordlys/Album") + ": a link is in the way");
    // The first song went into the folder it was begun in, which its name
    // no longer leads to.
    EXPECT_EQ(host.reportReasons[0], out("Band/Album/One.mp3") + ": the copied file is not there");
    EXPECT_TRUE(testsupport::fileHolds(root / "Band moved/Album/One.mp3", songs[0].bytes));
    EXPECT_TRUE(testsupport::fileHolds(out("Free/Four.mp3"), songs[3].bytes));
    EXPECT_TRUE(fs::is_empty(root / "elsewhere"));
}

// The run's folder removed while a song is written: that song and the rest
// fail for it, said once; the folder is not made again, and a run started
// into it then ends at once.
TEST_F(CopyRunTest, FolderRemovedMidRunEndsTheRunWithOneReasonAndIsNeverMadeAgain)
{
    std::vector<Song> songs;
    for (int n = 1; n <= 3; ++n)
        songs.push_back({"Song " + std::to_string(n), song(n) + ".mp3", testsupport::patternBytes(3 << 20, n)});
    attach(songs, 100);
    queueSkipping(songs);
    ASSERT_TRUE(run.Start(outFolder.string()));
    ASSERT_TRUE(pumpUntil([&] { return testsupport::beingWritten(out("Band/Album/Song 1.mp3")); }));
    fs::remove_all(outFolder);
    ASSERT_TRUE(pumpUntil([this] { return !host.ends.empty(); }));
    settle();

    const std::string gone = outFolder.string() + ": the folder has gone";
    EXPECT_EQ(host.ends, std::vector{TCopyRunEnd::Finished});
    EXPECT_EQ(host.reportPaths, std::vector<std::string>(3, std::string(core::kCopyFailedText)));
    EXPECT_EQ(host.reportReasons, std::vector<std::string>(3, gone));
    EXPECT_EQ(host.sharedReasons, std::vector<bool>(3, true));
    EXPECT_EQ(host.failureList, "3 of 3 songs not copied: 3 songs from Song 1 on (" + gone + ")");
    EXPECT_EQ(host.requested, std::vector{0});
    EXPECT_FALSE(fs::exists(outFolder));

    host.ends.clear();
    queueSkipping(songs);
    ASSERT_TRUE(run.Start(outFolder.string()));
    EXPECT_EQ(host.ends, std::vector{TCopyRunEnd::Finished});
    EXPECT_EQ(host.reportReasons,
              std::vector<std::string>(3, "cannot open the folder " + outFolder.string() + ": No such file or directory"));
    EXPECT_FALSE(fs::exists(outFolder));
}

// What a connector cut off left in a folder goes when a run copies into it,
// but nothing a connector still at work is writing, nor what is no such file;
// folders the run made and left empty go when it ends.
TEST_F(CopyRunTest, LeftoversOfCutOffCopiesAndEmptyFoldersOfTheRunAreRemoved)
{
    const std::vector<Song> songs = {{"One", song(1) + ".mp3", testsupport::patternBytes(1000, 1)},
                                     {"Gone", song(2) + ".mp3", ""}};
    attach(songs);
    const pid_t connector = connectorProcess();
    ASSERT_GT(connector, 0);
    const pid_t finished = ::fork();
    if (finished == 0)
        ::_exit(0);
    ::waitpid(finished, nullptr, 0);
    const fs::path album = outFolder / "Band/Album";
    fs::create_directories(album);
    fs::create_directories(outFolder / "Mine");
    const std::string left = ".One.mp3.part-" + std::to_string(finished) + "-0";
    const std::string writing = ".Two.mp3.part-" + std::to_string(connector) + "-0";
    const std::string fifo = ".Three.mp3.part-" + std::to_string(finished) + "-1";
    std::ofstream(album / left) << "part";
    std::ofstream(album / writing) << "part";
    ASSERT_EQ(::mkfifo((album / fifo).c_str(), 0600), 0);
    queueInto({{songs[0], "Band/Album/One.mp3"}, {songs[1], "Other/Album/Gone.mp3"}});
    runToTheEnd();

    EXPECT_EQ(host.reportPaths, (std::vector<std::string>{out("Band/Album/One.mp3"), std::string(core::kCopyFailedText)}));
    EXPECT_EQ(testsupport::fileNamesIn(album), (std::vector<std::string>{fifo, writing, "One.mp3"}));
    EXPECT_EQ(outFiles(), (std::vector<std::string>{"Band", "Mine"}));
}

// On a drive that ignores case (FAT, exFAT, NTFS), "Abba" and "abba" are one
// folder and "Intro.mp3" and "INTRO.mp3" one file: the songs of both go into
// the folder spelt first, each under a name of its own, and a second run
// finds each at its name. Only the first spellings are made here, as on such
// a drive.
TEST_F(CopyRunTest, ArtistsEqualButForCaseShareAFolderAndASecondRunFindsEverySong)
{
    const std::vector<Song> songs = {
        {"Intro", song(1) + ".mp3", testsupport::patternBytes(3000, 1), "Abba", "Gold", 1},
        {"INTRO", song(2) + ".mp3", testsupport::patternBytes(3000, 2), "abba", "GOLD", 1},
        {"Intro", song(3) + ".mp3", testsupport::patternBytes(3000, 3), "ABBA", "Gold", 1},
        {"Outro", song(4) + ".mp3", testsupport::patternBytes(2000, 4), "abba", "gold", 2}};
    const core::TCopySettings settings{core::TCopyLayout::ArtistAlbum, true};
    attach(songs);
    queue(songs, settings);
    runToTheEnd();
    const std::vector<std::string> paths = {out("Abba/Gold/01 Intro.mp3"), out("Abba/Gold/01 INTRO(1).mp3"),
                                            out("Abba/Gold/01 Intro(2).mp3"), out("Abba/Gold/02 Outro.mp3")};
    EXPECT_EQ(host.reportPaths, paths);
    for (std::size_t i = 0; i < songs.size(); ++i) {
        EXPECT_TRUE(testsupport::fileHolds(paths[i], songs[i].bytes));
    }
    EXPECT_EQ(outFiles(), std::vector<std::string>{"Abba"});
    EXPECT_EQ(testsupport::fileNamesIn(outFolder / "Abba"), std::vector<std::string>{"Gold"});

    host.ends.clear();
    host.requested.clear();
    queue(songs, settings);
    runToTheEnd();
    EXPECT_EQ(host.ends, std::vector{TCopyRunEnd::Finished});
    EXPECT_EQ(host.reportPaths, std::vector<std::string>(songs.size(), std::string(core::kAlreadyThereText)));
    EXPECT_TRUE(host.requested.empty());
    EXPECT_EQ(testsupport::fileNamesIn(outFolder / "Abba/Gold").size(), songs.size());
}

Song titled(std::string title, std::string extension = ".mp3")
{
    return {.title = std::move(title), .location = song(1) + extension};
}

Song byArtist(std::string artist, std::string album, std::uint32_t track, std::string title)
{
    return {.title = std::move(title), .location = song(1) + ".mp3", .artist = std::move(artist),
            .album = std::move(album), .track = track};
}

struct CaseBlindCase {
    const char *name;
    core::TCopyLayout layout;
    std::vector<Song> songs;
    std::vector<std::string> targets; // relative to the folder, in queue order
};

void PrintTo(const CaseBlindCase &c, std::ostream *out) { *out << c.name; }

// The names alone: a run names its songs before it looks anything up or
// asks the connector for anything.
class CaseBlindNamesTest : public testing::TestWithParam<CaseBlindCase> {
protected:
    std::vector<std::string> relativeTargets(const core::TCopyRun &run) const
    {
        std::vector<std::string> targets;
        for (const core::TCopyEntry &entry : run.Entries())
            targets.push_back(fs::path(entry.Target).lexically_relative(folder.path()).generic_string());
        return targets;
    }

    testsupport::TempFolder folder;
    RecordingHost host;
};

TEST_P(CaseBlindNamesTest, NoTwoSongsOfARunShareAPathWhenCaseIsIgnored)
{
    const core::TCopySettings settings{GetParam().layout};
    std::vector<TSong> records;
    std::vector<core::TSongToQueue> songs;
    records.reserve(GetParam().songs.size());
    for (const Song &song : GetParam().songs) {
        records.push_back(record(song, static_cast<std::int32_t>(records.size())));
        songs.push_back({&records.back(), song.title});
    }
    core::TCopyRun atOnce{host};
    atOnce.QueueSongs(songs, folder.path().string(), settings);
    EXPECT_EQ(relativeTargets(atOnce), GetParam().targets);
    // Names claimed by earlier calls count alike.
    core::TCopyRun oneByOne{host};
    for (const core::TSongToQueue &song : songs)
        oneByOne.QueueSong(*song.Song, song.Title, folder.path().string(), settings);
    EXPECT_EQ(relativeTargets(oneByOne), GetParam().targets);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, CaseBlindNamesTest,
    testing::Values(
        CaseBlindCase{"TitlesEqualButForCase",
                      core::TCopyLayout::Title,
                      {titled("Abba"), titled("abba"), titled("ABBA", ".MP3"), titled("Abba Live")},
                      {"Abba.mp3", "abba(1).mp3", "ABBA(2).MP3", "Abba Live.mp3"}},
        // First come, first served: a title like an earlier one's numbered
        // name is numbered in turn.
        CaseBlindCase{"TitleLikeAnEarlierNumberedName",
                      core::TCopyLayout::Title,
                      {titled("Intro"), titled("INTRO"), titled("intro(1)")},
                      {"Intro.mp3", "INTRO(1).mp3", "intro(1)(1).mp3"}},
        CaseBlindCase{"ArtistsAndAlbumsEqualButForCaseTakeTheFirstSpelling",
                      core::TCopyLayout::ArtistAlbum,
                      {byArtist("Abba", "Gold", 1, "Dancing Queen"), byArtist("abba", "GOLD", 2, "Knowing Me"),
                       byArtist("ABBA", "Arrival", 1, "When I Kissed"), byArtist("abba", "arrival", 2, "Money")},
                      {"Abba/Gold/01 Dancing Queen.mp3", "Abba/Gold/02 Knowing Me.mp3",
                       "Abba/Arrival/01 When I Kissed.mp3", "Abba/Arrival/02 Money.mp3"}},
        CaseBlindCase{"FilesEqualButForCaseInOneFolder",
                      core::TCopyLayout::ArtistAlbum,
                      {byArtist("Abba", "Gold", 1, "Intro"), byArtist("abba", "Gold", 1, "INTRO"),
                       byArtist("ABBA", "gold", 1, "intro"), byArtist("Other", "Gold", 1, "Intro")},
                      {"Abba/Gold/01 Intro.mp3", "Abba/Gold/01 INTRO(1).mp3", "Abba/Gold/01 intro(2).mp3",
                       "Other/Gold/01 Intro.mp3"}},
        CaseBlindCase{"LettersBeyondAscii",
                      core::TCopyLayout::ArtistAlbum,
                      {byArtist("Björk", "Début", 1, "Human Behaviour"),
                       byArtist("BJÖRK", "DÉBUT", 1, "HUMAN BEHAVIOUR")},
                      {"Björk/Début/01 Human Behaviour.mp3", "Björk/Début/01 HUMAN BEHAVIOUR(1).mp3"}}),
    [](const testing::TestParamInfo<CaseBlindCase> &info) { return std::string(info.param.name); });

} // namespace
