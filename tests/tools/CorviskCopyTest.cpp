#include <QProcess>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "channel/Channel.h"
#include "platform/LocalText.h"
#include "platform/WindowMessages.h"
#include "support/FileBytes.h"
#include "support/SimulatedIPad.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

constexpr const char *kSerial = "ipad-1";
constexpr int kPatienceMs = 60000;

struct Song {
    std::int32_t id;
    std::string title;
    std::string artist;
    std::string bytes;
    std::uint32_t durationMs = 0;
    std::string album = {};
    std::uint32_t track = 0;
    std::string location = {}; // on the iPad; empty: location(index)
};

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

// Lines of a text, without their line feeds.
std::vector<std::string> Lines(const std::string &text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

// The first field of each line.
std::vector<std::string> Ids(const std::string &text)
{
    std::vector<std::string> ids;
    for (const std::string &line : Lines(text))
        ids.push_back(line.substr(0, line.find('\t')));
    return ids;
}

// corvisk-copy in a program folder of its own beside the real connector and
// the simulated device library; its channel in a runtime folder of this test.
class CorviskCopyTest : public testing::Test {
protected:
    CorviskCopyTest() : programFolder(root / "program"), outFolder(root / "out"), writer(programFolder) {}

    void SetUp() override
    {
        fs::create_directories(programFolder / "devices");
        fs::create_directories(root / "runtime");
        fs::permissions(root / "runtime", fs::perms::owner_all);
        for (const auto &[from, name] : {std::pair{COPY_PROGRAM, "corvisk-copy"}, {CONNECTOR_PROGRAM, "corvisklink"},
                                         {SIM_DEVICE_LIBRARY, "libcorviskdevice.so"}})
            fs::copy_file(from, programFolder / name);
        ::setenv("CORVISK_RUNTIME_DIR", (root / "runtime").c_str(), 1);
    }

    void TearDown() override
    {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished();
        }
        ::unsetenv("CORVISK_RUNTIME_DIR");
    }

    static std::string location(std::size_t index)
    {
        return ":iTunes_Control:Music:F00:S" + std::to_string(index) + ".mp3";
    }

    // Plugs in an iPad holding these songs and playlists.
    void plugIn(const std::vector<Song> &deviceSongs, const std::vector<testsupport::PlaylistSpec> &playlists = {},
                int readDelayMs = 0)
    {
        songs = deviceSongs;
        testsupport::LibrarySpec library;
        for (std::size_t i = 0; i < songs.size(); ++i) {
            library.songs.push_back({.id = songs[i].id,
                                     .title = platform::localToUtf16(songs[i].title),
                                     .location = platform::localToUtf16(
                                         songs[i].location.empty() ? location(i) : songs[i].location),
                                     .album = platform::localToUtf16(songs[i].album),
                                     .artist = platform::localToUtf16(songs[i].artist),
                                     .details = {.FileSize = static_cast<std::uint32_t>(songs[i].bytes.size()),
                                                 .DurationMs = songs[i].durationMs,
                                                 .TrackNumber = songs[i].track}});
        }
        library.playlists = playlists;
        ASSERT_TRUE(testsupport::writeLibrary(writer, kSerial, library, testsupport::DatabaseForm::Plain,
                                              [&](std::size_t i) { return songs[i].bytes; }));
        ASSERT_TRUE(writer.plugIn(kSerial, testsupport::iPadSettings(readDelayMs)));
    }

    void start(const QStringList &arguments)
    {
        program.setWorkingDirectory(QString::fromStdString(root.path().string()));
        program.start(QString::fromStdString((programFolder / "corvisk-copy").string()), arguments);
        ASSERT_TRUE(program.waitForStarted());
    }

    Outcome finish()
    {
        Outcome outcome;
        EXPECT_TRUE(program.waitForFinished(kPatienceMs));
        outcome.status = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
        outcome.out = program.readAllStandardOutput().toStdString();
        outcome.err = program.readAllStandardError().toStdString();
        return outcome;
    }

    Outcome run(const QStringList &arguments)
    {
        start(arguments);
        return finish();
    }

    // Waits until a copy into file is under way; false after a minute.
    static bool waitForCopyInto(const fs::path &file)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPatienceMs);
        while (!testsupport::beingWritten(file)) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    // The process running this program file, or 0.
    static pid_t processOf(const fs::path &program)
    {
        std::error_code error;
        for (const auto &entry : fs::directory_iterator("/proc", error)) {
            const fs::path executable = fs::read_symlink(entry.path() / "exe", error);
            if (!error && executable == program)
                return static_cast<pid_t>(std::stoi(entry.path().filename().string()));
        }
        return 0;
    }

    QString out() const { return QString::fromStdString(outFolder.string()); }
    std::string out(const std::string &name) const { return (outFolder / name).string(); }

    testsupport::TempFolder root;
    const fs::path programFolder;
    const fs::path outFolder;
    devicelib::SimDeviceWriter writer;
    std::vector<Song> songs;
    QProcess program;
};

TEST_F(CorviskCopyTest, WholeLibraryLandsByteIdenticalInFilesNamedAsTheWindowNamesThem)
{
    plugIn({{1000, "Yesterday", "", testsupport::patternBytes(200000, 1)},
            {1001, "Yesterday", "", testsupport::patternBytes(1500000, 2)},
            {1002, "Let It Be?", "", testsupport::patternBytes(300, 3)},
            {1003, "Tab\tand \\ back", "", testsupport::patternBytes(10, 4)}});
    const Outcome outcome = run({out()});

    EXPECT_EQ(outcome.status, 0) << outcome.err;
    const std::vector<std::string> files = {out("Yesterday.mp3"), out("Yesterday(1).mp3"), out("Let It Be.mp3"),
                                            out("Taband  back.mp3")};
    for (std::size_t i = 0; i < files.size(); ++i)
        EXPECT_TRUE(testsupport::fileHolds(files[i], songs[i].bytes));
    EXPECT_EQ(outcome.out, "Yesterday\t" + files[0] + "\nYesterday\t" + files[1] + "\nLet It Be?\t" + files[2] +
                               "\nTab\\tand \\\\ back\t" + files[3] + "\n");
    // Not a terminal: one progress line per song, then the summary.
    const std::vector<std::string> progress = Lines(outcome.err);
    ASSERT_GE(progress.size(), 5u) << outcome.err;
    EXPECT_TRUE(progress[progress.size() - 5].starts_with("[1/4] Yesterday: 200.0 kB at ")) << outcome.err;
    EXPECT_EQ(progress.back(), "Copy Finished: 4 of 4 songs copied.");
}

// Artist and album folders with the playlists beside them, and a second run
// that finds every song there: nothing is copied twice, and all is well.
TEST_F(CorviskCopyTest, ArtistAlbumLayoutMakesATreeWithPlaylistsAndASecondRunFindsEverySongThere)
{
    plugIn({{1000, "Intro", "Band", testsupport::patternBytes(3000, 1), 61500, "First", 1},
            {1001, "Outro", "Band", testsupport::patternBytes(2000, 2), 0, "First", 12},
            {1002, "Intro", "", testsupport::patternBytes(1000, 3), 1000}},
           {{u"Road/Trip", {1001, 1002, 4242, 1001}}, {u"Not Copied", {4242}}});
    const QStringList arguments = {"--layout", "artist-album", "--playlists", out()};
    const Outcome first = run(arguments);
    ASSERT_EQ(first.status, 0) << first.err;
    const std::vector<std::string> files = {out("Band/First/01 Intro.mp3"), out("Band/First/12 Outro.mp3"),
                                            out("Unknown Artist/Unknown Album/Intro.mp3")};
    for (std::size_t i = 0; i < files.size(); ++i)
        EXPECT_TRUE(testsupport::fileHolds(files[i], songs[i].bytes));
    EXPECT_EQ(first.out, "Intro\t" + files[0] + "\nOutro\t" + files[1] + "\nIntro\t" + files[2] + "\n");
    const std::string playlist = "#EXTM3U\n"
                                 "#EXTINF:-1,Band - Outro\nBand/First/12 Outro.mp3\n"
                                 "#EXTINF:1,Intro\nUnknown Artist/Unknown Album/Intro.mp3\n"
                                 "#EXTINF:-1,Band - Outro\nBand/First/12 Outro.mp3\n";
    EXPECT_TRUE(testsupport::fileHolds(out("RoadTrip.m3u8"), playlist));
    EXPECT_TRUE(fs::exists(outFolder / "Band/First/12 Outro.mp3")); // as the playlist names it
    EXPECT_FALSE(fs::exists(outFolder / "Not Copied.m3u8"));

    const Outcome second = run(arguments);
    EXPECT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(second.out, "Intro\tAlready There\nOutro\tAlready There\nIntro\tAlready There\n");
    const std::vector<std::string> said = Lines(second.err);
    ASSERT_GE(said.size(), 2u);
    EXPECT_EQ(said[said.size() - 2], "Copy Finished: 0 of 3 songs copied, 3 already there.");
    EXPECT_EQ(said.back(), "1 playlist written.");
    EXPECT_TRUE(testsupport::fileHolds(out("RoadTrip.m3u8"), playlist));
    EXPECT_EQ(testsupport::fileNamesIn(outFolder), (std::vector<std::string>{"Band", "RoadTrip.m3u8", "Unknown Artist"}));
    EXPECT_EQ(testsupport::fileNamesIn(outFolder / "Band/First"),
              (std::vector<std::string>{"01 Intro.mp3", "12 Outro.mp3"}));

    // Told not to skip, it copies again beside them, as the title layout does.
    const Outcome third = run({"--layout", "artist-album", "--no-skip-existing", out()});
    EXPECT_EQ(third.status, 0) << third.err;
    EXPECT_TRUE(testsupport::fileHolds(out("Band/First/01 Intro(1).mp3"), songs[0].bytes));
}

// A song whose device file ends in .m3u8 is named after its title as a
// playlist of that title would be: the playlist takes the next number
// instead of the song's file, in the next run too.
TEST_F(CorviskCopyTest, PlaylistNamedLikeASongOfTheRunLeavesTheSongsFile)
{
    plugIn({{.id = 1000, .title = "Morning Run", .artist = "", .bytes = testsupport::patternBytes(500, 1),
             .location = ":iTunes_Control:Music:F01:EZPV.m3u8"},
            {.id = 1001, .title = "Intro", .artist = "", .bytes = testsupport::patternBytes(300, 2)}},
           {{u"Morning Run", {1001, 1000}}});
    const QStringList arguments = {"--playlists", out()};
    const Outcome first = run(arguments);
    ASSERT_EQ(first.status, 0) << first.err;
    const std::string playlist = "#EXTM3U\n#EXTINF:-1,Intro\nIntro.mp3\n#EXTINF:-1,Morning Run\nMorning Run.m3u8\n";
    EXPECT_TRUE(testsupport::fileHolds(out("Morning Run.m3u8"), songs[0].bytes));
    EXPECT_TRUE(testsupport::fileHolds(out("Morning Run(1).m3u8"), playlist));

    // The song is copied again beside its first copy; the playlist is
    // written over its own file, not over that copy.
    const Outcome second = run(arguments);
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_TRUE(testsupport::fileHolds(out("Morning Run.m3u8"), songs[0].bytes));
    EXPECT_TRUE(testsupport::fileHolds(out("Morning Run(2).m3u8"), songs[0].bytes));
    EXPECT_TRUE(testsupport::fileHolds(
        out("Morning Run(1).m3u8"),
        "#EXTM3U\n#EXTINF:-1,Intro\nIntro(1).mp3\n#EXTINF:-1,Morning Run\nMorning Run(2).m3u8\n"));
    EXPECT_EQ(testsupport::fileNamesIn(outFolder),
              (std::vector<std::string>{"Intro(1).mp3", "Intro.mp3", "Morning Run(1).m3u8", "Morning Run(2).m3u8",
                                        "Morning Run.m3u8"}));
}

// A script that keeps the report in a file must not be told all went well
// when the report could not be written.
TEST_F(CorviskCopyTest, ReportThatCannotBeWrittenIsNoSuccess)
{
    plugIn({{1000, "Yesterday", "", testsupport::patternBytes(1000, 1)}});
    program.setStandardOutputFile(QStringLiteral("/dev/full"));
    const Outcome outcome = run({out()});

    EXPECT_EQ(outcome.status, 1) << outcome.err;
    EXPECT_NE(outcome.err.find("cannot write the report"), std::string::npos) << outcome.err;
    EXPECT_TRUE(testsupport::fileHolds(out("Yesterday.mp3"), songs[0].bytes));
}

// The shell and the kernel take "link/.." as the folder above the link's
// target, not as the folder that holds the link.
TEST_F(CorviskCopyTest, DestinationThroughALinkAndDotDotIsTheFolderTheKernelFinds)
{
    fs::create_directories(root / "real" / "sub");
    fs::create_directory_symlink(root / "real" / "sub", root / "link");
    plugIn({{1000, "Yesterday", "", testsupport::patternBytes(1000, 1)}});
    const Outcome outcome = run({"link/../dest"});

    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_TRUE(testsupport::fileHolds(root / "real" / "dest" / "Yesterday.mp3", songs[0].bytes));
    EXPECT_FALSE(fs::exists(root / "dest"));
}

// The choice options, listed: the same songs, in the same order, as the
// window's lists and search box choose.
struct ChoiceCase {
    const char *name;
    QStringList arguments;
    std::vector<std::string> ids;
};

void PrintTo(const ChoiceCase &choice, std::ostream *out)
{
    *out << choice.name;
}

class CorviskCopyChoiceTest : public CorviskCopyTest, public testing::WithParamInterface<ChoiceCase> {};

TEST_P(CorviskCopyChoiceTest, ListsTheChosenSongsInLibraryOrder)
{
    plugIn({{1000, "Let It Be", "Beatles", "a"},
            {1001, "Be My Baby", "Ronettes", "b"},
            {1002, "Let Me Be", "Nordlys", "c"},
            {1003, "Help", "beatles", "d"}},
           {{u"Mix", {1002, 1000, 1002}}, {u"mix", {1003}}});
    const Outcome outcome = run(QStringList{"--list"} + GetParam().arguments);
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(Ids(outcome.out), GetParam().ids) << outcome.out;
}

INSTANTIATE_TEST_SUITE_P(
    Choices, CorviskCopyChoiceTest,
    testing::Values(ChoiceCase{"Everything", {}, {"1000", "1001", "1002", "1003"}},
                    ChoiceCase{"TwoArtistsOfDifferentCase", {"--artist", "NORDLYS", "--artist", "ronettes"},
                               {"1001", "1002"}},
                    ChoiceCase{"ArtistTakesEveryCaseOfItsName", {"--artist", "Beatles"}, {"1000", "1003"}},
                    // A playlist listing a song twice gives it once; names equal but for case mark both playlists.
                    ChoiceCase{"PlaylistWithASongTwice", {"--playlist", "MIX"}, {"1000", "1002", "1003"}},
                    ChoiceCase{"SearchWithTwoWords", {"--search", "Let Be"}, {"1000", "1002"}},
                    ChoiceCase{"SearchKeepsLetterCase", {"--search", "let"}, {}}),
    [](const testing::TestParamInfo<ChoiceCase> &info) { return std::string(info.param.name); });

// The duration last, so that the columns before it stay where they were;
// empty where the library does not know it.
TEST_F(CorviskCopyTest, ListLineHoldsIdTitleArtistAlbumFileTypeLocationAndDuration)
{
    plugIn({{1000, "Let It Be", "Beatles", "a", 243'999}, {1001, "Unknown Length", "", "b"}});
    const Outcome outcome = run({"--list"});
    EXPECT_EQ(outcome.out, "1000\tLet It Be\tBeatles\t\t\t" + location(0) + "\t4:03\n" +
                               "1001\tUnknown Length\t\t\t\t" + location(1) + "\t\n");
}

// Choices refused with exit status 2 and a message that helps.
struct RefusalCase {
    const char *name;
    QStringList arguments;
    std::vector<std::string> said; // in the message, in this order
};

void PrintTo(const RefusalCase &refusal, std::ostream *out)
{
    *out << refusal.name;
}

class CorviskCopyRefusalTest : public CorviskCopyTest, public testing::WithParamInterface<RefusalCase> {};

TEST_P(CorviskCopyRefusalTest, RefusesWithStatus2)
{
    plugIn({{1000, "Let It Be", "Beatles", "a"}, {1001, "Help", "Nordlys", "b"}, {1002, "Heal", "Nord", "c"}});
    const Outcome outcome = run(GetParam().arguments);
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.out, "");
    std::size_t at = 0;
    for (const std::string &text : GetParam().said) {
        at = outcome.err.find(text, at);
        EXPECT_NE(at, std::string::npos) << "\"" << text << "\" missing from:\n" << outcome.err;
    }
    EXPECT_FALSE(fs::exists(root / "dest"));
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, CorviskCopyRefusalTest,
    testing::Values(
        RefusalCase{"SearchTheBoxIgnores", {"--search", "Let  ", "dest"}, {"--search \"Let  \" is not searched"}},
        RefusalCase{"NameThatMatchesNothing",
                    {"--artist", "nordlis", "dest"},
                    {"the iPad has no artist \"nordlis\"", "Nordlys", "Nord"}},
        RefusalCase{"TwoLists", {"--artist", "Beatles", "--album", "Help", "dest"}, {"cannot be combined"}},
        RefusalCase{"NoFolder", {"--artist", "Beatles"}, {"name the folder to copy into"}},
        RefusalCase{"UnknownLayout", {"--layout", "tree", "dest"}, {"--layout takes title or artist-album, not \"tree\""}},
        RefusalCase{"SkipWithAValue", {"--skip-existing=yes", "dest"}, {"--skip-existing takes no value"}}),
    [](const testing::TestParamInfo<RefusalCase> &info) { return std::string(info.param.name); });

// Names from the iPad (and the one asked for) reach the terminal escaped,
// as in every other output of the tool, whichever list refuses the name.
TEST_F(CorviskCopyTest, ClosestNamesReachTheTerminalEscaped)
{
    plugIn({{1000, "Let It Be", "Nord\x1b]0;owned\x07", "a"}}, {{u"Mix\x1b[2J", {1000}}});
    const std::tuple<const char *, const char *, std::string> cases[] = {
        {"--artist", "Nordlys\x1b[31m", "\"Nordlys\\x1b[31m\"; the closest:\n  Nord\\x1b]0;owned\\x07\n"},
        {"--playlist", "Mux\x1b[31m", "\"Mux\\x1b[31m\"; the closest:\n  Mix\\x1b[2J"}};
    for (const auto &[list, name, shown] : cases) {
        const Outcome outcome = run({list, name, "dest"});
        EXPECT_EQ(outcome.status, 2) << list;
        EXPECT_NE(outcome.err.find(shown), std::string::npos) << outcome.err;
        EXPECT_EQ(outcome.err.find_first_of("\x1b\x07"), std::string::npos) << outcome.err;
    }
}

TEST_F(CorviskCopyTest, NoIPadWithinTheWaitEndsWithStatus3)
{
    const Outcome outcome = run({"--wait", "1", out()});
    EXPECT_EQ(outcome.status, 3);
    EXPECT_NE(outcome.err.find("no iPad found within 1 second"), std::string::npos) << outcome.err;
    EXPECT_EQ(outcome.out, "");
    EXPECT_FALSE(fs::exists(outFolder));
}

TEST_F(CorviskCopyTest, UnpluggedMidRunReportsTheRestLost)
{
    plugIn({{1000, "One", "", testsupport::patternBytes(8 << 20, 1)},
            {1001, "Two", "", testsupport::patternBytes(100, 2)},
            {1002, "Three", "", testsupport::patternBytes(100, 3)}},
           {}, 150);
    start({out()});
    ASSERT_TRUE(waitForCopyInto(out("One.mp3")));
    ASSERT_TRUE(writer.unplug(kSerial));
    const Outcome outcome = finish();

    EXPECT_EQ(outcome.status, 1) << outcome.err;
    EXPECT_EQ(outcome.out,
              "One\tLost iPad Connection.\nTwo\tLost iPad Connection.\nThree\tLost iPad Connection.\n");
    EXPECT_NE(outcome.err.find("Lost iPad Connection: 0 of 3 songs copied."), std::string::npos) << outcome.err;
}

// A destination removed mid-run fails the song being copied and every one
// after it for one reason, said once instead of a line per song; it is not
// made again.
TEST_F(CorviskCopyTest, DestinationRemovedMidRunSaysItsReasonOnce)
{
    plugIn({{1000, "One", "", testsupport::patternBytes(4 << 20, 1)},
            {1001, "Two", "", testsupport::patternBytes(100, 2)},
            {1002, "Three", "", testsupport::patternBytes(100, 3)}},
           {}, 150);
    start({out()});
    ASSERT_TRUE(waitForCopyInto(out("One.mp3")));
    fs::remove_all(outFolder);
    const Outcome outcome = finish();

    EXPECT_EQ(outcome.status, 1) << outcome.err;
    EXPECT_EQ(outcome.out, "One\tCopy Failed\nTwo\tCopy Failed\nThree\tCopy Failed\n");
    const std::string reason = "corvisk-copy: 3 songs not copied: " + out().toStdString() + ": the folder has gone";
    const std::vector<std::string> err = Lines(outcome.err);
    EXPECT_EQ(std::count(err.begin(), err.end(), reason), 1) << outcome.err;
    EXPECT_EQ(std::count_if(err.begin(), err.end(),
                            [](const std::string &line) { return line.find("has gone") != std::string::npos; }),
              1)
        << outcome.err;
    EXPECT_EQ(err.back(), "Copy Finished: 0 of 3 songs copied, 3 failed.") << outcome.err;
    EXPECT_FALSE(fs::exists(outFolder));
}

// A song missing on the iPad failed for a reason of its own; only the songs
// the loss cut off are lost, and the progress says what the report says.
TEST_F(CorviskCopyTest, SongNotOnTheIPadThenALossEachKeepOwnOutcomeInProgressAndReport)
{
    plugIn({{1000, "One", "", testsupport::patternBytes(100, 1)},
            {1001, "Two", "", testsupport::patternBytes(8 << 20, 2)},
            {1002, "Three", "", testsupport::patternBytes(100, 3)}},
           {}, 150);
    fs::remove(writer.rootFolder(kSerial) / "iTunes_Control/Music/F00/S0.mp3");
    start({out()});
    ASSERT_TRUE(waitForCopyInto(out("Two.mp3")));
    ASSERT_TRUE(writer.unplug(kSerial));
    const Outcome outcome = finish();

    EXPECT_EQ(outcome.status, 1) << outcome.err;
    EXPECT_EQ(outcome.out, "One\tCopy Failed\nTwo\tLost iPad Connection.\nThree\tLost iPad Connection.\n");
    const std::vector<std::string> err = Lines(outcome.err);
    for (const char *line : {"[1/3] One: Copy Failed", "[2/3] Two: Lost iPad Connection.",
                             "[3/3] Three: Lost iPad Connection.", "corvisk-copy: One: the file is not on the iPad",
                             "Lost iPad Connection: 0 of 3 songs copied, 1 failed."})
        EXPECT_NE(std::find(err.begin(), err.end(), line), err.end()) << line << "\n" << outcome.err;
}

// A database that the connector refuses (here a link out of the iPad) is no
// empty library: nothing is copied and the reason is said.
TEST_F(CorviskCopyTest, LibraryTheConnectorRefusesEndsWithStatus3AndTheReason)
{
    ASSERT_TRUE(writer.writeFile(kSerial, "/iTunes_Control/Music/F00/S0.mp3", "song"));
    const fs::path database = writer.rootFolder(kSerial) / "iTunes_Control/iTunes/iTunesDB";
    fs::create_directories(database.parent_path());
    fs::create_symlink("/etc/passwd", database);
    ASSERT_TRUE(writer.plugIn(kSerial, testsupport::iPadSettings(0)));
    const Outcome outcome = run({out()});

    EXPECT_EQ(outcome.status, 3) << outcome.err;
    EXPECT_NE(outcome.err.find("the iPad's music library cannot be read: /iTunes_Control/iTunes/iTunesDB: "),
              std::string::npos)
        << outcome.err;
    EXPECT_EQ(outcome.out, "");
    EXPECT_FALSE(fs::exists(outFolder) && !fs::is_empty(outFolder));
}

TEST_F(CorviskCopyTest, InterruptDuringASlowCopyRemovesThePartialFileAndReportsTerminated)
{
    plugIn({{1000, "One", "", testsupport::patternBytes(8 << 20, 1)},
            {1001, "Two", "", testsupport::patternBytes(100, 2)}},
           {}, 150);
    start({out()});
    ASSERT_TRUE(waitForCopyInto(out("One.mp3")));
    ::kill(static_cast<pid_t>(program.processId()), SIGINT);
    const Outcome outcome = finish();

    EXPECT_EQ(outcome.status, 1) << outcome.err;
    EXPECT_EQ(outcome.out, "One\tCopy Terminated\nTwo\tCopy Terminated\n");
    EXPECT_TRUE(fs::is_empty(outFolder));
    EXPECT_NE(outcome.err.find("Copy Terminated: 0 of 2 songs copied."), std::string::npos) << outcome.err;
    // The connector went with it.
    EXPECT_EQ(platform::findWindow(channel::kConnectorClass, channel::kConnectorTitle), 0u);
}

// Ctrl+C twice leaves at once, but not without the connector it started:
// nothing else would ever end it.
TEST_F(CorviskCopyTest, SecondInterruptLeavesAtOnceAndStillEndsTheConnector)
{
    plugIn({{1000, "One", "", testsupport::patternBytes(4 << 20, 1)}}, {}, 2000);
    start({out()});
    ASSERT_TRUE(waitForCopyInto(out("One.mp3")));
    const pid_t connector = processOf(programFolder / "corvisklink");
    ASSERT_GT(connector, 0);
    ::kill(static_cast<pid_t>(program.processId()), SIGINT);
    // The slow read holds the connector's confirmation back meanwhile.
    std::string err;
    while (err.find("stopping;") == std::string::npos && program.waitForReadyRead(kPatienceMs))
        err += program.readAllStandardError().toStdString();
    ASSERT_NE(err.find("stopping;"), std::string::npos) << err;
    ::kill(static_cast<pid_t>(program.processId()), SIGINT);
    const Outcome outcome = finish();

    EXPECT_EQ(outcome.status, 1) << err << outcome.err;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPatienceMs);
    while (::kill(connector, 0) == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_NE(::kill(connector, 0), 0) << "the connector still runs";
}

// A wait that runs out while the connector reads a library stops that read
// too, instead of waiting for it to end.
TEST_F(CorviskCopyTest, WaitThatRunsOutStopsTheConnectorsFetchOfTheLibrary)
{
    // Nine chunks of four seconds each: longer than the connector is given to end.
    ASSERT_TRUE(writer.writeFile(kSerial, "/iTunes_Control/iTunes/iTunesCDB", testsupport::patternBytes(9 << 20, 1)));
    ASSERT_TRUE(writer.plugIn(kSerial, testsupport::iPadSettings(4000)));
    const Outcome outcome = run({"--wait", "1", out()});

    EXPECT_EQ(outcome.status, 3) << outcome.err;
    // "was not read within" once the iPad was seen; a loaded machine may not get that far.
    EXPECT_NE(outcome.err.find("within 1 second"), std::string::npos) << outcome.err;
    EXPECT_EQ(outcome.err.find("did not end in time"), std::string::npos) << outcome.err;
    EXPECT_EQ(processOf(programFolder / "corvisklink"), 0);
}

TEST_F(CorviskCopyTest, ConnectorThatDiesMidRunEndsTheRunInsteadOfWaitingForever)
{
    plugIn({{1000, "One", "", testsupport::patternBytes(8 << 20, 1)},
            {1001, "Two", "", testsupport::patternBytes(100, 2)}},
           {}, 150);
    start({out()});
    ASSERT_TRUE(waitForCopyInto(out("One.mp3")));
    const pid_t connector = processOf(programFolder / "corvisklink");
    ASSERT_GT(connector, 0);
    ::kill(connector, SIGKILL);
    const Outcome outcome = finish();

    EXPECT_EQ(outcome.status, 1) << outcome.err;
    EXPECT_EQ(outcome.out, "One\tLost iPad Connection.\nTwo\tLost iPad Connection.\n");
    EXPECT_NE(outcome.err.find("connector"), std::string::npos) << outcome.err;
}

// The help must read whole on a plain 80 x 24 terminal (with the prompt
// after it), and neither it nor the manual page may drop an option.
TEST_F(CorviskCopyTest, HelpFitsATerminalAndNamesEveryOptionAsTheManualPageDoes)
{
    const Outcome outcome = run({"--help"});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    const std::vector<std::string> lines = Lines(outcome.out);
    EXPECT_LE(lines.size(), 23u) << outcome.out;
    for (const std::string &line : lines)
        EXPECT_LE(line.size(), 80u) << line;

    std::ifstream manualFile(MANUAL_PAGE);
    ASSERT_TRUE(manualFile) << MANUAL_PAGE;
    const std::string manual{std::istreambuf_iterator<char>(manualFile), {}};
    for (const char *option : {"--artist", "--album", "--playlist", "--file-type", "--search", "--list", "--layout",
                               "--skip-existing", "--no-skip-existing", "--playlists", "--wait", "--help", "-h",
                               "--version"}) {
        EXPECT_TRUE(outcome.out.find(std::string(option) + ' ') != std::string::npos ||
                    outcome.out.find(std::string(option) + ',') != std::string::npos)
            << option;
        // The manual page writes each "-" as "\-".
        std::string escaped;
        for (const char c : std::string_view(option))
            escaped += c == '-' ? std::string("\\-") : std::string(1, c);
        EXPECT_NE(manual.find(escaped), std::string::npos) << option;
    }
}

TEST_F(CorviskCopyTest, MainWindowOpenEndsWithStatus4)
{
    plugIn({{1000, "One", "", "a"}});
    const platform::WindowHandle window = platform::registerWindow(
        channel::kMainWindowClass, channel::kMainWindowTitle,
        [](platform::WindowHandle, std::uint32_t, std::uintptr_t, std::intptr_t) -> std::intptr_t { return 0; });
    ASSERT_NE(window, 0u);
    const Outcome outcome = run({out()});
    platform::destroyWindow(window);

    EXPECT_EQ(outcome.status, 4);
    EXPECT_NE(outcome.err.find("window"), std::string::npos) << outcome.err;
    EXPECT_EQ(outcome.out, "");
    EXPECT_FALSE(fs::exists(outFolder));
}

} // namespace
