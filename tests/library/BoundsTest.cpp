/*
 * Loads truncated, patched and oversized databases into TiPad and checks which songs and playlists
 * survive. Small helpers assemble sound records and overwrite chosen 32-bit fields, so a test
 * damages a known place in otherwise regular data. Damage inside a record costs that record and
 * what follows it in its list, while complete records before it stay. Song ids run from 1 in file
 * order, which lets a test tell the kept records from their position. The last tests cover the
 * cost of loading: shared objects, record limits and the inflation ratio.
 */
#include "library/LibraryLimits.h"
#include "library/iPadcomponent.h"
#include "support/DatabaseBuilder.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>

using namespace testsupport;

namespace {

// The records differ in how many texts they carry, and the third has an empty album and a
// character outside ASCII, so cuts fall into present, absent and empty fields alike.
const LibrarySpec &SampleLibrary()
{
    static const LibrarySpec library{
        {{11, u"One", u":a.mp3", u"Album", u"Artist", u"Genre", u"MP3", u"Comment", u"EQ", u"Comp", u"Grp"},
         {22, u"Two", u":b.mp3", u"Album"},
         {33, u"Three ☃", u":c.m4a", u"", u"Other"}},
        {{u"First", {33, 11}}, {u"Second", {22}}}};
    return library;
}

// Every song and playlist a damaged copy yields must equal the one at the
// same index in the sound database: nothing half-read, nothing invented.
void ExpectPrefixOf(const TiPad &damaged, const TiPad &sound)
{
    // The count is asserted first because the loop indexes both databases with i. A failed ASSERT
    // leaves just this helper, and the calling test goes on with its next length.
    ASSERT_LE(damaged.GetSongCount(), sound.GetSongCount());
    for (std::int32_t i = 0; i < damaged.GetSongCount(); ++i)
        ASSERT_EQ(damaged.GetSong(i), sound.GetSong(i)) << "song " << i;
    ASSERT_LE(damaged.GetPlaylistCount(), sound.GetPlaylistCount());
    for (std::int32_t i = 0; i < damaged.GetPlaylistCount(); ++i)
        ASSERT_EQ(damaged.GetPlaylist(i), sound.GetPlaylist(i)) << "playlist " << i;
}

TEST(Bounds, EveryTruncatedCopyKeepsOnlyCompleteRecords)
{
    const Bytes whole = plainDatabase(SampleLibrary());
    TiPad sound;
    sound.LoadDatabaseBytes(whole);
    ASSERT_EQ(sound.GetSongCount(), 3);
    ASSERT_EQ(sound.GetPlaylistCount(), 2);

    // Starts at 1 and stops one byte short of the whole file, so each copy is non-empty and lacks
    // at least its last byte.
    for (std::size_t length = 1; length < whole.size(); ++length) {
        SCOPED_TRACE("cut at " + std::to_string(length));
        const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length));
        TiPad plain;
        plain.LoadDatabaseBytes(cut);
        ExpectPrefixOf(plain, sound);
        // The compressed form of the same cut data runs the same readers.
        TiPad compressed;
        // A compressed file keeps its first 0xBC bytes uncompressed, so a shorter cut has no
        // complete header to build one from. The object then stays as constructed and the
        // comparison below is trivial.
        if (length >= 0xBC)
            compressed.LoadCompressedDatabaseBytes(compress(cut));
        ExpectPrefixOf(compressed, sound);
    }
}

// One damaged database and the counts that must remain. build runs inside the test body, so the
// bytes are made when the case runs and not when it is registered.
struct DamageCase {
    const char *name;
    std::function<Bytes()> build;
    std::int32_t songs;
    std::int32_t playlists;
};

// GoogleTest finds this overload by argument-dependent lookup; without it a failing case would be
// shown as the raw bytes of the struct.
void PrintTo(const DamageCase &c, std::ostream *os)
{
    *os << c.name;
}


// Patch offsets count from the start of the string object; 28 is the length of its text.
Bytes Title(const char16_t *text, const Patches &patches = {})
{
    return stringObject(1, text, patches);
}

// The two patch sets go to the list headers, where offset 8 holds the record count. {{8, -1}}
// therefore falsifies the count while the records themselves stay whole.
Bytes Db(const std::vector<Bytes> &tracks, const std::vector<Bytes> &playlists, const Patches &trackListPatches = {},
         const Patches &playlistListPatches = {})
{
    return database({section(1, trackList(tracks, trackListPatches)),
                     section(2, playlistList(playlists, playlistListPatches))});
}

// The two items name songs 1 and 2, the ids in kTwoTracks. itemPatches damages both items alike,
// patches the playlist record itself.
Bytes Pl(const char16_t *name, const Patches &patches = {}, const Patches &itemPatches = {})
{
    return playlist(name, {playlistItem(1, true, itemPatches), playlistItem(2, true, itemPatches)}, false, patches);
}

// Ids must count up from 1 in this order, since the Damage test expects song i to have the id i +
// 1.
const std::vector<Bytes> kTwoTracks{track(1, {Title(u"a")}), track(2, {Title(u"b")})};

// Two tracks and one playlist, with one field of the database header or of
// the first section overwritten.
Bytes PatchedDb(std::int32_t offset, std::int32_t value)
{
    // Offsets run from the start of the file. The database header takes 0xBC bytes, so offset 4
    // falls in it, while 0xBC + 8 = 196 is the length field of the first section.
    Bytes db = Db(kTwoTracks, {Pl(u"P")});
    patch(db, offset, value);
    return db;
}

class Damage : public testing::TestWithParam<DamageCase> {};

TEST_P(Damage, StopsWithTheCompleteRecords)
{
    TiPad ipad;
    ipad.LoadDatabaseBytes(GetParam().build());
    EXPECT_EQ(ipad.GetSongCount(), GetParam().songs);
    EXPECT_EQ(ipad.GetPlaylistCount(), GetParam().playlists);
    // Matching counts could hide a skipped or repeated record; the ids show that the kept songs
    // are the first ones of the file.
    for (std::int32_t i = 0; i < ipad.GetSongCount(); ++i)
        EXPECT_EQ(ipad.GetSong(i).SongId, i + 1);
}

// A negative list count yields no records but leaves the other section readable: 0 songs, 1
// playlist. A count that is too large ends with the data, so both tracks stay. Inside a record, a
// wrong object or item count (offsets 12 and 16) drops that record.
INSTANTIATE_TEST_SUITE_P(
    Counts, Damage,
    testing::Values(
        DamageCase{"NegativeTrackCount", [] { return Db(kTwoTracks, {Pl(u"P")}, {{8, -1}}); }, 0, 1},
        DamageCase{"AbsurdTrackCount", [] { return Db(kTwoTracks, {}, {{8, INT_MAX}}); }, 2, 0},
        DamageCase{"AbsurdObjectCount",
                   [] { return Db({track(1, {Title(u"a")}), track(2, {Title(u"b")}, {{12, INT_MAX}})}, {}); }, 1, 0},
        DamageCase{"AbsurdSectionCount",
                   [] { return PatchedDb(20, INT_MAX); }, 2, 1},
        DamageCase{"NegativeItemCount", [] { return Db(kTwoTracks, {Pl(u"P"), Pl(u"Q", {{16, -1}})}); }, 2, 1},
        DamageCase{"AbsurdItemCount", [] { return Db(kTwoTracks, {Pl(u"P"), Pl(u"Q", {{16, INT_MAX}})}); }, 2, 1},
        DamageCase{"AbsurdPlaylistCount", [] { return Db(kTwoTracks, {Pl(u"P")}, {}, {{8, INT_MAX}}); }, 2, 1}),
    [](const auto &info) { return std::string(info.param.name); });

// Offset 4 is a header length and offset 8 a total length. A zero section length keeps the 2 songs
// already read but gives no way on to the playlists. A bad section header length loses the songs,
// yet the intact total length still leads to the second section. The playlist title follows a
// 0x6C-byte header, hence 0x6C + 28 for its text length.
INSTANTIATE_TEST_SUITE_P(
    Lengths, Damage,
    testing::Values(
        DamageCase{"NegativeStringLength",
                   [] { return Db({track(1, {Title(u"a")}), track(2, {Title(u"b", {{28, -2}})})}, {Pl(u"P")}); }, 1,
                   1},
        DamageCase{"StringLongerThanData",
                   [] { return Db({track(1, {Title(u"a")}), track(2, {Title(u"b", {{28, 1 << 30}})})}, {Pl(u"P")}); },
                   1, 1},
        DamageCase{"PlaylistTitleLongerThanData", [] { return Db(kTwoTracks, {Pl(u"P"), playlist(u"Q", {}, false, {{0x6C + 28, 1 << 30}})}); },
                   2, 1},
        DamageCase{"TrackLengthZeroStopsAfterTheTrack",
                   [] { return Db({track(1, {Title(u"a")}, {{8, 0}}), track(2, {Title(u"b")})}, {Pl(u"P")}); }, 1, 1},
        DamageCase{"NonStringObjectLengthZero",
                   [] { return Db({track(1, {Title(u"a")}), track(2, {plainObject(52, 0)}, {{12, INT_MAX}})}, {}); },
                   1, 0},
        DamageCase{"NegativeNonStringObjectLength",
                   [] { return Db({track(1, {Title(u"a")}), track(2, {plainObject(52, 24, {{8, -24}})})}, {}); }, 1,
                   0},
        DamageCase{"DatabaseHeaderLengthZero",
                   [] { return PatchedDb(4, 0); }, 0, 0},
        DamageCase{"DatabaseHeaderLengthNegative",
                   [] { return PatchedDb(4, -188); }, 0, 0},
        DamageCase{"DatabaseHeaderLengthPastTheEnd",
                   [] { return PatchedDb(4, INT_MAX); }, 0, 0},
        DamageCase{"SectionLengthZeroEndsTheWalk",
                   [] { return PatchedDb(0xBC + 8, 0); }, 2, 0},
        DamageCase{"SectionHeaderLengthNegative",
                   [] { return PatchedDb(0xBC + 4, -100000); }, 0, 1},
        DamageCase{"ItemLengthZero", [] { return Db(kTwoTracks, {Pl(u"P"), Pl(u"Q", {}, {{8, 0}})}); }, 2, 1},
        DamageCase{"PlaylistHeaderLengthNegative", [] { return Db(kTwoTracks, {Pl(u"P"), Pl(u"Q", {{4, -0x6C}})}); },
                   2, 1},
        DamageCase{"MasterLengthZero",
                   [] { return Db(kTwoTracks, {playlist(u"M", {}, true, {{8, 0}}), Pl(u"P")}); }, 2, 0}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Bounds, ObjectsSharedByManyTracksStopTheWalk)
{
    // 1000 tracks of 20 bytes each whose object chains all run through the
    // same 1000 objects: a damaged file that would otherwise read a million
    // objects for a few kilobytes.
    constexpr std::int32_t kTracks = 1000;
    constexpr std::int32_t kObjects = 1000;
    Bytes tracks;
    for (std::int32_t i = 0; i < kTracks; ++i) {
        Bytes fake(20, 0);
        // The header length makes track i end at the first shared object: i * 20 + (1000 - i) * 20
        // = 20000 for every i. The total length of 20 below still puts the next track directly
        // behind this one.
        patch(fake, 4, (kTracks - i) * 20);
        patch(fake, 8, 20);
        patch(fake, 12, kObjects);
        patch(fake, 16, i + 1);
        tracks.insert(tracks.end(), fake.begin(), fake.end());
    }
    for (std::int32_t k = 0; k < kObjects; ++k) {
        const Bytes object = Title(u"shared");
        tracks.insert(tracks.end(), object.begin(), object.end());
    }
    // The header is built without records, so its count has to be patched in by hand. The records
    // are appended before section() wraps the list.
    Bytes list = trackList({}, {{8, kTracks}});
    list.insert(list.end(), tracks.begin(), tracks.end());

    TiPad ipad;
    ipad.LoadDatabaseBytes(database({section(1, list)}));
    EXPECT_GE(ipad.GetSongCount(), 1);
    // Every song kept stands for 1000 objects read, so fewer than 10 songs means under 10,000
    // reads instead of a million.
    EXPECT_LT(ipad.GetSongCount(), 10);
    EXPECT_EQ(ipad.GetSong(0).Title, u"shared");
}

// count records of the smallest size the readers accept, carrying nothing
// but their lengths and, when numbered, a number from 1 at offset 16 (a
// track's id): what a file built to cost time and memory is made of.
Bytes MinimalRecords(const char (&tag)[5], std::int32_t size, std::int32_t count, bool numbered)
{
    // The product is widened before multiplying, but the offsets below are 32-bit, so size * count
    // has to fit in std::int32_t. size must be at least 12, or 20 for numbered records.
    Bytes records(static_cast<std::size_t>(size) * static_cast<std::size_t>(count), 0);
    for (std::int32_t i = 0; i < count; ++i) {
        const std::int32_t at = i * size;
        std::copy(tag, tag + 4, records.begin() + at);
        patch(records, at + 4, size);
        patch(records, at + 8, size);
        if (numbered)
            patch(records, at + 16, i + 1);
    }
    return records;
}

// The list header must already state the number of records, as appending does not update it.
Bytes ListOf(Bytes list, const Bytes &records)
{
    list.insert(list.end(), records.begin(), records.end());
    return list;
}

// One record more than each limit is offered. The last id equal to kMaxSongs shows that the
// surplus song was dropped from the end. Playlists stay unnumbered because offset 16 is their item
// count, and a number there would claim items that do not exist.
TEST(Limits, ALibraryKeepsAtMostTheLargestSongAndPlaylistCounts)
{
    const Bytes db = database(
        {section(1, ListOf(trackList({}, {{8, library::kMaxSongs + 1}}), MinimalRecords("mhit", 20, library::kMaxSongs + 1, true))),
         section(2, ListOf(playlistList({}, {{8, library::kMaxPlaylists + 1}}),
                           MinimalRecords("mhyp", 24, library::kMaxPlaylists + 1, false)))});
    TiPad ipad;
    ipad.LoadDatabaseBytes(db);
    ASSERT_EQ(ipad.GetSongCount(), library::kMaxSongs);
    EXPECT_EQ(ipad.GetSongs().back().SongId, library::kMaxSongs);
    EXPECT_EQ(ipad.GetPlaylistCount(), library::kMaxPlaylists);
}

TEST(Limits, ARemainderInflatingFarBeyondItsSizeIsAnError)
{
    const Bytes good = compress(Db(kTwoTracks, {Pl(u"P")}));
    // Zeros inflate about a thousand times their compressed size.
    const std::size_t zeros = 4u << 20;
    // The header comes from a sound file, so the load gets past it and fails on the inflated size
    // alone.
    Bytes bomb(good.begin(), good.begin() + 0xBC);
    const Bytes stream = zlibStream(Bytes(zeros, 0), 9);
    // Guards the premise: if the zeros did not exceed the permitted ratio, the load below would
    // prove nothing.
    ASSERT_GT(zeros, library::kMaxInflationRatio * stream.size());
    bomb.insert(bomb.end(), stream.begin(), stream.end());

    TiPad ipad;
    ipad.LoadCompressedDatabaseBytes(good);
    try {
        ipad.LoadCompressedDatabaseBytes(bomb);
        ADD_FAILURE() << "no error";
    } catch (const TDecompressionError &error) {
        EXPECT_STREQ(error.what(), "error");
    }
    // The failed load must leave the library of the earlier good load in place.
    EXPECT_EQ(ipad.GetSongCount(), 2);
    EXPECT_EQ(ipad.GetPlaylistCount(), 1);
}

} // namespace
