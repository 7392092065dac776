/*
 * Checks how playlist records are read from a database image. The tests build records with the
 * support builder, in places overwrite header fields with pairs of offset and value, load the
 * image through one helper and look at the playlists that the TiPad then holds. They settle which
 * playlists are kept, which title counts and where the reader looks for the next item or playlist.
 */
#include "library/iPadcomponent.h"
#include "support/DatabaseBuilder.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// The track section is present but empty, so these libraries have playlists and no songs at all.
TiPad LoadPlaylists(const std::vector<Bytes> &playlists)
{
    TiPad ipad;
    ipad.LoadDatabaseBytes(database({section(1, trackList({})), section(2, playlistList(playlists))}));
    return ipad;
}

// The flag applies to the whole list; a test that mixes both forms of item builds its list by
// hand.
std::vector<Bytes> Items(std::initializer_list<std::int32_t> ids, bool withObject = true)
{
    std::vector<Bytes> items;
    for (std::int32_t id : ids)
        items.push_back(playlistItem(id, withObject));
    return items;
}

// The master stands in the middle, so leaving it out must not disturb its neighbours. Neither the
// playlists nor the items 3 and 1 are sorted.
TEST(PlaylistReader, SkipsTheMasterPlaylistAndKeepsFileOrder)
{
    const TiPad ipad = LoadPlaylists({playlist(u"Zeta", Items({3, 1})), playlist(u"Library", Items({1, 2, 3}), true),
                                      playlist(u"Älpha", Items({2}))});
    ASSERT_EQ(ipad.GetPlaylistCount(), 2);
    EXPECT_EQ(ipad.GetPlaylist(0), (Tplaylist{"Zeta", {3, 1}}));
    EXPECT_EQ(ipad.GetPlaylist(1), (Tplaylist{"Älpha", {2}}));
}

TEST(PlaylistReader, MasterFlagCountsOnlyAsTheWholeValueOne)
{
    // 0x101 has a low byte of 1 but is not the master flag.
    const TiPad ipad = LoadPlaylists({playlist(u"A", Items({1}), false, {{20, 0x101}}),
                                      playlist(u"B", Items({2}), false, {{20, 2}})});
    EXPECT_EQ(ipad.GetPlaylistCount(), 2);
}

// The first playlist ends with an item that has no object. The second one is read correctly only
// if the reader stops right after that item and does not skip a further record.
TEST(PlaylistReader, ItemsWithAndWithoutTheirOwnObject)
{
    std::vector<Bytes> mixed{playlistItem(1, true), playlistItem(2, false), playlistItem(3, true),
                             playlistItem(4, false)};
    const TiPad ipad = LoadPlaylists({playlist(u"Mixed", mixed), playlist(u"After", Items({9}, false))});
    ASSERT_EQ(ipad.GetPlaylistCount(), 2);
    EXPECT_EQ(ipad.GetPlaylist(0).Items, (std::vector<std::int32_t>{1, 2, 3, 4}));
    EXPECT_EQ(ipad.GetPlaylist(1), (Tplaylist{"After", {9}}));
}

TEST(PlaylistReader, OnlyOneObjectIsPassedOverAfterAnItem)
{
    // A second object after an item is taken for the next item.
    Bytes item = playlistItem(1, true);
    const Bytes extra = plainObject(100, 44, {{24, 77}});
    item.insert(item.end(), extra.begin(), extra.end());
    // The whole block is passed as a single item, and the patch at 16 announces two. The reader
    // therefore looks for another item behind the first object and takes the 77 at offset 24 as
    // its song id.
    const TiPad ipad = LoadPlaylists({playlist(u"P", {item}, false, {{16, 2}})});
    ASSERT_EQ(ipad.GetPlaylistCount(), 1);
    EXPECT_EQ(ipad.GetPlaylist(0).Items, (std::vector<std::int32_t>{1, 77}));
}

// The last title object wins, and a playlist without one, or with an object of another type, gets
// an empty name. The headers are not adjusted for the inserted objects.
TEST(PlaylistReader, TitleObjects)
{
    Bytes twoTitles = playlist(u"first", Items({1}));
    // Put a second title object between the first and the items.
    const Bytes second = stringObject(1, u"second");
    // The header takes 108 bytes, the title object 40 plus two for each of the five letters of
    // "first", so the second title goes in at 158.
    const std::size_t afterFirstTitle = 0x6C + 40 + 2 * 5;
    twoTitles.insert(twoTitles.begin() + static_cast<std::ptrdiff_t>(afterFirstTitle), second.begin(), second.end());
    const Bytes otherObject = stringObject(52, u"not a title");
    Bytes notTitle = playlist(std::nullopt, Items({1}));
    notTitle.insert(notTitle.begin() + 0x6C, otherObject.begin(), otherObject.end());

    const TiPad ipad = LoadPlaylists({twoTitles, playlist(std::nullopt, Items({2})), notTitle});
    ASSERT_EQ(ipad.GetPlaylistCount(), 3);
    EXPECT_EQ(ipad.GetPlaylist(0).Name, "second");
    EXPECT_EQ(ipad.GetPlaylist(1), (Tplaylist{"", {2}}));
    EXPECT_EQ(ipad.GetPlaylist(2), (Tplaylist{"", {1}}));
}

// The length field at 8 claims 99999 bytes, far past the end of the image. A reader that jumped by
// it would never find "B".
TEST(PlaylistReader, NextPlaylistFollowsTheLastItemNotTheRecordLength)
{
    const TiPad ipad = LoadPlaylists({playlist(u"A", Items({1}), false, {{8, 99999}}), playlist(u"B", Items({2}))});
    ASSERT_EQ(ipad.GetPlaylistCount(), 2);
    EXPECT_EQ(ipad.GetPlaylist(1).Name, "B");
}

// Ids are kept as they are written, negative ones included, without a lookup in the song list.
TEST(PlaylistReader, ItemsNeedNotNameExistingSongs)
{
    const TiPad ipad = LoadPlaylists({playlist(u"Ghosts", Items({-5, 123456}))});
    EXPECT_EQ(ipad.GetPlaylist(0).Items, (std::vector<std::int32_t>{-5, 123456}));
}

} // namespace
