/*
 * Tests how playlists become M3U8 text and then files on disk. Tables of cases go through shared
 * test bodies for the text, the file names and whatever already stands at a name, while plain
 * tests cover path resolution and a read-only folder. Playlists refer to songs by number: an id
 * found in TPlacedSongs supplies path, artist, title and milliseconds, and an id not found there
 * yields no entry. The tests that write use a TempFolder and check both the returned report and
 * what is on disk.
 */
#include "core/PlaylistFiles.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "library/iPadcomponent.h"
#include "support/FileBytes.h"
#include "support/OrdinaryUser.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;
using namespace core;

namespace {

// GoogleTest accepts only letters, digits and underscores in these names and needs them unique
// within a suite, so the case names are written as single words.
template <typename Case> std::string caseName(const testing::TestParamInfo<Case> &info) { return info.param.name; }

// Counts copies, not bytes: 300 copies of a two-byte UTF-8 letter make 600 bytes. Zero copies give
// an empty string.
std::string repeated(const std::string &text, int times)
{
    std::string result;
    for (int i = 0; i < times; ++i)
        result += text;
    return result;
}

// Binary mode keeps line breaks as given. The stream is a temporary, so the file is closed before
// the function returns and can be read at once.
void writeText(const fs::path &file, const std::string &text)
{
    std::ofstream(file, std::ios::binary) << text;
}

struct TextCase {
    const char *name;
    std::vector<std::int32_t> items;
    TPlacedSongs placed;
    std::string expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const TextCase &textCase, std::ostream *out) { *out << textCase.name; }

class PlaylistTextTest : public testing::TestWithParam<TextCase> {};

TEST_P(PlaylistTextTest, ListsThePlacedEntriesInPlaylistOrder)
{
    // The playlist's own name appears in none of the expected texts; only the items and their
    // placed songs shape the result.
    EXPECT_EQ(PlaylistText(Tplaylist{"Mix", GetParam().items}, GetParam().placed), GetParam().expected);
}

// A duration of 0 is written as -1 for unknown, while 400 ms is known and rounds to 0. 1499 ms
// gives 1 and 1500 ms gives 2. The largest 32-bit value guards the rounding: adding 500 to it in
// 32 bits would wrap to 499 and give 0 instead of 4294967. In the last case a path starting with
// "#" gains "./", and an entry whose path is empty or holds a line break is dropped together with
// its #EXTINF line.
INSTANTIATE_TEST_SUITE_P(
    Entries, PlaylistTextTest,
    testing::Values(
        TextCase{"SongNotPlacedIsLeftOutAndATwiceListedSongStaysTwice",
                 {1, 2, 1, 3},
                 {{1, {"Band/Album/01 One.mp3", "Band", "One", 61'500}}, {3, {"Three.mp3", "", "Three", 0}}},
                 "#EXTM3U\n"
                 "#EXTINF:62,Band - One\nBand/Album/01 One.mp3\n"
                 "#EXTINF:62,Band - One\nBand/Album/01 One.mp3\n"
                 "#EXTINF:-1,Three\nThree.mp3\n"},
        TextCase{"NothingPlacedLeavesTheHeaderAlone", {7, 8}, {{9, {"Nine.mp3", "", "Nine", 1000}}}, "#EXTM3U\n"},
        TextCase{"SecondsRoundToTheNearest",
                 {1, 2, 3, 4},
                 {{1, {"a.mp3", "", "a", 1499}},
                  {2, {"b.mp3", "", "b", 1500}},
                  {3, {"c.mp3", "", "c", 400}},
                  {4, {"d.mp3", "", "d", std::numeric_limits<std::uint32_t>::max()}}},
                 "#EXTM3U\n#EXTINF:1,a\na.mp3\n#EXTINF:2,b\nb.mp3\n#EXTINF:0,c\nc.mp3\n#EXTINF:4294967,d\nd.mp3\n"},
        // Each would end the #EXTINF line early and turn the rest into a path.
        TextCase{"LineBreaksAndControlsInTextsBecomeBlanks",
                 {1, 2},
                 {{1, {"one.mp3", "The\tBand", "Two\nLines\r", 1000}},
                  {2, {"two.mp3", "Ba\xc2\x85nd", "Para\xe2\x80\xa8graph\xe2\x80\xa9", 1000}}},
                 "#EXTM3U\n#EXTINF:1,The Band - Two Lines \none.mp3\n#EXTINF:1,Ba nd - Para graph \ntwo.mp3\n"},
        TextCase{"MalformedTextBecomesReplacementCharacters",
                 {1},
                 {{1, {"one.mp3", "", "Bad\xff", 1000}}},
                 "#EXTM3U\n#EXTINF:1,Bad\xef\xbf\xbd\none.mp3\n"},
        TextCase{"ArtistWithoutTitleStandsAlone",
                 {1},
                 {{1, {"one.mp3", "Band", "", 1000}}},
                 "#EXTM3U\n#EXTINF:1,Band\none.mp3\n"},
        // A reader skips a line that starts with "#"; no line can hold a line break.
        TextCase{"PathsNoLineCouldNameRightly",
                 {1, 2, 3},
                 {{1, {"#1 Hit.mp3", "", "Hit", 1000}},
                  {2, {"Two\nLines.mp3", "", "Lines", 1000}},
                  {3, {"", "", "Nowhere", 1000}}},
                 "#EXTM3U\n#EXTINF:1,Hit\n./#1 Hit.mp3\n"}),
    caseName<TextCase>);

// A playlist of the library; listing false: none of its songs is placed.
struct NamedPlaylist {
    std::string name;
    bool listing = true;
};

struct NameCase {
    const char *name;
    std::vector<NamedPlaylist> playlists;
    std::vector<std::string> files;   // the names written, in library order
    std::vector<std::string> songs{}; // the paths the songs of the run were given
};

void PrintTo(const NameCase &nameCase, std::ostream *out) { *out << nameCase.name; }

class PlaylistFileNameTest : public testing::TestWithParam<NameCase> {};

TEST_P(PlaylistFileNameTest, NamesEachFileAfterItsPlaylist)
{
    // No song file is created here, so a name can be avoided only because of the song paths passed
    // in, not because something is found on disk.
    testsupport::TempFolder folder;
    const TPlacedSongs placed = {{1, {"Song.mp3", "", "Song", 1000}}};
    std::vector<Tplaylist> playlists;
    // Id 1 is in placed and id 2 is not, so a playlist with listing false has nothing to write.
    for (const NamedPlaylist &playlist : GetParam().playlists)
        playlists.push_back({playlist.name, {playlist.listing ? 1 : 2}});
    std::vector<std::string> expected;
    for (const std::string &file : GetParam().files)
        expected.push_back((folder / file).string());

    const TPlaylistsWritten written = WritePlaylists(folder.path().string(), playlists, placed, GetParam().songs);

    EXPECT_EQ(written.Files, expected);
    // The streamed message is evaluated only when the check fails, so front() is never called on
    // an empty list.
    EXPECT_TRUE(written.Problems.empty()) << written.Problems.front();
    // Files is compared in library order above, the folder listing in sorted order. The second
    // check also catches stray files the report does not mention.
    std::vector<std::string> sortedFiles = GetParam().files;
    std::sort(sortedFiles.begin(), sortedFiles.end());
    EXPECT_EQ(testsupport::fileNamesIn(folder.path()), sortedFiles);
}

// A name is taken if it matches another when case is ignored, and numbers count up until one is
// free. For "A", "a", "A(1)" the second playlist skips (1), which the third owns, and gets (2).
// The long names are cut to fit 255 bytes with the suffix: 125 two-byte letters plus ".m3u8" make
// 255; with "(1)" only 123 letters fit, making 254, since one more would make 256. Of a song's
// path only the first part matters: a folder "mix.m3u8" blocks "Mix.m3u8", but "Band/Mix.m3u8"
// does not.
INSTANTIATE_TEST_SUITE_P(
    Names, PlaylistFileNameTest,
    testing::Values(
        NameCase{"NothingLeftAfterCleaning",
                 {{""}, {"..."}, {" . "}, {"/"}},
                 {"Playlist.m3u8", "Playlist(1).m3u8", "Playlist(2).m3u8", "Playlist(3).m3u8"}},
        NameCase{"SlashesAndOtherForbiddenCharacters",
                 {{"AC/DC: Live"}, {"../../etc/passwd"}, {"Road\tTrip\n"}, {" Best of <2024>. "}},
                 {"ACDC Live.m3u8", "etcpasswd.m3u8", "RoadTrip.m3u8", "Best of 2024.m3u8"}},
        NameCase{"EqualButForCase",
                 {{"Mix"}, {"MIX"}, {"Café"}, {"mix"}, {"CAFÉ"}},
                 {"Mix.m3u8", "MIX(1).m3u8", "Café.m3u8", "mix(2).m3u8", "CAFÉ(1).m3u8"}},
        // The number goes to the later duplicate, not to the playlist whose name it is.
        NameCase{"NumberedNameOfAnotherPlaylist", {{"A"}, {"a"}, {"A(1)"}}, {"A.m3u8", "a(2).m3u8", "A(1).m3u8"}},
        // A playlist with nothing to write keeps its name, so the next run
        // does not give the other's file to it.
        NameCase{"PlaylistWithoutPlacedSongsKeepsItsName", {{"Mix", false}, {"Mix"}}, {"Mix(1).m3u8"}},
        NameCase{"WindowsDeviceNames", {{"Aux"}, {"con.live"}, {"Nul Points"}},
                 {"Aux_.m3u8", "con_.live.m3u8", "Nul Points.m3u8"}},
        NameCase{"TooLongCutBetweenCharacters",
                 {{repeated("é", 300)}, {repeated("É", 300)}},
                 {repeated("é", 125) + ".m3u8", repeated("É", 123) + "(1).m3u8"}},
        // A song's file is never replaced by a playlist's.
        NameCase{"NameOfASongOfTheRun", {{"Morning Run"}}, {"Morning Run(1).m3u8"}, {"Morning Run.m3u8"}},
        NameCase{"NamesOfSongsEqualButForCase",
                 {{"Mix"}, {"mix"}, {"Other"}},
                 {"Mix(2).m3u8", "mix(3).m3u8", "Other.m3u8"},
                 {"MIX.M3U8", "mix(1).m3u8"}},
        NameCase{"NameOfAFolderOfTheRun", {{"Mix.m3u8"}, {"Mix"}}, {"Mix.m3u8.m3u8", "Mix(1).m3u8"},
                 {"mix.m3u8/Album/01 Song.mp3"}},
        NameCase{"SongInAnotherFolder", {{"Mix"}}, {"Mix.m3u8"}, {"Band/Mix.m3u8"}}),
    caseName<NameCase>);

// Every entry of a written file names, from the file's own folder, the very
// file the song was placed in.
TEST(PlaylistFiles, EntriesResolveFromThePlaylistsFolder)
{
    testsupport::TempFolder folder;
    const std::vector<std::string> paths = {"Band/Album/01 One.mp3", "#1 Hit.mp3", "Ça va/Ünïcode — ök.m4a",
                                            "with space/a b.mp3"};
    TPlacedSongs placed;
    Tplaylist playlist{"Everything", {}};
    // The id doubles as the index into paths and items are added in that order, so entry i of the
    // written file must belong to paths[i].
    for (std::int32_t id = 0; id < static_cast<std::int32_t>(paths.size()); ++id) {
        fs::create_directories((folder / paths[id]).parent_path());
        writeText(folder / paths[id], paths[id]);
        placed[id] = {paths[id], "Band", "Song", 1000};
        playlist.Items.push_back(id);
    }

    // Passes a view of one playlist, made from a pointer and a count.
    const TPlaylistsWritten written = WritePlaylists(folder.path().string(), {&playlist, 1}, placed);

    ASSERT_EQ(written.Files.size(), 1u);
    std::ifstream in(written.Files.front(), std::ios::binary);
    std::vector<std::string> entries;
    for (std::string line; std::getline(in, line);) {
        // Skips lines as a playlist reader would. A bare "#1 Hit.mp3" would be lost here and fail
        // the count below, so this also proves the "./" prefix is written.
        if (!line.starts_with('#'))
            entries.push_back(line);
    }
    ASSERT_EQ(entries.size(), paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i) {
        SCOPED_TRACE(entries[i]);
        const fs::path resolved = fs::path(written.Files.front()).parent_path() / entries[i];
        // Stops here if the file is missing, because equivalent() can throw for a path that does
        // not exist.
        ASSERT_TRUE(fs::exists(resolved));
        // Compares the files themselves and not the spelling, since "./#1 Hit.mp3" and "#1
        // Hit.mp3" differ as text but name one file.
        EXPECT_TRUE(fs::equivalent(resolved, folder / paths[i]));
    }
}

// What stands at a playlist's file name before the run.
struct ExistingCase {
    const char *name;
    // Runs before the playlists are written and receives the full path of "Mix.m3u8".
    std::function<void(const fs::path &file)> place;
    std::string problem;                              // after the path and ": "; empty: replaced
    std::function<bool(const fs::path &file)> intact; // what was there is still as it was
};

void PrintTo(const ExistingCase &existingCase, std::ostream *out) { *out << existingCase.name; }

class ExistingFileTest : public testing::TestWithParam<ExistingCase> {};

TEST_P(ExistingFileTest, IsReplacedWholeOrLeftAsAProblem)
{
    testsupport::TempFolder folder;
    const TPlacedSongs placed = {{1, {"Song.mp3", "Band", "Song", 1000}}};
    // The second playlist has a free name and must be written in both outcomes, which shows that a
    // problem with one file does not stop the rest.
    const std::vector<Tplaylist> playlists = {{"Mix", {1}}, {"Other", {1}}};
    const fs::path file = folder / "Mix.m3u8";
    GetParam().place(file);

    const TPlaylistsWritten written = WritePlaylists(folder.path().string(), playlists, placed);

    if (GetParam().problem.empty()) {
        EXPECT_EQ(written.Files, (std::vector<std::string>{file.string(), (folder / "Other.m3u8").string()}));
        EXPECT_TRUE(written.Problems.empty());
        // symlink_status does not follow links, so a link still standing at the name would fail
        // here even if it led to a regular file.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file)));
        // Compares the content with the freshly built text, so leftover bytes of a longer older
        // file would show.
        EXPECT_TRUE(testsupport::fileHolds(file, PlaylistText(playlists[0], placed)));
    }
    else {
        EXPECT_EQ(written.Files, (std::vector<std::string>{(folder / "Other.m3u8").string()}));
        EXPECT_EQ(written.Problems, (std::vector<std::string>{file.string() + ": " + GetParam().problem}));
    }
    EXPECT_TRUE(GetParam().intact(file));
}

// The older playlist is 100 entries long, far more than the new text, so overwriting without
// cutting would leave a tail. Its intact check is simply true because nothing old should survive.
// The fifo has no reader, and a plain open for writing would block on it, so it has to be
// recognized before such an open.
INSTANTIATE_TEST_SUITE_P(
    AtTheName, ExistingFileTest,
    testing::Values(
        ExistingCase{"LongerOlderPlaylist",
                     [](const fs::path &file) { writeText(file, repeated("#EXTINF:-1,Old\nOld.mp3\n", 100)); },
                     "",
                     [](const fs::path &) { return true; }},
        // The link goes, not the file it points to.
        ExistingCase{"LinkToAFileElsewhere",
                     [](const fs::path &file) {
                         writeText(file.parent_path() / "elsewhere.txt", "mine");
                         // The target is relative and resolves from the link's own folder, where
                         // elsewhere.txt was just written.
                         fs::create_symlink("elsewhere.txt", file);
                     },
                     "",
                     [](const fs::path &file) {
                         return testsupport::fileHolds(file.parent_path() / "elsewhere.txt", "mine");
                     }},
        ExistingCase{"Folder",
                     [](const fs::path &file) {
                         fs::create_directory(file);
                         writeText(file / "kept.txt", "kept");
                     },
                     "Is a directory",
                     [](const fs::path &file) { return testsupport::fileHolds(file / "kept.txt", "kept"); }},
        ExistingCase{"Fifo", [](const fs::path &file) { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); },
                     "not a regular file", [](const fs::path &file) { return fs::is_fifo(file); }}),
    caseName<ExistingCase>);

// A folder the user may not write: no file is made or changed there, and
// each playlist says why.
TEST(PlaylistFiles, ReadOnlyFolderLeavesTheOldFileAndSaysWhy)
{
    testsupport::TempFolder folder;
    const fs::path file = folder / "Mix.m3u8";
    const std::string old = "#EXTM3U\n#EXTINF:-1,Old\nOld.mp3\n";
    writeText(file, old);
    // Without write permission on the folder no entry can be added, renamed or removed. The mode
    // of Mix.m3u8 itself is unchanged, so its old text has to be checked separately below.
    ASSERT_EQ(::chmod(folder.path().c_str(), 0555), 0);
    const TPlacedSongs placed = {{1, {"Song.mp3", "Band", "Song", 1000}}};
    const std::vector<Tplaylist> playlists = {{"Mix", {1}}, {"New", {1}}};

    // Permission bits do not hold back root, so the write goes through asOrdinaryUser. The
    // callback folds its checks into one bool: no files reported, and one problem per playlist in
    // library order, for the old name as well as the new one.
    EXPECT_TRUE(testsupport::asOrdinaryUser([&] {
        const TPlaylistsWritten written = WritePlaylists(folder.path().string(), playlists, placed);
        return written.Files.empty() &&
               written.Problems == std::vector<std::string>{file.string() + ": Permission denied",
                                                            (folder / "New.m3u8").string() + ": Permission denied"};
    }));

    // Gives the owner write permission back, without which the folder could not be emptied
    // afterwards.
    ASSERT_EQ(::chmod(folder.path().c_str(), 0700), 0);
    EXPECT_TRUE(testsupport::fileHolds(file, old));
    // Neither New.m3u8 nor a half-written helper file may remain.
    EXPECT_EQ(testsupport::fileNamesIn(folder.path()), std::vector<std::string>{"Mix.m3u8"});
}

} // namespace
