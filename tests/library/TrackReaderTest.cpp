#include "library/DatabaseParser.h"
#include "library/LibraryLimits.h"
#include "library/iPadcomponent.h"
#include "support/DatabaseBuilder.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

const std::u16string kLongestText(library::kMaxTextUnits, u'a');

TiPad LoadTracks(const std::vector<Bytes> &tracks)
{
    TiPad ipad;
    ipad.LoadDatabaseBytes(database({section(1, trackList(tracks)), section(2, playlistList({}))}));
    return ipad;
}

TEST(TrackReader, FillsEveryFieldFromItsObjectType)
{
    SongSpec written{7, u"Tïtle", u":iPod_Control:Music:F01:A.mp3", u"Album", u"Ärtist", u"Genre", u"MPEG audio file",
                  u"Comment", u"Rock EQ", u"Composer", u"Grouping", u"Álbum Artist"};
    const TiPad ipad = LoadTracks({track(written.id, songObjects(written))});

    ASSERT_EQ(ipad.GetSongCount(), 1);
    const TSong song = ipad.GetSong(0);
    EXPECT_EQ(song.SongId, 7);
    EXPECT_EQ(song.Title, written.title);
    EXPECT_EQ(song.Location, written.location);
    EXPECT_EQ(song.Album, written.album);
    EXPECT_EQ(song.Artist, written.artist);
    EXPECT_EQ(song.Genre, written.genre);
    EXPECT_EQ(song.FileType, written.fileType);
    EXPECT_EQ(song.Comment, u"Comment"); // type 8
    EXPECT_EQ(song.EQSetting, u"Rock EQ"); // type 7
    EXPECT_EQ(song.Composer, written.composer);
    EXPECT_EQ(song.Grouping, written.grouping);
    EXPECT_EQ(song.AlbumArtist, u"Álbum Artist"); // type 22
    EXPECT_TRUE(song.SizeText.empty());
}

// The file size is a field of the track's header (unsigned, at 36); a header
// declared shorter than that does not hold it, whatever bytes follow.
TEST(TrackReader, ReadsTheFileSizeWhereTheHeaderHoldsIt)
{
    // A track whose header is headerLength bytes, followed by its title.
    const auto withHeader = [](std::int32_t headerLength, const Patches &fields) {
        Patches all{{12, 1}, {16, 1}};
        all.insert(all.end(), fields.begin(), fields.end());
        return record("mhit", headerLength, all, stringObject(1, u"T"));
    };
    struct Case {
        const char *name;
        Bytes track;
        std::uint32_t fileSize;
    } const cases[] = {
        {"size in the header", track(1, {stringObject(1, u"T")}, {{36, 5'000'000}}), 5'000'000},
        {"size of 2 GiB and more", track(1, {stringObject(1, u"T")}, {{36, -0x0EDCBA99}}), 0xF1234567u},
        {"no size written", track(1, {stringObject(1, u"T")}), 0},
        {"header ends right after the size", withHeader(40, {{36, 77}}), 77},
        // The title object's own tag lies at 36.
        {"header ends before the size", withHeader(36, {}), 0},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        const TiPad ipad = LoadTracks({test.track, track(2, {stringObject(1, u"next")}, {{36, 9}})});
        ASSERT_EQ(ipad.GetSongCount(), 2);
        EXPECT_EQ(ipad.GetSong(0).Details.FileSize, test.fileSize);
        EXPECT_EQ(ipad.GetSong(0).Title, u"T");
        EXPECT_EQ(ipad.GetSong(1).Details.FileSize, 9u);
    }
}

// The details lie in the track's header at fixed places; each one that the
// declared header length does not reach is absent (0), though the bytes
// there (the first data object's) are not zero.
TEST(TrackReader, ReadsEveryDetailWhereTheHeaderHoldsIt)
{
    // Bytes 30 and 31: compilation flag 1, rating 80.
    const Patches everyDetail{{12, 1},         {16, 1},       {28, 0x50010000}, {36, 5'000'000}, {40, 245'123},
                              {44, 3},         {48, 12},      {52, 1999},       {56, 320},       {80, 17},
                              {92, 2},         {96, 3},       {104, -0x1000}};
    const TrackDetails all{.FileSize = 5'000'000, .DurationMs = 245'123, .TrackNumber = 3, .TrackCount = 12,
                           .DiscNumber = 2, .DiscCount = 3, .Year = 1999, .BitRate = 320, .PlayCount = 17,
                           .DateAdded = 0xFFFFF000u, .Rating = 80, .Compilation = true};
    // The same track with its header cut to headerLength, patched as far as it reaches.
    const auto cutAt = [&](std::int32_t headerLength) {
        Patches reached;
        for (const auto &patch : everyDetail)
            if (patch.first + 4 <= headerLength)
                reached.push_back(patch);
        return record("mhit", headerLength, reached, stringObject(1, u"T"));
    };
    const auto without = [&](std::initializer_list<std::uint32_t TrackDetails::*> absent, bool rating,
                             bool compilation) {
        TrackDetails details = all;
        for (const auto field : absent)
            details.*field = 0;
        details.Rating = rating ? all.Rating : 0;
        details.Compilation = compilation && all.Compilation;
        return details;
    };
    const std::initializer_list<std::uint32_t TrackDetails::*> pastThirtyTwo{
        &TrackDetails::FileSize,   &TrackDetails::DurationMs, &TrackDetails::TrackNumber, &TrackDetails::TrackCount,
        &TrackDetails::DiscNumber, &TrackDetails::DiscCount,  &TrackDetails::Year,        &TrackDetails::BitRate,
        &TrackDetails::PlayCount,  &TrackDetails::DateAdded};
    struct Case {
        const char *name;
        Bytes track;
        TrackDetails details;
    } const cases[] = {
        {"full header", track(1, {stringObject(1, u"T")}, everyDetail), all},
        {"nothing written", track(1, {stringObject(1, u"T")}), {}},
        {"header ends after the date added", cutAt(108), all},
        {"header ends before the date added", cutAt(104), without({&TrackDetails::DateAdded}, true, true)},
        {"header ends inside the disc count", cutAt(98),
         without({&TrackDetails::DiscCount, &TrackDetails::DateAdded}, true, true)},
        {"header ends before the size", cutAt(36), without(pastThirtyTwo, true, true)},
        // The compilation flag (byte 30) is the header's last byte.
        {"header ends before the rating", record("mhit", 31, {{12, 1}, {16, 1}, {27, 0x01000000}}, stringObject(1, u"T")),
         without(pastThirtyTwo, false, true)},
        {"header ends before the compilation flag", cutAt(30), without(pastThirtyTwo, false, false)},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        const TiPad ipad = LoadTracks({test.track, track(2, {stringObject(1, u"next")}, {{44, 9}})});
        ASSERT_EQ(ipad.GetSongCount(), 2);
        EXPECT_EQ(ipad.GetSong(0).Details, test.details);
        EXPECT_EQ(ipad.GetSong(0).Title, u"T");
        EXPECT_EQ(ipad.GetSong(1).Details, TrackDetails{.TrackNumber = 9});
    }
}

TEST(TrackReader, KeepsDatabaseOrderAndIds)
{
    const TiPad ipad = LoadTracks({track(30, {stringObject(1, u"c")}), track(10, {stringObject(1, u"a")}),
                                   track(20, {stringObject(1, u"b")})});
    ASSERT_EQ(ipad.GetSongCount(), 3);
    EXPECT_EQ(ipad.GetSong(0).SongId, 30);
    EXPECT_EQ(ipad.GetSong(1).Title, u"a");
    EXPECT_EQ(ipad.GetSong(2).SongId, 20);
}

struct ObjectWalkCase {
    const char *name;
    std::vector<Bytes> objects;
    std::u16string title;
    std::u16string album;
};

void PrintTo(const ObjectWalkCase &c, std::ostream *os)
{
    *os << c.name;
}


class ObjectWalk : public testing::TestWithParam<ObjectWalkCase> {};

TEST_P(ObjectWalk, ReadsTheObjectsTheFormatLeadsTo)
{
    const TiPad ipad = LoadTracks({track(1, GetParam().objects), track(2, {stringObject(1, u"next")})});
    ASSERT_EQ(ipad.GetSongCount(), 2);
    EXPECT_EQ(ipad.GetSong(0).Title, GetParam().title);
    EXPECT_EQ(ipad.GetSong(0).Album, GetParam().album);
    // Whatever the objects did, the next track is found from the track's length.
    EXPECT_EQ(ipad.GetSong(1).Title, u"next");
}

INSTANTIATE_TEST_SUITE_P(
    Quirks, ObjectWalk,
    testing::Values(
        ObjectWalkCase{"LargeNonStringEndsTheWalk",
                       {stringObject(1, u"T"), plainObject(52, 1025), stringObject(3, u"A")}, u"T", u""},
        ObjectWalkCase{"NonStringOf1024IsPassedOver",
                       {stringObject(1, u"T"), plainObject(52, 1024), stringObject(3, u"A")}, u"T", u"A"},
        ObjectWalkCase{"LaterStringOfSameTypeWins", {stringObject(1, u"first"), stringObject(1, u"second")},
                       u"second", u""},
        // The string's total length field is ignored: the next object starts right after the text.
        ObjectWalkCase{"StringTotalLengthIsNotUsed",
                       {stringObject(1, u"T", {{8, 4000}}), stringObject(3, u"A")}, u"T", u"A"},
        ObjectWalkCase{"DroppedStringTypesHaveNoEffect",
                       {stringObject(9, u"x"), stringObject(10, u"x"), stringObject(11, u"x"), stringObject(14, u"x"),
                        stringObject(3, u"A")},
                       u"", u"A"},
        ObjectWalkCase{"NoObjects", {}, u"", u""},
        // The connector never writes more; the album after a longer text is still found.
        ObjectWalkCase{"LongTextIsCutAtTheTextCap",
                       {stringObject(1, kLongestText + u"overflow"), stringObject(3, u"A")}, kLongestText, u"A"},
        ObjectWalkCase{"CutKeepsNoHalfOfASurrogatePair",
                       {stringObject(1, kLongestText.substr(1) + u"\U0001F600"), stringObject(3, u"A")},
                       kLongestText.substr(1), u"A"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(TrackReader, OddLengthObjectIsFollowedDirectlyByItsSuccessor)
{
    // Byte length 7 with 7 bytes of text: the album object starts at 40 + 7.
    Bytes odd = stringObject(1, u"abcd", {{28, 7}, {8, 47}});
    odd.pop_back();
    const TiPad ipad = LoadTracks({track(1, {odd, stringObject(3, u"A")})});
    ASSERT_EQ(ipad.GetSongCount(), 1);
    EXPECT_EQ(ipad.GetSong(0).Title, u"abc");
    EXPECT_EQ(ipad.GetSong(0).Album, u"A");
}

// Three songs of 216 bytes of text each; the load's memory beside the image
// holds all, two and a bit, one, or not even one of them.
TEST(TrackReader, SongsPastTheTextBudgetAreLeftOutAndCounted)
{
    const std::u16string text(100, u'x');
    std::vector<Bytes> tracks;
    for (std::int32_t id = 1; id <= 3; ++id)
        tracks.push_back(track(id, {stringObject(1, text), stringObject(4, u"Artist " + std::u16string(1, u'0' + id))}));
    const Bytes image = database({section(1, trackList(tracks)), section(2, playlistList({}))});
    const std::size_t song = sizeof(TSong) + 216;

    struct Case {
        std::size_t songBytes;
        std::size_t kept;
    };
    for (const Case c : {Case{3 * song, 3}, Case{3 * song - 1, 2}, Case{song, 1}, Case{song - 1, 0}}) {
        const library::ParsedLibrary parsed =
            library::ParseDatabase(image, library::PlaylistSection::TypeTwo, image.size() + c.songBytes);
        SCOPED_TRACE(c.songBytes);
        ASSERT_EQ(parsed.songs.size(), c.kept);
        EXPECT_EQ(parsed.songsLeftOut, 3 - c.kept);
        // Every song kept is whole, its artist included.
        for (std::size_t i = 0; i < c.kept; ++i)
            EXPECT_EQ(parsed.songs[i].Artist, u"Artist " + std::u16string(1, char16_t(u'1' + i)));
    }
}

} // namespace
