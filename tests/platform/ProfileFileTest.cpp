/*
 * Pins down how settings files are parsed and rewritten, by giving ProfileFile real files and
 * comparing single values or the whole text. The reading tests share one sample in which the odd
 * lines each stand for a rule, and tables of cases name a key and what it must yield. The writing
 * tests compare the complete file, so a change to any line other than the entry's own is noticed.
 * The last tests cover saves that fail or could lose permissions. Every test works in a temporary
 * folder of its own, so their order does not matter.
 */
#include "platform/ProfileFile.h"

#include "support/OrdinaryUser.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <iterator>
#include <sys/stat.h>

using platform::ProfileFile;

namespace {

// The stream is a temporary, so the text is written out and the file closed when the statement
// ends; a ProfileFile made next sees all of it.
void writeText(const std::filesystem::path &file, const std::string &text)
{
    std::ofstream(file, std::ios::binary) << text;
}

std::string readText(const std::filesystem::path &file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Several tests depend on this text. The round trip looks for "1=250" and "[Other]" in it, and the
// integer cases use the entries under "[ colwidth ]". Key 1 stands in two sections to show that a
// lookup stays within its own.
const std::string kSample = "; settings\n"
                            "[Visible]\n"
                            "  SearchBox = 0  \n"
                            "AlbumList=1\n"
                            "Quoted=\"a b \"\n"
                            "Single='x'\n"
                            "Half=\"x\n"
                            "NoEquals\n"
                            ";Commented=5\n"
                            "\n"
                            "[ colwidth ]\n"
                            "1=250\n"
                            "3=0x64\n"
                            "4=0X1f\n"
                            "5=wide\n"
                            "6=0x\n"
                            "7=-12\n"
                            "8=+7\n"
                            "9=12abc\n"
                            "10=99999999999\n"
                            "11=0xFFFFFFFF\n"
                            "12=\n"
                            "13=0x1FFFFFFFF\n"
                            "14=+-3\n"
                            "[Other]\n"
                            "1=other\n";

// Expected is "default" where no entry may be found, and an empty text where the entry exists
// without a value.
struct StringCase {
    const char *section;
    const char *key;
    const char *expected;
};

class ProfileFileRead : public testing::TestWithParam<StringCase> {};

TEST_P(ProfileFileRead, String)
{
    testsupport::TempFolder folder;
    writeText(folder / "a.ini", kSample);
    const auto &c = GetParam();
    EXPECT_EQ(ProfileFile(folder / "a.ini").readString(c.section, c.key, "default"), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileFileRead,
    testing::Values(StringCase{"Visible", "SearchBox", "0"},      // blanks around key and value
                    StringCase{"VISIBLE", "searchbox", "0"},      // names ignore case
                    StringCase{"COLWIDTH", "1", "250"},           // blanks inside the brackets
                    StringCase{"Visible", "Quoted", "a b "},      // matching quotes go
                    StringCase{"Visible", "Single", "x"},
                    StringCase{"Visible", "Half", "\"x"},         // a lone quote stays
                    StringCase{"Visible", "NoEquals", "default"}, // no '=': not an entry
                    StringCase{"Visible", "Commented", "default"},
                    StringCase{"Visible", ";Commented", "default"},
                    StringCase{"COLWIDTH", "12", ""},             // empty value is a value
                    StringCase{"Visible", "1", "default"},        // key of another section
                    StringCase{"Other", "1", "other"},
                    StringCase{"Missing", "1", "default"}),
    [](const auto &info) {
        // Section and key, other bytes as "_": "Visible__Commented" for ";Commented".
        std::string name = std::string(info.param.section) + "_" + info.param.key;
        // The test framework takes only letters, digits and underscores here, and no two names may
        // be equal. The semicolon becomes an underscore of its own, which keeps ";Commented" apart
        // from "Commented". The cast is needed because isalnum is undefined for negative values.
        for (char &c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

struct IntegerCase {
    const char *key;
    int expected;
};

class ProfileFileInteger : public testing::TestWithParam<IntegerCase> {};

// The fallback 80 is the value of no entry in the section, so an expected 80 means that the text
// was refused or the key is missing.
TEST_P(ProfileFileInteger, Integer)
{
    testsupport::TempFolder folder;
    writeText(folder / "a.ini", kSample);
    const auto &c = GetParam();
    EXPECT_EQ(ProfileFile(folder / "a.ini").readInteger("COLWIDTH", c.key, 80), c.expected) << c.key;
}

// Hexadecimal works with either case of the x: 0x64 is 6*16+4 = 100 and 0X1f is 16+15 = 31.
// 0xFFFFFFFF fills 32 bits and reads as the signed number -1, while 0x1FFFFFFFF needs 33 bits and
// falls back. Key 10 is above the largest int, 2147483647, key 12 is empty and key 14 has two
// signs.
INSTANTIATE_TEST_SUITE_P(Cases, ProfileFileInteger,
                         testing::Values(IntegerCase{"1", 250}, IntegerCase{"3", 100}, IntegerCase{"4", 31},
                                         IntegerCase{"5", 80},  // not a number
                                         IntegerCase{"6", 80},  // "0x" alone is too short
                                         IntegerCase{"7", -12}, IntegerCase{"8", 7},
                                         IntegerCase{"9", 80},  // trailing junk
                                         IntegerCase{"10", 80}, // out of range
                                         IntegerCase{"11", -1}, // a 32-bit pattern
                                         IntegerCase{"12", 80}, IntegerCase{"13", 80}, IntegerCase{"14", 80},
                                         IntegerCase{"99", 80}),
                         [](const auto &info) { return std::string("Key") + info.param.key; });

TEST(ProfileFile, KeysInFileOrderAsSpelled)
{
    testsupport::TempFolder folder;
    writeText(folder / "a.ini", kSample);
    const ProfileFile file(folder / "a.ini");
    // Any case finds the section, but the keys come back as the file spells them. The line without
    // "=" and the comment are not listed.
    EXPECT_EQ(file.keys("visible"), (std::vector<std::string>{"SearchBox", "AlbumList", "Quoted", "Single", "Half"}));
    // Key 12 has an empty value and still counts as present.
    EXPECT_TRUE(file.hasKey("colwidth", "12"));
    EXPECT_FALSE(file.hasKey("colwidth", "99"));
    EXPECT_TRUE(file.keys("Missing").empty());
}

// One write and the complete file text before and after it.
struct WriteCase {
    const char *name;
    const char *before; // nullptr: no file
    const char *section;
    const char *key;
    const char *value;
    const char *after;
};

class ProfileFileWrite : public testing::TestWithParam<WriteCase> {};

TEST_P(ProfileFileWrite, KeepsEveryOtherLine)
{
    testsupport::TempFolder folder;
    const auto &c = GetParam();
    const auto path = folder / "a.ini";
    // Without a file the object starts out empty, and the first save creates it.
    if (c.before)
        writeText(path, c.before);
    ProfileFile file(path);
    ASSERT_TRUE(file.writeString(c.section, c.key, c.value));
    EXPECT_EQ(readText(path), c.after);
    // The object that wrote and one that reads the file anew must agree. In the line break case
    // this means that the object, too, holds the value with blanks and not the text it was given.
    EXPECT_EQ(ProfileFile(path).readString(c.section, c.key), file.readString(c.section, c.key));
}

// A replaced line keeps the key's spelling but loses its blanks: "  X = 1 " becomes "X=9". A new
// key goes after the last line of its section that is not blank, so the gap before the next
// section stays. A last line without an ending gets one first, and new lines use the ending the
// file already has. In a value, each line break character turns into one blank, so "\r\n" leaves
// two.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileFileWrite,
    testing::Values(
        WriteCase{"NewFile", nullptr, "Error Log", "k", "v", "[Error Log]\nk=v\n"},
        WriteCase{"NewSection", "; c\n[A]\nx=1\n", "B", "k", "v", "; c\n[A]\nx=1\n[B]\nk=v\n"},
        WriteCase{"ReplaceInPlaceAnyCase", "[A]\n  X = 1 \ny=2\n", "a", "x", "9", "[A]\nX=9\ny=2\n"},
        WriteCase{"AppendBeforeBlankAndNextSection", "[A]\nx=1\n\n[B]\ny=2\n", "A", "z", "3",
                  "[A]\nx=1\nz=3\n\n[B]\ny=2\n"},
        WriteCase{"AppendToLastSection", "[A]\nx=1\n[B]\ny=2", "B", "z", "3", "[A]\nx=1\n[B]\ny=2\nz=3\n"},
        WriteCase{"EmptySectionHeaderOnly", "[A]\n[B]\n", "A", "k", "v", "[A]\nk=v\n[B]\n"},
        WriteCase{"CommentIsNotTheKey", "[A]\n;x=1\n", "A", "x", "2", "[A]\n;x=1\nx=2\n"},
        WriteCase{"KeepsCrLf", "[A]\r\nx=1\r\n", "A", "y", "2", "[A]\r\nx=1\r\ny=2\r\n"},
        // An editor's byte-order mark must not hide the first section.
        WriteCase{"ByteOrderMarkStays", "\xEF\xBB\xBF[A]\r\nx=1\r\n", "a", "X", "2", "\xEF\xBB\xBF[A]\r\nx=2\r\n"},
        WriteCase{"LineBreakCannotForgeEntries", "[A]\n", "A", "msg", "a\n[B]\r\nb=1", "[A]\nmsg=a [B]  b=1\n"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ProfileFile, RoundTripKeepsCommentsSectionsAndSpacing)
{
    testsupport::TempFolder folder;
    const auto path = folder / "a.ini";
    writeText(path, kSample);
    ProfileFile file(path);
    // Finds the section written as "[ colwidth ]"; the header itself must stay as it was, blanks
    // included.
    ASSERT_TRUE(file.writeInteger("ColWidth", "1", 251));
    ASSERT_TRUE(file.writeInteger("COLWIDTH", "15", 0));

    std::string expected = kSample;
    expected.replace(expected.find("1=250\n"), 6, "1=251\n");
    // Replacing zero characters inserts: the new key belongs at the end of its section, right
    // before the next header.
    expected.replace(expected.find("[Other]"), 0, "15=0\n");
    EXPECT_EQ(readText(path), expected);

    const ProfileFile reread(path);
    EXPECT_EQ(reread.readInteger("colwidth", "1", 0), 251);
    // A stored 0 is a value like any other and must not give way to the fallback.
    EXPECT_EQ(reread.readInteger("colwidth", "15", 80), 0);
    EXPECT_EQ(reread.readString("Other", "1"), "other");
}

TEST(ProfileFile, MissingFileReadsEmptyAndFailedSaveKeepsValue)
{
    testsupport::TempFolder folder;
    // The parent folder is missing, so the file can neither be read nor created.
    ProfileFile file(folder / "no-such-folder" / "a.ini");
    EXPECT_EQ(file.readInteger("A", "x", 80), 80);
    EXPECT_FALSE(file.writeInteger("A", "x", 5));
    // The failed save is reported, but the object keeps the new value: 5 instead of the fallback
    // 80. A caller can go on with the setting for as long as the object lives.
    EXPECT_EQ(file.readInteger("A", "x", 80), 5);
    // Saving does not create missing folders.
    EXPECT_FALSE(std::filesystem::exists(folder / "no-such-folder"));
}

TEST(ProfileFile, SaveKeepsPermissionsAndLeavesNoTemporaryFile)
{
    testsupport::TempFolder folder;
    const auto path = folder / "a.ini";
    writeText(path, "[A]\n");
    // The save puts a new file in place of the old one, so these permissions survive only if they
    // are carried over.
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    ProfileFile file(path);
    ASSERT_TRUE(file.writeString("A", "x", "1"));
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // The mask leaves out the file type, which st_mode holds as well.
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    // Counts the folder's entries; a temporary file left behind would make it 2.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
}

// Saving replaces the file by a new one, which the folder's permissions
// allow; the file's own must still count.
TEST(ProfileFile, AFileThatCannotBeReadOrWrittenIsLeftAsItIs)
{
    testsupport::TempFolder folder;
    ASSERT_EQ(::chmod(folder.path().c_str(), 0777), 0); // the folder may be written
    const std::string before = "[A]\nx=1\n[B]\ny=2\n";
    const auto unreadable = folder / "unreadable.ini";
    writeText(unreadable, before);
    // May be written but not read. A save that took the unread file for an empty one would lose
    // section B.
    ASSERT_EQ(::chmod(unreadable.c_str(), 0200), 0);
    const auto readOnly = folder / "read-only.ini";

    // Root can open files whatever their mode, so the refusals only show for an ordinary user. The
    // result is true only if the chmod worked and both writes were refused.
    EXPECT_TRUE(testsupport::asOrdinaryUser([&] {
        // Created in here so that the ordinary user owns it: even the owner's write must be
        // refused when the file is read-only.
        writeText(readOnly, before);
        return ::chmod(readOnly.c_str(), 0444) == 0 && !ProfileFile(unreadable).writeString("A", "x", "9") &&
               !ProfileFile(readOnly).writeString("A", "x", "9");
    }));
    // A false result is not enough; the old content must still be there in full.
    EXPECT_EQ(readText(unreadable), before);
    EXPECT_EQ(readText(readOnly), before);
}

} // namespace
