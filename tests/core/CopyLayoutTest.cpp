/*
 * Checks how a song's tags and its location on the device become a relative path for the copy, in
 * the artist and album layout and in the title layout. Tables of named cases feed the
 * parameterised tests, and two longer tests cover names that overflow. The cleaning of a single
 * name is tested first, since the path rules build on the same ideas: drop refused characters,
 * trim, and cut to a limit counted in UTF-8 bytes. Texts go in and come out in the local encoding,
 * while the song itself holds UTF-16.
 */
#include "core/CopyLayout.h"
#include "core/CopyNaming.h"

#include <cstdint>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "platform/LocalText.h"

using namespace core;

namespace {

// The size in bytes is that of the piece times the count: 100 of the three-byte "€" make 300
// bytes.
std::string repeated(std::string_view piece, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

// UTF-16 has no way to hold half of a UTF-8 character, so a text cut inside one does not come back
// the same from the round trip.
bool isValidUtf8(const std::string &text)
{
    return platform::utf16ToLocal(platform::localToUtf16(text)) == text;
}

struct CleanCase {
    const char *name;
    std::string input;
    // Empty by default, which is also the right answer for a name of which nothing is left.
    std::string expected{};
};

// GoogleTest finds this by the type's namespace and prints the case's name instead of its raw
// bytes.
void PrintTo(const CleanCase &c, std::ostream *out) { *out << c.name; }

class CleanPathComponentTest : public testing::TestWithParam<CleanCase> {};

TEST_P(CleanPathComponentTest, LeavesANameEveryFileSystemTakes)
{
    const std::string cleaned = CleanPathComponent(GetParam().input);
    EXPECT_EQ(cleaned, GetParam().expected);
    // Size and validity are checked for each case, not just the long ones, so a new row in the
    // table is covered without further code.
    EXPECT_LE(cleaned.size(), kMaxFileNameBytes);
    EXPECT_TRUE(isValidUtf8(cleaned));
}

// Removing comes first, then trimming, then cutting, then trimming once more. "?.\n." loses two
// characters and becomes "..", which trims to nothing. "ab" with 84 three-byte characters takes
// 254 bytes, and one more would make 257. In the last case 253 letters with the blank and the dot
// fill exactly 255 bytes, and the second trim takes both away. The string with a NUL is given its
// length of 18, or it would end at the NUL.
INSTANTIATE_TEST_SUITE_P(
    Names, CleanPathComponentTest,
    testing::Values(
        CleanCase{"Plain", "Abbey Road", "Abbey Road"},
        CleanCase{"InnerDotsAndBlanksKept", "Mr. Blue Sky ... Live", "Mr. Blue Sky ... Live"},
        CleanCase{"FifteenCharactersAndNul", std::string("a;=+<>/\"[]\\'*?|:\0b", 18), "ab"},
        CleanCase{"ControlCharactersAndNewline", "Line\nBreak\r\t\x01\x1f\x7f!", "LineBreak!"},
        CleanCase{"LeadingAndTrailingDotsAndBlanks", " . .hidden name. . ", "hidden name"},
        CleanCase{"OnlyOneDot", ".", ""},
        CleanCase{"OnlyTwoDots", "..", ""},
        CleanCase{"BlankDotBlank", " . ", ""},
        // The removed characters must not shield the dots behind them.
        CleanCase{"DotsBehindRemovedCharacters", "?.\n.", ""},
        CleanCase{"Empty", "", ""},
        CleanCase{"NonAscii", "Björk: Jóga", "Björk Jóga"},
        // 100 three-byte characters: 85 fit in 255 bytes.
        CleanCase{"LongMultiByteCutAtACharacter", repeated("€", 100), repeated("€", 85)},
        CleanCase{"CutJustAfterTwoBytesOfACharacter", "ab" + repeated("€", 100), "ab" + repeated("€", 84)},
        // Trimmed first, so the blanks take no room from the name.
        CleanCase{"LeadingBlanksBeforeALongName", "   " + std::string(300, 'x'), std::string(255, 'x')},
        // The cut leaves a trailing blank and dot, trimmed again.
        CleanCase{"CutEndingInBlankAndDot", std::string(253, 'a') + " .bcd", std::string(253, 'a')}),
    [](const testing::TestParamInfo<CleanCase> &info) { return std::string(info.param.name); });

// The defaults let a case name just the fields it is about. Designated initialisers must follow
// the order of declaration, so moving a field here breaks the table.
struct LayoutCase {
    const char *name;
    std::string albumArtist{};
    std::string artist{};
    std::string album{};
    // Zero stands for an unknown number here: a track of 0 puts no number in the name, and a disc
    // count of 0 leaves the count open.
    std::uint32_t track = 0;
    std::uint32_t disc = 0;
    std::uint32_t discCount = 0;
    bool compilation = false;
    std::string title{};
    // The part behind the last dot gives the copy its extension. The rest of the location does not
    // show in the expected paths.
    std::string location = ":iPod_Control:Music:F01:ABCD.mp3";
    std::string expected{};
};

void PrintTo(const LayoutCase &c, std::ostream *out) { *out << c.name; }

// Converts the texts to UTF-16, the form TSong keeps them in. The title also goes to
// SongRelativePath as an argument of its own, in the local encoding.
TSong songOf(const LayoutCase &c)
{
    TSong song;
    song.Title = platform::localToUtf16(c.title);
    song.AlbumArtist = platform::localToUtf16(c.albumArtist);
    song.Artist = platform::localToUtf16(c.artist);
    song.Album = platform::localToUtf16(c.album);
    song.Location = platform::localToUtf16(c.location);
    song.Details.TrackNumber = c.track;
    song.Details.DiscNumber = c.disc;
    song.Details.DiscCount = c.discCount;
    song.Details.Compilation = c.compilation;
    return song;
}

class ArtistAlbumLayoutTest : public testing::TestWithParam<LayoutCase> {};

TEST_P(ArtistAlbumLayoutTest, PlacesTheSongUnderArtistAndAlbum)
{
    EXPECT_EQ(SongRelativePath(songOf(GetParam()), GetParam().title, TCopyLayout::ArtistAlbum),
              GetParam().expected);
}

// The folder is "Various Artists" for a compilation, otherwise the album artist, or the artist if
// cleaning leaves nothing of the former. Track numbers are padded to two digits: 7 gives "07", 123
// stays. A disc number goes in front when there are several discs or the disc is above 1, so disc
// 2 of an unknown count gives "2-07" and disc 1 of 1 gives "07". Without a track number the disc
// is left out too. An empty title leaves the number alone, or "Unknown Title" if there is none.
INSTANTIATE_TEST_SUITE_P(
    Songs, ArtistAlbumLayoutTest,
    testing::Values(
        LayoutCase{.name = "Usual", .artist = "Queen", .album = "A Night at the Opera", .track = 11,
                   .title = "Love of My Life", .expected = "Queen/A Night at the Opera/11 Love of My Life.mp3"},
        LayoutCase{.name = "NoArtist", .album = "Album", .track = 1, .title = "Song",
                   .expected = "Unknown Artist/Album/01 Song.mp3"},
        LayoutCase{.name = "NoAlbum", .artist = "Artist", .track = 1, .title = "Song",
                   .expected = "Artist/Unknown Album/01 Song.mp3"},
        LayoutCase{.name = "AlbumArtistWinsOverArtist", .albumArtist = "Queen", .artist = "Queen & David Bowie",
                   .album = "Hot Space", .track = 11, .title = "Under Pressure",
                   .expected = "Queen/Hot Space/11 Under Pressure.mp3"},
        LayoutCase{.name = "AlbumArtistCleaningToNothingGivesTheArtist", .albumArtist = " ? ", .artist = "Bowie",
                   .album = "Low", .track = 3, .title = "Song", .expected = "Bowie/Low/03 Song.mp3"},
        LayoutCase{.name = "ArtistAndAlbumOnlyDots", .artist = "..", .album = ".", .track = 2, .title = "Song",
                   .expected = "Unknown Artist/Unknown Album/02 Song.mp3"},
        LayoutCase{.name = "Compilation", .albumArtist = "Someone", .artist = "Band", .album = "Hits",
                   .track = 3, .compilation = true, .title = "Song", .expected = "Various Artists/Hits/03 Song.mp3"},
        LayoutCase{.name = "SecondOfTwoDiscs", .artist = "A", .album = "B", .track = 7, .disc = 2, .discCount = 2,
                   .title = "Title", .expected = "A/B/2-07 Title.mp3"},
        LayoutCase{.name = "FirstOfTwoDiscs", .artist = "A", .album = "B", .track = 12, .disc = 1, .discCount = 2,
                   .title = "Title", .expected = "A/B/1-12 Title.mp3"},
        LayoutCase{.name = "SecondDiscOfUnknownCount", .artist = "A", .album = "B", .track = 7, .disc = 2,
                   .title = "Title", .expected = "A/B/2-07 Title.mp3"},
        LayoutCase{.name = "OnlyDisc", .artist = "A", .album = "B", .track = 7, .disc = 1, .discCount = 1,
                   .title = "Title", .expected = "A/B/07 Title.mp3"},
        LayoutCase{.name = "TrackNumberZero", .artist = "A", .album = "B", .disc = 2, .discCount = 2,
                   .title = "Title", .expected = "A/B/Title.mp3"},
        LayoutCase{.name = "TrackNumber123", .artist = "A", .album = "B", .track = 123, .title = "Title",
                   .expected = "A/B/123 Title.mp3"},
        LayoutCase{.name = "TitleCleaningToNothingWithANumber", .artist = "A", .album = "B", .track = 7,
                   .title = "???", .expected = "A/B/07.mp3"},
        LayoutCase{.name = "TitleCleaningToNothingWithoutANumber", .artist = "A", .album = "B", .title = "..",
                   .expected = "A/B/Unknown Title.mp3"},
        LayoutCase{.name = "EmptyTitleOnASecondDisc", .artist = "A", .album = "B", .track = 4, .disc = 2,
                   .discCount = 3, .expected = "A/B/2-04.mp3"},
        LayoutCase{.name = "ControlCharactersAndNewline", .artist = "Line\nBreak", .album = "Tab\tbed",
                   .track = 1, .title = "Bell\x07\x7f", .expected = "LineBreak/Tabbed/01 Bell.mp3"},
        LayoutCase{.name = "DotsAndBlanksAroundNames", .artist = " . The Band . ", .album = "...Hidden",
                   .track = 1, .title = "Song. ", .expected = "The Band/Hidden/01 Song.mp3"},
        LayoutCase{.name = "SeparatorsInNames", .artist = "AC/DC", .album = "Back: In Black", .track = 6,
                   .title = "Back\\In/Black", .expected = "ACDC/Back In Black/06 BackInBlack.mp3"},
        LayoutCase{.name = "NonAscii", .artist = "Björk", .album = "Homogenic", .track = 1, .title = "Jóga",
                   .location = ":Music:F01:ABCD.m4a", .expected = "Björk/Homogenic/01 Jóga.m4a"},
        LayoutCase{.name = "NoExtension", .artist = "A", .album = "B", .track = 1, .title = "T",
                   .location = ":Music:F01:ABCD", .expected = "A/B/01 T"},
        LayoutCase{.name = "ExtensionCleanedLikeANameIs", .artist = "A", .album = "B", .track = 1, .title = "T",
                   .location = ":Music:F01:AB.m*p3\n ", .expected = "A/B/01 T.mp3"},
        LayoutCase{.name = "ExtensionOnlyADot", .artist = "A", .album = "B", .track = 1, .title = "T",
                   .location = ":Music:F01:AB.", .expected = "A/B/01 T"},
        // Windows opens these names as devices, whatever extension follows.
        LayoutCase{.name = "WindowsDeviceNames", .artist = "Con", .album = "nul", .title = "Aux",
                   .expected = "Con_/nul_/Aux_.mp3"},
        LayoutCase{.name = "WindowsPortNamesAndANameWithADot", .albumArtist = "COM1", .artist = "x",
                   .album = "Lpt9. Live", .title = "prn ", .expected = "COM1_/Lpt9_. Live/prn_.mp3"},
        LayoutCase{.name = "NamesThatOnlyBeginLikeADevice", .artist = "Console", .album = "COM10", .track = 5,
                   .title = "Aux", .expected = "Console/COM10/05 Aux.mp3"},
        // Cut to 251 bytes for ".mp3", the base would end in " . ".
        LayoutCase{.name = "LongTitleCutBeforeBlankAndDot", .artist = "A", .album = "B",
                   .title = std::string(248, 'a') + " . " + std::string(20, 'b'),
                   .expected = "A/B/" + std::string(248, 'a') + ".mp3"}),
    [](const testing::TestParamInfo<LayoutCase> &info) { return std::string(info.param.name); });

// Splits at each slash. The part after the last slash is added even if empty, so the result has at
// least one element: "A/B/c" gives A, B and c, and a path without a slash comes back whole.
std::vector<std::string> componentsOf(const std::string &path)
{
    std::vector<std::string> components;
    std::size_t start = 0;
    // The condition finds the next slash and the step moves start just behind it, so start is at
    // the last component when the loop ends.
    for (std::size_t slash; (slash = path.find('/', start)) != std::string::npos; start = slash + 1)
        components.push_back(path.substr(start, slash - start));
    components.push_back(path.substr(start));
    return components;
}

TEST(ArtistAlbumLayout, LongMultiByteNamesFitEachComponentAndStayValid)
{
    TSong song;
    song.Artist = platform::localToUtf16(repeated("€", 100)); // 300 bytes
    // The single byte in front makes the two-byte characters fill the limit exactly: 1 + 127 * 2 =
    // 255. A cut that assumed characters start at even offsets would go wrong here.
    song.Album = platform::localToUtf16("x" + repeated("ü", 150)); // 301 bytes, odd start
    song.Location = u":Music:F01:ABCD.flac";
    song.Details.TrackNumber = 7;
    // The title has 600 bytes, and the number and the extension must survive its cut. The name
    // comes to 3 + 82 * 3 + 5 = 254 bytes, since an 83rd character would make 257.
    const std::string path = SongRelativePath(song, repeated("日本", 100), TCopyLayout::ArtistAlbum);

    const std::vector<std::string> components = componentsOf(path);
    // Stops the test on another count, because the components are read by index below.
    ASSERT_EQ(components.size(), 3u) << path;
    for (const std::string &component : components) {
        EXPECT_LE(component.size(), kMaxFileNameBytes);
        EXPECT_TRUE(isValidUtf8(component));
    }
    EXPECT_EQ(components[0], repeated("€", 85));
    EXPECT_EQ(components[1], "x" + repeated("ü", 127));
    // "07 " and ".flac" leave 247 bytes: 82 whole characters of the title.
    EXPECT_EQ(components[2], "07 " + repeated("日本", 41) + ".flac");
}

TEST(ArtistAlbumLayout, ExtensionTooLongForAnyTitleStillGivesAFileName)
{
    TSong song;
    // With its dot the extension takes 301 bytes, more than a whole name may have. The title gets
    // no room, the dot in front is trimmed like that of a hidden file, and 255 letters remain.
    song.Location = platform::localToUtf16(":Music:F01:ABCD." + std::string(300, 'e'));
    // back refers into a temporary vector, so the name has to be a copy and not a reference.
    const std::string name = componentsOf(SongRelativePath(song, "Title", TCopyLayout::ArtistAlbum)).back();
    EXPECT_EQ(name, std::string(255, 'e'));
}

// The location comes last so that the positional initialisers below can leave it out. Its base
// name, EZPV, is what an empty title falls back to.
struct TitleCase {
    const char *name;
    std::string title{};
    std::string expected{};
    std::string location = ":iTunes_Control:Music:F01:EZPV.mp3";
};

void PrintTo(const TitleCase &c, std::ostream *out) { *out << c.name; }

class TitleLayoutTest : public testing::TestWithParam<TitleCase> {};

TEST_P(TitleLayoutTest, NamesTheFileAfterTheTitleAsEveryDriveAcceptsIt)
{
    TSong song;
    // Artist, album and track number are filled in to show that this layout makes no use of them.
    song.Artist = u"Artist";
    song.Album = u"Album";
    song.Details.TrackNumber = 5;
    song.Location = platform::localToUtf16(GetParam().location);
    EXPECT_EQ(SongRelativePath(song, GetParam().title, TCopyLayout::Title), GetParam().expected);
    // The save dialog proposes this name.
    EXPECT_EQ(TitleFileName(GetParam().title, GetParam().location), GetParam().expected);
}

// Unlike in the other layout, leading blanks stay: " . Mr. Blue Sky . " loses just its end, while
// a dot at the very front goes. A device name gets its underscore before the first dot, so
// "lpt9.live" becomes "lpt9_.live". If nothing is left of the title, the device file's base name
// is cleaned the same way: "..c?on" gives "con" and then "con_". If that is empty too, "Unknown
// Title" is used. For the long title 83 * 3 + 5 = 254 bytes fit, while 84 characters would need
// 257.
INSTANTIATE_TEST_SUITE_P(
    Titles, TitleLayoutTest,
    testing::Values(
        // Names of copies made before stay as they were.
        TitleCase{"Plain", "Yesterday", "Yesterday.mp3"},
        TitleCase{"FifteenCharactersRemovedOthersKept", "AC/DC: Live? [1] (a;b=c+d) 'e' 1.0!",
                  "ACDC Live 1 (abcd) e 1.0!.m4a", ":Music:F01:ABCD.m4a"},
        TitleCase{"EachCharacterWindowsRefuses", R"(a"b*c:d<e>f?g\h|i)", "abcdefghi.mp3"},
        TitleCase{"LeadingBlanksAndInnerDotsKept", " . Mr. Blue Sky . ", " . Mr. Blue Sky.mp3"},
        TitleCase{"NulInTheTitle", std::string("Ti\0tle", 6), "Title.mp3"},
        TitleCase{"NonAscii", "Björk: Jóga", "Björk Jóga.mp3"},
        // What FAT and exFAT refuse and Windows cannot open.
        TitleCase{"ControlCharacters", "Tab\tand\nLine\r\x01\x1f\x7f!", "TabandLine!.mp3"},
        TitleCase{"TrailingDotsAndBlanks", "Song. . ", "Song.mp3"},
        TitleCase{"TrailingDotBeforeNoExtension", "Song.", "Song", ":Music:F01:ABCD"},
        TitleCase{"DeviceName", "CON", "CON_.mp3"},
        TitleCase{"DeviceNameInLowerCase", "aux", "aux_.mp3"},
        TitleCase{"PortName", "Com1", "Com1_.mp3"},
        TitleCase{"DeviceNameBeforeADot", "lpt9.live", "lpt9_.live.mp3"},
        TitleCase{"DeviceNameWithATrailingBlank", "nul ", "nul_.mp3"},
        TitleCase{"NameThatOnlyBeginsLikeADevice", "Console", "Console.mp3"},
        // Hidden on Linux.
        TitleCase{"LeadingDot", ".hidden", "hidden.mp3"},
        TitleCase{"LeadingDotsAfterRemovedCharacters", "?..hidden", "hidden.mp3"},
        // Nothing left of the title: the device file's own name.
        TitleCase{"OnlyDots", "...", "EZPV.mp3"},
        TitleCase{"Empty", "", "EZPV.mp3"},
        TitleCase{"OnlyRemovedCharacters", "???", "EZPV.m3u8", ":iTunes_Control:Music:F01:EZPV.m3u8"},
        TitleCase{"DeviceFileNameCleanedAlike", "", "con_.mp3", ":Music:F01:..c?on.mp3"},
        TitleCase{"NoDeviceFileNameEither", "\t", "Unknown Title.mp3", ":Music:F01:.mp3"},
        TitleCase{"NothingAtAllWithoutExtension", "", "Unknown Title", ""},
        TitleCase{"NoExtension", "Song", "Song", ":Music:F01:ABCD"},
        TitleCase{"ExtensionCleanedLikeTheTitle", "T", "T.mp3", ":Music:F01:AB.m*p3\n "},
        // 83 whole characters and ".flac": an 84th would not fit.
        TitleCase{"LongMultiByte", repeated("€", 100), repeated("€", 83) + ".flac", ":Music:F01:ABCD.flac"},
        // Cut to 255 bytes, the name would end in a blank.
        TitleCase{"LongCutBeforeABlank", std::string(254, 'a') + " b", std::string(254, 'a'), ":Music:F01:ABCD"}),
    [](const testing::TestParamInfo<TitleCase> &info) { return std::string(info.param.name); });

} // namespace
