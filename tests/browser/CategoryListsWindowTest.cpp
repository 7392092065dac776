/*
 * Drives the artist, album, playlist and file type lists of the library window with simulated
 * clicks, keys and direct handler calls, then checks the marked rows, the song grid and the status
 * text. The fixture shows the window and loads kLibrary before each test. Row 0 of a list is its
 * All row, so the sorted values start at row 1. Steps within a test build on the marks left by
 * earlier ones, so their order matters.
 */
#include "LibraryWindow.h"

#include "controls/TCVKButtonList.h"
#include "controls/TITunesStringGrid.h"

#include <QAction>
#include <QTest>

using namespace testsupport;

namespace {

using Texts = std::vector<std::string>;

// The numbers are song ids, which the tests read back from grid column 11. The playlists cover two
// names that differ only in case, a song listed twice and a playlist without songs.
const LibrarySpec kLibrary{
    CaseVariedSongs(),
    {
        {u"Road", {13, 11, 13}},
        {u"road", {10, 11}},
        {u"Quiet", {12}},
        {u"Nothing", {}},
    },
};

class CategoryLists : public LibraryWindow {
protected:
    void SetUp() override
    {
        LibraryWindow::SetUp();
        // isVisible is false for a child of a hidden window, so the tab test depends on this.
        window->show();
        Load(kLibrary);
    }
    static Texts ListTexts(const TITunesStringGrid *list)
    {
        Texts texts;
        for (int row = 0; row < list->RowCount(); ++row)
            texts.push_back(list->Cell(1, row).toStdString());
        return texts;
    }
    static QPoint RowPoint(TITunesStringGrid *list, int row)
    {
        // visualRect gives viewport coordinates, which is why ClickRow sends its click to the
        // viewport and not to the list itself.
        return list->visualRect(list->Model()->index(row, 1)).center();
    }
    // A left click as the user makes it: press (Click), marks, release (apply).
    static void ClickRow(TITunesStringGrid *list, int row, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers, RowPoint(list, row));
    }
    static std::vector<int> Marked(const TITunesStringGrid *list) { return list->SelectedRows(); }
};

TEST_F(CategoryLists, AreFilledWithAnAllRowAndTheSortedDistinctValues)
{
    EXPECT_EQ(ListTexts(window->ArtistList), (Texts{"All ...", "Ann", "Bob", "Cy"}));
    EXPECT_EQ(ListTexts(window->AlbumList), (Texts{"All ...", "Blue", "Green", "Red"}));
    // Four playlists give three names, because Road and road share one row.
    EXPECT_EQ(ListTexts(window->PlaylistList), (Texts{"All ...", "Nothing", "Quiet", "Road"}));
    // The empty entry stands for songs without a file type and sorts ahead of the named ones.
    EXPECT_EQ(ListTexts(window->FileTypeList), (Texts{"All ...", "", "AAC audio file", "MPEG audio file"}));
    EXPECT_EQ(window->ArtistList->ColWidth(0), 0);
    EXPECT_EQ(window->ArtistList->ColWidth(1), 200);

    Load({{Song(1, u"Only")}, {}});
    // Loading replaces the old entries: with no playlists, only the All row is left.
    EXPECT_EQ(ListTexts(window->PlaylistList), Texts{"All ..."});
}

TEST_F(CategoryLists, AClickedEntryNarrowsTheGridAndClearsTheOtherSongFieldLists)
{
    ClickRow(window->PlaylistList, 3);
    ClickRow(window->ArtistList, 1);
    // Moon is song 12, which is in Quiet and not in Road, so the mark still standing on Road does
    // not narrow the artist's songs.
    EXPECT_EQ(Titles(), (Texts{"Yesterday", "Moon"}));
    EXPECT_EQ(Status(), u"Files by artist Ann"_qs);

    ClickRow(window->AlbumList, 3);
    EXPECT_EQ(Titles(), Texts{"Abba Song"});
    EXPECT_TRUE(Marked(window->ArtistList).empty());
    EXPECT_EQ(Marked(window->PlaylistList), std::vector<int>{3}); // left alone

    ClickRow(window->AlbumList, 2, Qt::ControlModifier);
    // Green was added after Red, yet comes first: the status names the albums in list order, not
    // in click order.
    EXPECT_EQ(Status(), u"Files in album Green,Red"_qs);
    ClickRow(window->PlaylistList, 2);
    EXPECT_TRUE(Marked(window->AlbumList).empty());
    EXPECT_EQ(Titles(), Texts{"Moon"});
}

TEST_F(CategoryLists, MarkedPlaylistsListEachSongOnceInLibraryOrder)
{
    // "Road" stands for both playlists called road; song 13 is twice in one
    // of them and song 11 in both.
    ClickRow(window->PlaylistList, 3);
    // The two playlists hold 13, 11, 13 and 10, 11; merged without repeats they give 10, 11, 13,
    // and the playlists' own order is lost.
    EXPECT_EQ(GridColumn(11), (Texts{"10", "11", "13"}));
    EXPECT_EQ(Status(), u"Files in playlist"_qs);

    ClickRow(window->PlaylistList, 2, Qt::ControlModifier);
    EXPECT_EQ(GridColumn(11), (Texts{"10", "11", "12", "13"}));

    // A playlist without entries empties the grid; the status stays.
    ClickRow(window->PlaylistList, 1);
    // An empty grid still has one blank row, so Titles() gives one empty text and not an empty
    // vector.
    EXPECT_EQ(Titles(), Texts{""});
    EXPECT_EQ(Status(), u"Files in playlist"_qs);
}

TEST_F(CategoryLists, TheAllRowShowsEverySongAndSurvivesClearSelect)
{
    ClickRow(window->ArtistList, 2);
    // Ctrl adds to the marks instead of replacing them, and the All row must show all four songs
    // even when clicked that way after Bob.
    ClickRow(window->ArtistList, 0, Qt::ControlModifier);
    EXPECT_EQ(Titles().size(), 4u);
    EXPECT_EQ(Status(), u"4 files found in your iPad."_qs);

    window->ClearSelectClick(TCategory::Artist);
    EXPECT_EQ(Marked(window->ArtistList), std::vector<int>{0});
    window->InvertSelectClick(TCategory::Artist);
    EXPECT_EQ(Titles().size(), 4u);

    // A release with nothing marked leaves the grid as it is.
    ClickRow(window->AlbumList, 1);
    // The second click takes the mark off Blue again, so its release finds nothing marked and the
    // songs from the first click stay.
    ClickRow(window->AlbumList, 1, Qt::ControlModifier);
    EXPECT_TRUE(Marked(window->AlbumList).empty());
    EXPECT_EQ(Titles(), (Texts{"Yesterday", "Moon"}));
}

TEST_F(CategoryLists, MenuCommandsFollowEachListsRules)
{
    window->SelectAllClick(TCategory::Album);
    EXPECT_EQ(Marked(window->AlbumList), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(Titles().size(), 4u);

    window->SelectAllClick(TCategory::Playlist);
    // Here Select All marks the All row itself, where the album list marks rows 1 to 3 and leaves
    // row 0 out.
    EXPECT_EQ(Marked(window->PlaylistList), std::vector<int>{0});
    EXPECT_EQ(Status(), u"4 files found in your iPad."_qs);

    // File types: Select All takes the empty entry too; Ctrl+A is Select All.
    window->DisPlaySongs(sfClear);
    QTest::keyClick(window->FileTypeList, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(Marked(window->FileTypeList), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(Titles().size(), 4u);
    // With the empty entry among the marked ones, the status speaks of the missing file type
    // instead of listing the names.
    EXPECT_EQ(Status(), u"Files without a file type"_qs);

    window->InvertSelectClick(TCategory::FileType);
    // Inverting three marks out of three leaves none, and the All row is not marked in their
    // place.
    EXPECT_TRUE(Marked(window->FileTypeList).empty());
}

TEST_F(CategoryLists, ARightClickMarksAnEntryButNeverTheAllRow)
{
    ClickRow(window->ArtistList, 1);
    window->CategoryListRightClickCell(TCategory::Artist, 3);
    // The right click adds Cy to the mark on Ann without Ctrl, where a plain left click would have
    // replaced it.
    EXPECT_EQ(Marked(window->ArtistList), (std::vector<int>{1, 3}));
    EXPECT_EQ(Status(), u"Files by artist Ann,Cy"_qs);
    window->CategoryListRightClickCell(TCategory::Artist, 0);
    EXPECT_EQ(Marked(window->ArtistList), (std::vector<int>{1, 3}));
}

TEST_F(CategoryLists, MenusOfTheSongFieldListsWorkOnlyWithALibrary)
{
    Detach();
    window->CategoryMenuPopup(TCategory::Artist);
    window->CategoryMenuPopup(TCategory::Playlist);
    EXPECT_FALSE(window->SelectAllArtist->isEnabled());
    EXPECT_FALSE(window->ClearSelectArtist->isEnabled());
    // This command stays enabled without a library, so choosing it must do no harm to the grid, as
    // checked next.
    EXPECT_TRUE(window->SelectAllPlaylist->isEnabled());
    // Without a library the apply routines leave the grid alone.
    window->SelectAllClick(TCategory::Playlist);
    EXPECT_EQ(Titles(), Texts{""});

    Load(kLibrary);
    window->CategoryMenuPopup(TCategory::Artist);
    EXPECT_TRUE(window->SelectAllArtist->isEnabled());
}

TEST_F(CategoryLists, TabButtonsShowOneListAndChainTheirWidths)
{
    EXPECT_TRUE(window->ArtistList->isVisible());
    EXPECT_FALSE(window->AlbumList->isVisible());
    EXPECT_FALSE(window->PlaylistList->isVisible());
    EXPECT_FALSE(window->FileTypeList->isVisible());

    ClickRow(window->ArtistList, 1);
    // The grid is narrowed to one artist first, so that comparing it after the switch shows that
    // changing tabs leaves the filter alone.
    const Texts shown = Titles();
    QTest::mouseClick(window->TabPlaylist, Qt::LeftButton);
    EXPECT_TRUE(window->PlaylistList->isVisible());
    EXPECT_FALSE(window->ArtistList->isVisible());
    EXPECT_EQ(Titles(), shown);
    // Each button starts where the one before it ends: 45 for artist, 40 for album, 50 for the
    // chosen playlist button. The chosen button is 20 high against 18 and starts 2 higher, so both
    // end on the same bottom line.
    const QRect artist = window->TabArtist->geometry(), album = window->TabAlbum->geometry(),
                playlist = window->TabPlaylist->geometry(), fileType = window->TabFileType->geometry();
    EXPECT_EQ(artist.width(), 45);
    EXPECT_EQ(playlist.width(), 50);
    EXPECT_EQ(album.x(), artist.x() + 45);
    EXPECT_EQ(playlist.x(), album.x() + 40);
    EXPECT_EQ(fileType.x(), playlist.x() + 50);
    EXPECT_EQ(playlist.height(), 20);
    EXPECT_EQ(artist.height(), 18);
    EXPECT_EQ(playlist.y() + 2, artist.y());
    EXPECT_TRUE(window->TabPlaylist->isChecked());
}

} // namespace
