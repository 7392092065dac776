/*
 * Pins down how a song's title and its location on the device become a file name on disk. The
 * table-driven cases and the plain tests compare returned strings only, for cleaning, extension,
 * path joining and length. The UniqueFileNameTest cases also need real files, because the number
 * chosen depends on what already exists in the folder. Names are counted in bytes, with 255 as the
 * longest allowed, and UTF-8 characters must survive both cleaning and cutting.
 */
#include "core/CopyNaming.h"

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "platform/PathState.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;
using namespace core;

namespace {

// One row of a parameterised test. The name becomes part of the test's own name through caseName,
// so GoogleTest needs it unique within its suite and free of spaces and punctuation.
struct TextCase {
    const char *name;
    std::string input;
    std::string expected;
};

// Shown by name, not as bytes, in the test list.
void PrintTo(const TextCase &textCase, std::ostream *out) { *out << textCase.name; }

std::string caseName(const testing::TestParamInfo<TextCase> &info) { return info.param.name; }

class CleanFileNameTest : public testing::TestWithParam<TextCase> {};

TEST_P(CleanFileNameTest, RemovesTheFifteenCharactersOnly)
{
    EXPECT_EQ(CleanFileName(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Titles, CleanFileNameTest,
                         testing::Values(TextCase{"Plain", "Yesterday", "Yesterday"},
                                         TextCase{"EveryRemovedCharacter", R"(;=+<>/"[]\'*?|:)", ""},
                                         TextCase{"MixedWithKeptPunctuation", "AC/DC: Back (Live) - 1.0!",
                                                  "ACDC Back (Live) - 1.0!"},
                                         TextCase{"NonAscii", "Café <Zürich>", "Café Zürich"}),
                         caseName);

class SongExtensionTest : public testing::TestWithParam<TextCase> {};

// Parts are separated by colons, so a dot in a folder such as "Music.old" does not count, and
// "AB.CD.m4a" yields only ".m4a".
TEST_P(SongExtensionTest, TakesTheLastDotOfTheLastPart)
{
    EXPECT_EQ(SongExtension(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Locations, SongExtensionTest,
                         testing::Values(TextCase{"Usual", ":iPod_Control:Music:F05:ABCD.mp3", ".mp3"},
                                         TextCase{"TwoDots", ":Music:F05:AB.CD.m4a", ".m4a"},
                                         TextCase{"DotOnlyInAFolder", ":Music.old:F05:ABCD", ""},
                                         TextCase{"None", ":Music:F05:ABCD", ""},
                                         TextCase{"Empty", "", ""},
                                         // After a title ".", it would name "folder/../evil".
                                         TextCase{"SlashAfterTheDot", ":Music:F05:./evil", ""}),
                         caseName);

TEST(CopyNaming, DevicePathTurnsEveryColonIntoASlash)
{
    EXPECT_EQ(DevicePath(":iPod_Control:Music:F05:ABCD.mp3"), "/iPod_Control/Music/F05/ABCD.mp3");
}

// A separator is added only where the folder does not already end in one, so the root "/" does not
// become "//". A leading "//" is kept as it is.
TEST(CopyNaming, PathInFolderPutsOneSeparatorAfterTheFolder)
{
    EXPECT_EQ(PathInFolder("/home/me/Music", "Yesterday.mp3"), "/home/me/Music/Yesterday.mp3");
    EXPECT_EQ(PathInFolder("/home/me/Music/", "Yesterday.mp3"), "/home/me/Music/Yesterday.mp3");
    EXPECT_EQ(PathInFolder("/", "Yesterday.mp3"), "/Yesterday.mp3");
    EXPECT_EQ(PathInFolder("//server/share", "Yesterday"), "//server/share/Yesterday");
}

TEST(CopyNaming, TooLongANameLosesWholeCharactersAndKeepsItsExtension)
{
    std::string title;
    for (int i = 0; i < 100; ++i)
        title += "€"; // three bytes each
    // The five bytes of ".flac" leave 250 of the 255 for the title; cutting at exactly 250 would
    // split a three-byte character.
    const std::string name = FitFileName(title, ".flac");
    // 83 whole characters (249 bytes) and ".flac": a 84th would not fit.
    EXPECT_EQ(name.size(), 254u);
    EXPECT_TRUE(name.ends_with("€.flac"));
    // An extension that cannot fit is dropped entirely, and the title alone fills the 255 bytes.
    EXPECT_EQ(FitFileName(std::string(300, 'a'), std::string(300, 'b')), std::string(255, 'a'));
    EXPECT_EQ(FitFileName("short", ".mp3"), "short.mp3");
}

class UniqueFileNameTest : public testing::Test {
protected:
    std::string path(const std::string &name) const { return (folder / name).string(); }
    // The temporary stream closes at the end of the statement, so the file exists once this
    // returns.
    void touch(const std::string &name) const { std::ofstream(folder / name) << "x"; }

    testsupport::TempFolder folder;
};

TEST_F(UniqueFileNameTest, NumbersTheNameUntilNoSuchFileExists)
{
    // Yesterday.mp3 does not exist here, yet the name is numbered: a free plain name is not handed
    // back.
    EXPECT_EQ(UniqueFileName(path("Yesterday.mp3")), path("Yesterday(1).mp3"));
    touch("Yesterday(1).mp3");
    EXPECT_EQ(UniqueFileName(path("Yesterday.mp3")), path("Yesterday(2).mp3"));
    // A number already in the name is treated as ordinary text, not counted up.
    EXPECT_EQ(UniqueFileName(path("Yesterday(1).mp3")), path("Yesterday(1)(1).mp3"));
    // A leading dot starts the extension here, whereas std::filesystem would take ".mp3" as a
    // stem.
    EXPECT_EQ(UniqueFileName(path(".mp3")), path("(1).mp3"));
    EXPECT_EQ(UniqueFileName(path("NoExtension")), path("NoExtension(1)"));
}

TEST_F(UniqueFileNameTest, DanglingLinkCountsAsAFile)
{
    // The link's target is never created, so a check that follows links would call Song(1).mp3
    // free.
    fs::create_symlink(folder / "nowhere", folder / "Song(1).mp3");
    EXPECT_TRUE(platform::pathExists(path("Song(1).mp3")));
    EXPECT_EQ(UniqueFileName(path("Song.mp3")), path("Song(2).mp3"));
}

// A damaged database can put a NUL into a title. The file functions would
// end the name there: an existing "Ti" was taken for the target, and no
// number behind the NUL could ever make the name free.
TEST_F(UniqueFileNameTest, NulInATitleNeitherShortensTheNameNorMeetsAnotherFile)
{
    touch("Ti");
    // The explicit length 6 keeps the NUL and "tle" in the string; built from the literal alone,
    // it would end at "Ti".
    const std::string target = PathInFolder(folder.path().string(), CleanFileName(std::string("Ti\0tle", 6)) + ".mp3");
    EXPECT_EQ(target, path("Title.mp3"));
    EXPECT_FALSE(platform::pathExists(target));
}

TEST_F(UniqueFileNameTest, NumberedNameStaysWithinTheLimit)
{
    // 251 + 4 bytes is exactly 255, so "(1)" fits only if the stem gives up three: 248 + 3 + 4 =
    // 255.
    const std::string longName = std::string(251, 'a') + ".mp3";
    const std::string numbered = fs::path(UniqueFileName(path(longName))).filename().string();
    EXPECT_EQ(numbered, std::string(248, 'a') + "(1).mp3");
}

} // namespace
