#include <stdio.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <thread>

#include "ConnectorTest.h"
#include "support/MediaLibraryBuilder.h"

using namespace testsupport;

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

const std::string kLibrary = "/iTunes_Control/iTunes/MediaLibrary.sqlitedb";
const std::string kCompressedDatabase = "/iTunes_Control/iTunes/iTunesCDB";
const std::string kPlainDatabase = "/iTunes_Control/iTunes/iTunesDB";
// Capture rounds before the connector settles for a copy that changed.
constexpr long kCaptureRoundsSeen = 4;

ModernItem song(std::int64_t pid, const std::string &title)
{
    ModernItem item = storedSong(pid, title, title + ".mp3", "iTunes_Control/Music/F07");
    item.artist = "Ärtist";
    return item;
}

// An iPad with a library of its own, read by the real connector through the
// simulated device library. The connector's temporary folders go to tmp/.
class ModernLibrary : public ConnectorTest {
protected:
    void SetUp() override
    {
        fs::create_directories(temporaryFolder());
        ::setenv("TMPDIR", temporaryFolder().c_str(), 1);
        ASSERT_TRUE(startConnector());
    }
    void TearDown() override { ::unsetenv("TMPDIR"); }

    fs::path temporaryFolder() const { return root / "tmp"; }
    fs::path deviceFile(const std::string &serial, const std::string &devicePath) const
    {
        return writer.rootFolder(serial) / devicePath.substr(1);
    }

    // Two songs checkpointed, a third and a playlist only in the -wal;
    // extra lays out more with the builder.
    void writeLibrary(const std::string &serial, const std::function<void(MediaLibraryBuilder &)> &extra = {}) const
    {
        fs::create_directories(deviceFile(serial, kLibrary).parent_path());
        MediaLibraryBuilder library(deviceFile(serial, kLibrary), MemberForm::Rows);
        library.add(song(-40, "One"));
        library.add(song(12, "Two"));
        if (extra)
            extra(library);
        library.checkpoint();
        library.add(song(30, "Three"));
        library.add(ModernContainer{.pid = 5, .name = "Mix", .items = {30, -40}});
    }

    // What corvisk-dump --compressed prints for the copy, one entry a line.
    Lines dumpCompressedCopy() const
    {
        const std::string command =
            std::string("'") + CORVISK_DUMP + "' --compressed '" + (programFolder / "icdba.ant").string() + "'";
        Lines lines;
        if (FILE *output = ::popen(command.c_str(), "r")) {
            std::string line;
            for (int c; (c = std::fgetc(output)) != EOF;) {
                if (c == '\n')
                    lines.push_back(std::exchange(line, {}));
                else
                    line += static_cast<char>(c);
            }
            ::pclose(output);
        }
        return lines;
    }

    // The trace lines of the modern road.
    Lines modernTrace() const
    {
        Lines lines;
        for (const std::string &line : traceLines())
            if (line.starts_with("m"))
                lines.push_back(line);
        return lines;
    }

    bool temporaryFolderEmpty() const { return fs::is_empty(temporaryFolder()); }
    // After "7": the connector lets go of its temporary folder only once it
    // has answered.
    bool temporaryFolderEmptiedSoon() const
    {
        return waitUntil([this] { return temporaryFolderEmpty(); });
    }
};

TEST_F(ModernLibrary, IPadWithItsOwnLibraryGivesSixSevenAndTheLibraryAsCompressedCopy)
{
    writeLibrary("ipad");
    // What a syncing computer once left: never read when the library is there.
    writeDeviceFile("ipad", kCompressedDatabase, "stale snapshot");
    ASSERT_TRUE(writer.plugIn("ipad", iPad()));

    ASSERT_TRUE(mainWindow->waitForCount(2));
    EXPECT_EQ(mainWindow->texts(), (Lines{"6", "7"}));
    EXPECT_EQ(dumpCompressedCopy(),
              (Lines{"1\tOne\t:iTunes_Control:Music:F07:One.mp3\t\tÄrtist\t\tMPEG audio file\t\t\t\t",
                     "2\tTwo\t:iTunes_Control:Music:F07:Two.mp3\t\tÄrtist\t\tMPEG audio file\t\t\t\t",
                     "3\tThree\t:iTunes_Control:Music:F07:Three.mp3\t\tÄrtist\t\tMPEG audio file\t\t\t\t",
                     "PL\tMix\t3,1"}));
    EXPECT_EQ(modernTrace(), (Lines{"m1" + kLibrary, "m20", "m30", "m43 1", "m50"}));
    EXPECT_TRUE(temporaryFolderEmptiedSoon());
    for (const std::string &line : traceLines())
        EXPECT_NE(line, "a1" + kCompressedDatabase);
}

// A damaged library is not replaced by an older snapshot: the classic road
// is taken only for a classic database newer than the library.
TEST_F(ModernLibrary, DamagedLibraryFallsBackOnlyToANewerClassicDatabase)
{
    struct Case {
        const char *serial;
        const char *classicPath;
        std::chrono::hours classicAge; // against the library
        std::vector<std::string> notices;
        const char *copyName; // nullptr: no copy at all
    };
    const Case cases[] = {
        {"compressed-newer", kCompressedDatabase.c_str(), std::chrono::hours(-1), {"6", "7"}, "icdba.ant"},
        {"plain-newer", kPlainDatabase.c_str(), std::chrono::hours(-1), {"6", "1"}, "idba.ant"},
        {"compressed-older", kCompressedDatabase.c_str(), std::chrono::hours(1), {"6", "8"}, nullptr},
        {"plain-older", kPlainDatabase.c_str(), std::chrono::hours(1), {"6", "8"}, nullptr},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.serial);
        writeLibrary(test.serial);
        // Pages of the database overwritten: the check finds it.
        {
            std::fstream file(deviceFile(test.serial, kLibrary), std::ios::in | std::ios::out | std::ios::binary);
            file.seekp(2 * 4096);
            file << pattern(3 * 4096, 9);
        }
        const std::string classic = pattern(5000, 4);
        writeDeviceFile(test.serial, test.classicPath, classic);
        fs::last_write_time(deviceFile(test.serial, test.classicPath),
                            fs::last_write_time(deviceFile(test.serial, kLibrary)) - test.classicAge);
        mainWindow->clear();
        ASSERT_TRUE(writer.plugIn(test.serial, iPad()));

        ASSERT_TRUE(mainWindow->waitForCount(2));
        EXPECT_EQ(mainWindow->texts(), test.notices);
        if (test.copyName != nullptr) {
            EXPECT_TRUE(fileHolds(programFolder / test.copyName, classic));
        } else {
            EXPECT_FALSE(fs::exists(programFolder / "icdba.ant") || fs::exists(programFolder / "idba.ant"));
            EXPECT_EQ(mainWindow->details().back().substr(0, 1), "u");
            EXPECT_NE(mainWindow->details().back().find("damaged"), std::string::npos);
        }
        // The check found it (SQLITE_CORRUPT).
        EXPECT_EQ(modernTrace().back(), "m311");
        EXPECT_TRUE(temporaryFolderEmpty());
        ASSERT_TRUE(writer.unplug(test.serial));
        ASSERT_TRUE(mainWindow->waitForCount(3));
    }
}

// A copy that reads but fails the check: its songs are written while the
// check runs, and that file never takes the name of the copy. Nothing is
// left of it.
TEST_F(ModernLibrary, LibraryThatOnlyTheCheckRefusesLeavesNoCopy)
{
    const fs::path library = deviceFile("ipad", kLibrary);
    fs::create_directories(library.parent_path());
    {
        MediaLibraryBuilder written(library, MemberForm::Rows);
        for (const auto &item : {song(-40, "One"), song(12, "Two"), song(30, "Three"), song(31, "Four")})
            written.add(item);
        written.checkpoint();
    }
    testsupport::moveRowOutOfOrder(library, "item");
    const std::vector<std::string> files = testsupport::fileNamesIn(programFolder);
    ASSERT_TRUE(writer.plugIn("ipad", iPad()));

    ASSERT_TRUE(mainWindow->waitForCount(2));
    EXPECT_EQ(mainWindow->texts(), (Lines{"6", "8"}));
    EXPECT_EQ(modernTrace().back(), "m311");
    EXPECT_EQ(testsupport::fileNamesIn(programFolder), files);
    EXPECT_TRUE(temporaryFolderEmpty());
}

// A collation the device registers itself must not make its library unreadable.
TEST_F(ModernLibrary, IndexInACollationOfTheDevicesOwnIsRead)
{
    writeLibrary("ipad", [](MediaLibraryBuilder &library) {
        library.addCollation("iPhoneSortKey");
        library.exec("CREATE TABLE sort_map (name TEXT COLLATE iPhoneSortKey);"
                     "INSERT INTO sort_map VALUES ('b'), ('A'), ('c');"
                     "CREATE INDEX sort_map_name ON sort_map (name);");
    });
    ASSERT_TRUE(writer.plugIn("ipad", iPad()));

    ASSERT_TRUE(mainWindow->waitForCount(2));
    EXPECT_EQ(mainWindow->texts(), (Lines{"6", "7"}));
    EXPECT_EQ(dumpCompressedCopy().size(), 4u);
}

// A library that the device rewrites all along is read from the last copy
// that reads (SQLite reads a -wal taken mid-write as its last commit), never
// replaced by the older classic database.
TEST_F(ModernLibrary, LibraryThatChangesDuringEveryCaptureIsReadFromTheLastSoundCopy)
{
    writeLibrary("ipad");
    writeDeviceFile("ipad", kPlainDatabase, "plain");
    // Slow reads make every round long; the -wal changes all along.
    std::atomic<bool> done = false;
    std::thread device([&] {
        const fs::path log = deviceFile("ipad", kLibrary + "-wal");
        const auto start = fs::last_write_time(log);
        for (int step = 1; !done; ++step) {
            fs::last_write_time(log, start + std::chrono::seconds(step));
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    ASSERT_TRUE(writer.plugIn("ipad", iPad(100)));
    const bool answered = mainWindow->waitForCount(2);
    done = true;
    device.join();

    ASSERT_TRUE(answered);
    EXPECT_EQ(mainWindow->texts(), (Lines{"6", "7"}));
    EXPECT_EQ(dumpCompressedCopy().size(), 4u);
    const Lines trace = modernTrace();
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "m21"), kCaptureRoundsSeen);
    EXPECT_EQ(trace.back(), "m50");
    EXPECT_TRUE(temporaryFolderEmptiedSoon());
}

TEST_F(ModernLibrary, LibraryCheckpointedDuringTheCaptureIsCapturedAgain)
{
    writeLibrary("ipad");
    // The same library once the device has checkpointed it and added a song.
    const fs::path checkpointed = root / "checkpointed.sqlitedb";
    {
        MediaLibraryBuilder library(checkpointed, MemberForm::Rows);
        for (const auto &item : {song(-40, "One"), song(12, "Two"), song(30, "Three"), song(31, "Four")})
            library.add(item);
        library.checkpoint();
    }
    ASSERT_TRUE(writer.plugIn("ipad", iPad(200)));
    // Inside the first round's copy of the database (its reads are slow):
    // the device checkpoints.
    ASSERT_TRUE(waitUntil([&] {
        const Lines lines = traceLines();
        return std::find(lines.begin(), lines.end(), "a1" + kLibrary) != lines.end();
    }));
    fs::rename(checkpointed, deviceFile("ipad", kLibrary));
    fs::resize_file(deviceFile("ipad", kLibrary + "-wal"), 0);

    ASSERT_TRUE(mainWindow->waitForCount(2));
    EXPECT_EQ(mainWindow->texts(), (Lines{"6", "7"}));
    EXPECT_EQ(dumpCompressedCopy().size(), 4u);
    EXPECT_EQ(modernTrace(), (Lines{"m1" + kLibrary, "m21", "m20", "m30", "m44 0", "m50"}));
}

// The connector with its cap on library files lowered, so small files
// stand for the huge ones a hostile device could offer.
class CappedLibraryFiles : public ModernLibrary {
protected:
    static constexpr std::uintmax_t kCap = 256 << 10;

    void SetUp() override
    {
        ::setenv("CORVISKLINK_MAX_LIBRARY_BYTES", std::to_string(kCap).c_str(), 1);
        ModernLibrary::SetUp();
    }
    void TearDown() override
    {
        ::unsetenv("CORVISKLINK_MAX_LIBRARY_BYTES");
        ModernLibrary::TearDown();
    }
};

// A database too large for any real library is refused from its reported
// size, before a byte of it is copied, and said to be unreadable.
TEST_F(CappedLibraryFiles, LibraryFilePastTheCapIsRefusedBeforeItIsCopied)
{
    struct Case {
        const char *serial;
        std::string grownFile;    // made just larger than the cap (sparse)
        std::uintmax_t size;
        std::string refusedCopy;  // the device path no copy may start of
    };
    const Case cases[] = {
        {"database", kLibrary, kCap + 1, kLibrary},
        {"wal", kLibrary + "-wal", kCap + 1, kLibrary},
        {"database-and-wal", kLibrary, kCap / 2 + 4096, kLibrary},
        {"classic", kCompressedDatabase, kCap + 1, kCompressedDatabase},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.serial);
        if (test.grownFile == kCompressedDatabase) {
            writeDeviceFile(test.serial, kCompressedDatabase, pattern(1000));
        } else {
            writeLibrary(test.serial);
            fs::resize_file(deviceFile(test.serial, kLibrary + "-wal"), kCap / 2);
        }
        fs::resize_file(deviceFile(test.serial, test.grownFile), test.size);
        mainWindow->clear();
        const std::size_t traceBefore = traceLines().size();
        ASSERT_TRUE(writer.plugIn(test.serial, iPad()));

        ASSERT_TRUE(mainWindow->waitForCount(2));
        EXPECT_EQ(mainWindow->texts(), (Lines{"6", "8"}));
        EXPECT_EQ(mainWindow->details().back().substr(0, 1), "u");
        EXPECT_NE(mainWindow->details().back().find("too large"), std::string::npos) << mainWindow->details().back();
        const Lines trace = traceLines();
        EXPECT_EQ(std::find(trace.begin() + static_cast<std::ptrdiff_t>(traceBefore), trace.end(), "a1" + test.refusedCopy),
                  trace.end());
        EXPECT_FALSE(fs::exists(programFolder / "icdba.ant") || fs::exists(programFolder / "idba.ant"));
        EXPECT_TRUE(temporaryFolderEmpty());
        ASSERT_TRUE(writer.unplug(test.serial));
        ASSERT_TRUE(mainWindow->waitForCount(3));
    }
}

TEST_F(ModernLibrary, DemoIPadWithItsOwnLibraryShowsEverySongWithAFile)
{
    const std::string maker =
        std::string("'") + DEMO_DEVICE_MAKER + "' --modern '" + programFolder.string() + "' demo >/dev/null";
    ASSERT_EQ(std::system(maker.c_str()), 0);

    ASSERT_TRUE(mainWindow->waitForCount(2));
    EXPECT_EQ(mainWindow->texts(), (Lines{"6", "7"}));
    std::size_t songFiles = 0;
    for (const auto &entry : fs::recursive_directory_iterator(deviceFile("demo", "/iTunes_Control/Music")))
        songFiles += entry.is_regular_file() ? 1 : 0;
    const Lines dump = dumpCompressedCopy();
    const auto playlists = std::count_if(dump.begin(), dump.end(), [](const std::string &line) {
        return line.starts_with("PL\t");
    });
    EXPECT_EQ(dump.size() - static_cast<std::size_t>(playlists), songFiles);
    EXPECT_EQ(playlists, 6);
    for (const std::string &line : dump)
        EXPECT_TRUE(line.find("Cloud") == std::string::npos && line.find("Streaming") == std::string::npos) << line;
}

} // namespace
