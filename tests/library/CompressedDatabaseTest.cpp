/*
 * Checks that a compressed database gives the same library as its plain form, which playlist
 * section is chosen, and what a failed load leaves behind. Small sections are built, put together
 * by database() and packed by compress() before TiPad loads them. Several tests load twice into
 * one object, because state left from the first load is what they look for. The InflateRemainder
 * tests call the inflating step directly on a buffer that already holds bytes.
 */
#include "library/InflateRemainder.h"
#include "library/iPadcomponent.h"
#include "support/DatabaseBuilder.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

Bytes Tracks()
{
    return section(1, trackList({track(1, {stringObject(1, u"t")})}));
}

// The single item refers to song 1, the one song Tracks() provides.
Bytes PlaylistSection(std::int32_t type, std::u16string name)
{
    return section(type, playlistList({playlist(name, {playlistItem(1)})}));
}

// Turns the outcome into text, so that a load that wrongly succeeds shows up as "no error" in the
// comparison.
std::string LoadError(TiPad &ipad, const Bytes &file)
{
    try {
        ipad.LoadCompressedDatabaseBytes(file);
    } catch (const std::exception &error) {
        return error.what();
    }
    return "no error";
}

TEST(CompressedDatabase, ReadsTheSameLibraryAsThePlainForm)
{
    // The second song leaves most texts out, and the playlist lists its songs in the reverse of
    // file order, so sorted or shifted results would differ.
    LibrarySpec described{{{4, u"Tïtle", u":a.mp3", u"Al", u"Ar", u"G", u"MP3", u"C", u"EQ", u"Co", u"Gr"},
                      {9, u"Two", u":b.m4a"}},
                     {{u"List", {9, 4}}}};
    TiPad plain, compressed;
    plain.LoadDatabaseBytes(plainDatabase(described));
    compressed.LoadCompressedDatabaseBytes(compressedDatabase(described));
    // Literal counts come first: two equally empty libraries would otherwise pass as equal.
    ASSERT_EQ(compressed.GetSongCount(), 2);
    EXPECT_EQ(compressed.GetSong(0), plain.GetSong(0));
    EXPECT_EQ(compressed.GetSong(1), plain.GetSong(1));
    ASSERT_EQ(compressed.GetPlaylistCount(), 1);
    EXPECT_EQ(compressed.GetPlaylist(0), plain.GetPlaylist(0));
}

struct PlaylistChoiceCase {
    const char *name;
    std::vector<std::int32_t> sectionTypes; // playlist sections after the track section, in file order
    const char *expected;                   // name of the playlist read; "" for none
};

void PrintTo(const PlaylistChoiceCase &c, std::ostream *os)
{
    *os << c.name;
}


class PlaylistChoice : public testing::TestWithParam<PlaylistChoiceCase> {};

TEST_P(PlaylistChoice, TypeTwoWinsElseTypeThree)
{
    std::vector<Bytes> sections{Tracks()};
    // The playlist is named after its section type, 3 giving "from 3", which works for
    // single-digit types.
    for (std::int32_t type : GetParam().sectionTypes)
        sections.push_back(PlaylistSection(type, u"from " + std::u16string(1, char16_t(u'0' + type))));
    TiPad ipad;
    ipad.LoadCompressedDatabaseBytes(compress(database(sections)));
    EXPECT_EQ(ipad.GetSongCount(), 1);
    if (*GetParam().expected == '\0') {
        EXPECT_EQ(ipad.GetPlaylistCount(), 0);
    } else {
        // Exactly one playlist is expected even with both sections present, so in the order 3, 2
        // the later section must replace what was read and not add to it.
        ASSERT_EQ(ipad.GetPlaylistCount(), 1);
        EXPECT_EQ(ipad.GetPlaylist(0).Name, GetParam().expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Sections, PlaylistChoice,
                         testing::Values(PlaylistChoiceCase{"OnlyThree", {3}, "from 3"},
                                         PlaylistChoiceCase{"TwoThenThree", {2, 3}, "from 2"},
                                         PlaylistChoiceCase{"ThreeThenTwo", {3, 2}, "from 2"},
                                         PlaylistChoiceCase{"Neither", {}, ""}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(CompressedDatabase, TypeTwoNoteDoesNotCarryOverToTheNextLoad)
{
    TiPad ipad;
    ipad.LoadCompressedDatabaseBytes(compress(database({Tracks(), PlaylistSection(2, u"two")})));
    // If the first load's type 2 section were still remembered, this type 3 section would be
    // passed over.
    ipad.LoadCompressedDatabaseBytes(compress(database({Tracks(), PlaylistSection(3, u"three")})));
    ASSERT_EQ(ipad.GetPlaylistCount(), 1);
    EXPECT_EQ(ipad.GetPlaylist(0).Name, "three");
}

TEST(CompressedDatabase, HeaderOnlyFileYieldsAnEmptyLibrary)
{
    TiPad ipad;
    // A song is loaded first so that the zero counts below show the library being emptied. A
    // header without any compressed data is a valid empty file, not an error.
    ipad.LoadCompressedDatabaseBytes(compress(database({Tracks()})));
    const Bytes whole = database({Tracks()});
    ipad.LoadCompressedDatabaseBytes(Bytes(whole.begin(), whole.begin() + 0xBC));
    EXPECT_EQ(ipad.GetSongCount(), 0);
    EXPECT_EQ(ipad.GetPlaylistCount(), 0);
}

TEST(CompressedDatabase, UndecodableFilesReportErrorAndKeepTheLibrary)
{
    const Bytes good = compress(database({Tracks(), PlaylistSection(2, u"kept")}));
    // A zlib stream ends with a four-byte checksum, so cutting five bytes also takes the last byte
    // of the compressed data.
    Bytes cut(good.begin(), good.end() - 5);
    Bytes changedData = good;
    // Flips a bit halfway through the compressed part, well clear of the header and the checksum.
    changedData[0xBC + (good.size() - 0xBC) / 2] ^= 0x10;
    Bytes changedCheck = good;
    // Changes the stored checksum alone: the data still inflates in full and fails at the final
    // comparison.
    changedCheck.back() ^= 0x01;
    Bytes notZlib = good;
    notZlib[0xBC] = 0x00;
    Bytes noHeaderLength = good;
    // Offset 4 tells where the compressed data starts; zero, a negative value and one byte past
    // the end are tried.
    patch(noHeaderLength, 4, 0);
    Bytes negativeHeader = good;
    patch(negativeHeader, 4, -8);
    Bytes headerPastEnd = good;
    patch(headerPastEnd, 4, static_cast<std::int32_t>(good.size()) + 1);

    // Five bytes end inside the four-byte header length at offset 4.
    const Bytes tooShortForAHeader{'m', 'h', 'b', 'd', 0xBC};

    const std::pair<const char *, const Bytes *> damaged[] = {
        {"cut", &cut},
        {"changed data", &changedData},
        {"changed check", &changedCheck},
        {"not zlib", &notZlib},
        {"header length 0", &noHeaderLength},
        {"negative header length", &negativeHeader},
        {"header past the end", &headerPastEnd},
        {"too short for a header", &tooShortForAHeader},
    };
    for (const auto &[name, bad] : damaged) {
        SCOPED_TRACE(name);
        // A new object for each file, so the library found after the error comes from the good
        // load just before it.
        TiPad ipad;
        ipad.LoadCompressedDatabaseBytes(good);
        EXPECT_EQ(LoadError(ipad, *bad), "error");
        EXPECT_EQ(ipad.GetSongCount(), 1);
        ASSERT_EQ(ipad.GetPlaylistCount(), 1);
        EXPECT_EQ(ipad.GetPlaylist(0).Name, "kept");
    }
}

// A buffer that already holds bytes, as the image holds the header.
library::ImageBuffer BufferHolding(const Bytes &bytes, std::size_t capacity)
{
    // capacity must be at least bytes.size(). The bytes are written into the free room first, and
    // grow() then counts them as content.
    library::ImageBuffer buffer(capacity);
    std::copy(bytes.begin(), bytes.end(), buffer.room().begin());
    buffer.grow(bytes.size());
    return buffer;
}

TEST(InflateRemainder, AppendsTheExactInflatedBytesAndIgnoresTrailingBytes)
{
    Bytes original(3'000'000, 0);
    // Scattered non-zero bytes make lost or shifted output visible; at 997 the value is 997 - 3 *
    // 256 = 229.
    for (std::size_t i = 0; i < original.size(); i += 997)
        original[i] = static_cast<std::uint8_t>(i);
    Bytes packed = zlibStream(original, 9);
    packed.insert(packed.end(), {1, 2, 3});

    // 4 MiB leaves room for the 2 + 3,000,000 bytes expected.
    library::ImageBuffer target = BufferHolding({0xAA, 0xBB}, 4u << 20);
    library::InflateRemainder(packed, target);
    ASSERT_EQ(target.size(), 2 + original.size());
    EXPECT_TRUE(std::equal(original.begin(), original.end(), target.bytes().begin() + 2));
    EXPECT_EQ(target.bytes()[0], 0xAA);
}

TEST(InflateRemainder, EmptyInputAppendsNothingAndOversizedOutputFails)
{
    library::ImageBuffer target = BufferHolding({1}, 50'000);
    library::InflateRemainder({}, target);
    EXPECT_EQ(target.size(), 1u);

    const Bytes packed = zlibStream(Bytes(100'000, 0), 9);
    // 100,000 bytes cannot fit the 49,999 left. After the failure the size must be back at 1, with
    // partial output not counted.
    EXPECT_THROW(library::InflateRemainder(packed, target), TDecompressionError);
    ASSERT_EQ(target.size(), 1u);
    EXPECT_EQ(target.bytes()[0], 1);
}

} // namespace
