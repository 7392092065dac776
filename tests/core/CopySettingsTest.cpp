/*
 * Pins down the text names of the copy layouts: a layout must survive the trip to its name and
 * back, and near misses such as other case or stray blanks must give no layout.
 */
#include "core/CopySettings.h"

#include <gtest/gtest.h>

using namespace core;

namespace {

TEST(CopySettings, LayoutNamesReadBackAsTheirLayout)
{
    for (const TCopyLayout layout : {TCopyLayout::Title, TCopyLayout::ArtistAlbum})
        EXPECT_EQ(CopyLayoutNamed(CopyLayoutName(layout)), layout);
    EXPECT_EQ(CopyLayoutName(TCopyLayout::Title), "title");
    EXPECT_EQ(CopyLayoutName(TCopyLayout::ArtistAlbum), "artist-album");
}

TEST(CopySettings, NoOtherNameIsALayout)
{
    for (const char *name : {"", "Title", "ARTIST-ALBUM", "artist_album", " title", "title ", "artist"})
        EXPECT_EQ(CopyLayoutNamed(name), std::nullopt) << '"' << name << '"';
}

TEST(CopySettings, OnlyTheFolderLayoutSkipsCopiedSongsByDefault)
{
    EXPECT_FALSE(SkipExistingByDefault(TCopyLayout::Title));
    EXPECT_TRUE(SkipExistingByDefault(TCopyLayout::ArtistAlbum));
    // Default-built settings must match the Title default above, with both flags off.
    EXPECT_EQ(TCopySettings(), (TCopySettings{TCopyLayout::Title, false, false}));
}

} // namespace
