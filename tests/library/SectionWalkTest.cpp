/*
 * Checks the walk over the top-level sections of a database, where type 1 holds the tracks and
 * type 2 the playlists. Two helpers build a small section of each type, and the tests combine them
 * with other types, repeat them, leave them out or change the announced count. Several tests load
 * more than once into the same TiPad, since each load must replace both lists.
 */
#include "library/iPadcomponent.h"
#include "support/DatabaseBuilder.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

Bytes Tracks(std::int32_t id)
{
    return section(1, trackList({track(id, {stringObject(1, u"t")})}));
}

Bytes Playlists(std::u16string name)
{
    return section(2, playlistList({playlist(name, {playlistItem(1)})}));
}

// The playlists come last, so they are found only if both the filled and the empty unknown section
// are stepped over correctly.
TEST(SectionWalk, PassesOverUnknownSectionTypes)
{
    TiPad ipad;
    ipad.LoadDatabaseBytes(database({Tracks(1), section(25, Bytes(40, 0xEE)), section(0, {}), Playlists(u"P")}));
    EXPECT_EQ(ipad.GetSongCount(), 1);
    EXPECT_EQ(ipad.GetPlaylistCount(), 1);
}

// The later section replaces the earlier one; appending would give two songs.
TEST(SectionWalk, LaterSectionOfSameTypeWins)
{
    TiPad ipad;
    ipad.LoadDatabaseBytes(database({Tracks(1), Playlists(u"old"), Tracks(2), Playlists(u"new")}));
    ASSERT_EQ(ipad.GetSongCount(), 1);
    EXPECT_EQ(ipad.GetSong(0).SongId, 2);
    EXPECT_EQ(ipad.GetPlaylist(0).Name, "new");
}

// The patch at 20 lowers the section count to 1, so the playlist section stays unread although its
// bytes are there.
TEST(SectionWalk, WalksOnlyTheAnnouncedSections)
{
    TiPad ipad;
    ipad.LoadDatabaseBytes(database({Tracks(1), Playlists(u"P")}, {{20, 1}}));
    EXPECT_EQ(ipad.GetSongCount(), 1);
    EXPECT_EQ(ipad.GetPlaylistCount(), 0);
}

TEST(SectionWalk, PlainFormIgnoresTheSecondPlaylistSection)
{
    TiPad ipad;
    ipad.LoadDatabaseBytes(
        database({Tracks(1), section(3, playlistList({playlist(u"P", {playlistItem(1)})}))}));
    EXPECT_EQ(ipad.GetSongCount(), 1);
    EXPECT_EQ(ipad.GetPlaylistCount(), 0);
}

TEST(SectionWalk, MissingSectionsYieldNothingFromAnEarlierDatabase)
{
    TiPad ipad;
    ipad.LoadDatabaseBytes(database({Tracks(1), Playlists(u"P")}));
    ipad.LoadDatabaseBytes(database({Playlists(u"Q")}));
    EXPECT_EQ(ipad.GetSongCount(), 0);
    EXPECT_EQ(ipad.GetPlaylist(0).Name, "Q");
    ipad.LoadDatabaseBytes(database({Tracks(5)}));
    EXPECT_EQ(ipad.GetSongCount(), 1);
    EXPECT_EQ(ipad.GetPlaylistCount(), 0);
}

// Unlike a missing section, this one is read but yields no playlist, and "P" must still disappear.
TEST(SectionWalk, MasterOnlyDatabaseAfterOneWithPlaylistsLeavesNone)
{
    TiPad ipad;
    ipad.LoadDatabaseBytes(database({Tracks(1), Playlists(u"P")}));
    ipad.LoadDatabaseBytes(
        database({Tracks(1), section(2, playlistList({playlist(u"Library", {playlistItem(1)}, true)}))}));
    EXPECT_EQ(ipad.GetPlaylistCount(), 0);
    EXPECT_TRUE(ipad.GetPlaylistNames().empty());
}

} // namespace
