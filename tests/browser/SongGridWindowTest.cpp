/*
 * Drives the main window's song grid through the LibraryWindow fixture: it loads a small library,
 * filters, marks, sorts or starts a copy, then reads back the rows, the marks and the status line.
 * The six songs of kLibrary have the ids 10 to 15 and fill rows 1 to 6 in that order; row 0 holds
 * the headings and column 11 the song id, which ties a row to its song. A refill puts back the
 * library order and the saved widths and drops the marks. Where the status must stay as it is, a
 * test first sets it to "before".
 */
#include "LibraryWindow.h"

#include "browser/DialogHooks.h"

#include "controls/TITunesStringGrid.h"
#include "controls/TSunPopupMenu.h"

#include <QAction>
#include <QHeaderView>
#include <QTest>

#include <algorithm>

using namespace testsupport;

namespace {

using Texts = std::vector<std::string>;

// The case-varied songs, then one with no album, artist or file type and a
// second song by Bob on Red.
LibrarySpec SongGridLibrary()
{
    LibrarySpec library{CaseVariedSongs(), {}};
    library.songs.push_back(Song(14, u"Blank type", u"", u"", u""));
    library.songs.push_back(Song(15, u"Zebra", u"Red", u"Bob", u"AAC audio file"));
    return library;
}

const LibrarySpec kLibrary = SongGridLibrary();

// One filter call, its kind and its list of names or ids, with the status and rows the window must
// then show.
struct KindCase {
    const char *name;
    TSongFilterKind kind;
    std::vector<std::string> list;
    const char *status; // nullptr: the status line keeps its text
    Texts titles;       // {""}: the empty state's blank row
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in a failure
// instead of the object's raw bytes.
void PrintTo(const KindCase &c, std::ostream *os)
{
    *os << c.name;
}

class SongGridKinds : public LibraryWindow, public testing::WithParamInterface<KindCase> {};

TEST_P(SongGridKinds, ListTheirSongsAndSayWhatIsShown)
{
    Load(kLibrary);
    // A known text, so that a case whose status is nullptr can prove the line was left alone.
    window->ShowStatus(std::string_view("before"));
    window->DisPlaySongs(GetParam().kind, GetParam().list);
    EXPECT_EQ(Status().toStdString(), GetParam().status ? GetParam().status : "before");
    EXPECT_EQ(Titles(), GetParam().titles);
}

// The list works as a set: the ids 15, 10, 15 give Yesterday and Zebra once each, in library
// order. For file types the first name picks the wording: "" before "AAC audio file" reads "Files
// without a file type", the same names the other way round read "AAC audio file Files", and both
// show the same four songs. A playlist whose ids match nothing still sets its status over the
// blank row, but a search without a match leaves the status alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, SongGridKinds,
    testing::Values(
        KindCase{"All", sfAll, {}, "6 files found in your iPad.",
                 {"Yesterday", "Abba Song", "Moon", "Cloud", "Blank type", "Zebra"}},
        KindCase{"Albums", sfAlbums, {"Blue", "Red"}, "Files in album Blue,Red", {"Yesterday", "Abba Song", "Moon", "Zebra"}},
        KindCase{"Artists", sfArtists, {"ANN"}, "Files by artist ANN", {"Yesterday", "Moon"}},
        KindCase{"PlaylistWithoutKnownSongs", sfSongIds, {"99"}, "Files in playlist", {""}},
        KindCase{"PlaylistSongs", sfSongIds, {"15", "10", "15"}, "Files in playlist", {"Yesterday", "Zebra"}},
        KindCase{"EmptyFileType", sfFileTypes, {"", "AAC audio file"}, "Files without a file type",
                 {"Abba Song", "Moon", "Blank type", "Zebra"}},
        KindCase{"NamedFileTypeFirst", sfFileTypes, {"AAC audio file", ""}, "AAC audio file Files",
                 {"Abba Song", "Moon", "Blank type", "Zebra"}},
        KindCase{"Clear", sfClear, {}, nullptr, {""}},
        KindCase{"SearchWithoutMatch", sfSearch, {"nothing"}, nullptr, {""}}),
    [](const testing::TestParamInfo<KindCase> &info) { return std::string(info.param.name); });

TEST_F(LibraryWindow, AnEmptyLibraryLeavesTheEmptyGridAndTheStatus)
{
    window->ShowStatus(std::string_view("before"));
    Load({});
    EXPECT_EQ(Status(), u"before"_qs);
    EXPECT_EQ(Titles(), Texts{""});
    // The heading row plus the one blank row that stands for an empty result.
    EXPECT_EQ(window->AdvStringGridSong->RowCount(), 2);
}

TEST_F(LibraryWindow, GridHasTranslatedHeadingsAHiddenSongIdAndTheSavedWidths)
{
    // Set before the load, because filling the grid applies these widths. Columns 0, 2 and 11 do
    // not follow them: column 0 is 16 wide although "0" is saved, and columns 2 and 11 are hidden
    // at width 0 although "80" is saved.
    window->SavedColWidths = QStringList{"0", "120", "80", "90", "80", "80", "80", "80", "80", "80", "80", "80"};
    Load(kLibrary);
    TITunesStringGrid *grid = window->AdvStringGridSong;
    EXPECT_EQ(grid->ColCount(), 12);
    EXPECT_EQ(grid->Cell(1, 0), u"Title"_qs);
    EXPECT_EQ(grid->Cell(4, 0), u"Artist"_qs);
    EXPECT_EQ(grid->Cell(10, 0), u"Grouping"_qs);
    EXPECT_EQ(grid->Cell(11, 0), u"songid"_qs);
    EXPECT_EQ(GridColumn(11), (Texts{"10", "11", "12", "13", "14", "15"}));
    EXPECT_EQ(grid->ColWidth(0), 16);
    EXPECT_EQ(grid->ColWidth(1), 120);
    EXPECT_EQ(grid->ColWidth(2), 0);
    EXPECT_EQ(grid->ColWidth(3), 90);
    EXPECT_EQ(grid->ColWidth(11), 0);
    EXPECT_EQ(grid->RowHeight(), 16);

    // A width set by the user lasts until the next refill.
    grid->SetColWidth(1, 250);
    EXPECT_EQ(window->SongGridColumnWidth(1), 250);
    // SetColWidth left SavedColWidths at 120, so the refill brings that width back in place of
    // 250.
    window->DisPlaySongs(sfAll);
    EXPECT_EQ(window->SongGridColumnWidth(1), 120);
}

TEST_F(LibraryWindow, SelectionSummaryCountsMarkedRowsWithATitle)
{
    Load(kLibrary);
    TITunesStringGrid *grid = window->AdvStringGridSong;
    window->ShowSelectionSummary();
    EXPECT_EQ(Status(), u"0 file Selected"_qs);
    // The row comes first here and the column second, the reverse of Cell. The click marks row 2
    // and updates the status by itself, with no call to ShowSelectionSummary.
    window->AdvStringGridSongRightClickCell(2, 1);
    EXPECT_EQ(Status(), u"1 file Selected"_qs);
    grid->SetRowSelected(4, true);
    grid->SetRowSelected(5, true);
    window->ShowSelectionSummary();
    EXPECT_EQ(Status(), u"3 files Selected"_qs);

    // Rows 2, 4 and 5 were marked, so the inversion leaves rows 1, 3 and 6, which hold the ids 10,
    // 12 and 15.
    window->InvertSelectSongClick();
    EXPECT_EQ(MarkedSongIds(), (Texts{"10", "12", "15"}));
    window->ClearSelectSongClick();
    EXPECT_EQ(Status(), u"0 file Selected"_qs);
    window->SelectAllSongClick();
    EXPECT_EQ(Status(), u"6 files Selected"_qs);

    // A right click on the header marks nothing but shows the summary.
    window->ClearSelectSongClick();
    window->ShowStatus(std::string_view("before"));
    window->AdvStringGridSongRightClickCell(0, 1);
    EXPECT_EQ(Status(), u"0 file Selected"_qs);
    EXPECT_TRUE(grid->SelectedRows().empty());
}

TEST_F(LibraryWindow, SelectionSummaryCountsAMarkedSongWithoutATitle)
{
    // Copy takes such a song, so the count must too.
    LibrarySpec library = kLibrary;
    library.songs.push_back(Song(16, u"", u"Red", u"Bob"));
    Load(library);
    // The added song is the seventh in the library, so it stands in row 7.
    window->AdvStringGridSongRightClickCell(7, 1);
    EXPECT_EQ(MarkedSongIds(), Texts{"16"});
    EXPECT_EQ(Status(), u"1 file Selected"_qs);
}

// The blank row can be marked, but it is no song. Since the test before this one counts a song
// whose title is empty, the title alone cannot decide what is counted.
TEST_F(LibraryWindow, SelectAllOnAnEmptyResultMarksTheBlankRowAndCountsNothing)
{
    Load(kLibrary);
    window->DisPlaySongs(sfSearch, {"nothing"});
    QTest::keyClick(window->AdvStringGridSong, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(window->AdvStringGridSong->SelectedRows(), std::vector<int>{1});
    EXPECT_EQ(Status(), u"0 file Selected"_qs);
}

TEST_F(LibraryWindow, SortingByTitleKeepsEachMarkWithItsSong)
{
    Load(kLibrary);
    TITunesStringGrid *grid = window->AdvStringGridSong;
    grid->SetRowSelected(1, true); // Yesterday, 10
    grid->SetRowSelected(4, true); // Cloud, 13
    // The click goes to the header's viewport, the widget that receives mouse events in a Qt item
    // view, 5 pixels inside the left edge of column 1.
    const QHeaderView *header = grid->horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(1) + 5, 5));
    EXPECT_EQ(Titles(), (Texts{"Abba Song", "Blank type", "Cloud", "Moon", "Yesterday", "Zebra"}));
    EXPECT_EQ(GridColumn(11), (Texts{"11", "14", "13", "12", "10", "15"}));
    // The marks moved with their songs from rows 1 and 4 to rows 5 and 3. The ids are listed from
    // the top row down, so Cloud's 13 now comes before Yesterday's 10.
    EXPECT_EQ(MarkedSongIds(), (Texts{"13", "10"}));
    EXPECT_EQ(header->sortIndicatorSection(), 1);

    // The next refill lists the library order again, unmarked.
    window->DisPlaySongs(sfAll);
    EXPECT_EQ(GridColumn(11), (Texts{"10", "11", "12", "13", "14", "15"}));
    EXPECT_TRUE(MarkedSongIds().empty());
}

// The Save dialog of Copy runs the event loop, so the connector's messages
// arrive while it is open. The marks it was opened for are gone then.
struct WhileCopyDialogCase {
    const char *name;
    bool newLibrary; // "7" with the same ids in another order, else "4"
};

void PrintTo(const WhileCopyDialogCase &c, std::ostream *os)
{
    *os << c.name;
}

class WhileCopyDialog : public LibraryWindow, public testing::WithParamInterface<WhileCopyDialogCase> {};

TEST_P(WhileCopyDialog, ARefillCopiesNothing)
{
    Load(kLibrary);
    window->AdvStringGridSong->SetRowSelected(1, true); // Yesterday, 10
    LibrarySpec reordered = kLibrary;
    // Reversed, row 1 holds Zebra, 15, in place of Yesterday, 10, so a copy that went by
    // remembered row numbers would take the wrong song.
    std::reverse(reordered.songs.begin(), reordered.songs.end());
    // Has to be installed before CopyoutSongClick, which opens the dialog. The lambda refers to
    // reordered without copying it, so reordered must live until the dialog has closed.
    DialogHooks::setWhileNextDialogOpen([&] {
        if (GetParam().newLibrary)
            Load(reordered);
        else
            Detach();
    });
    // The dialog is given a file name, so that an empty copy run comes from the refill and not
    // from a dialog without an answer.
    DialogHooks::setNextFileName(QString::fromStdString((folder / "song.mp3").string()));
    window->CopyoutSongClick();
    EXPECT_TRUE(window->CopyRun().Entries().empty());
    EXPECT_FALSE(window->CopyInProgress());
}

INSTANTIATE_TEST_SUITE_P(Cases, WhileCopyDialog,
                         testing::Values(WhileCopyDialogCase{"NewLibrary", true},
                                         WhileCopyDialogCase{"DeviceLost", false}),
                         [](const testing::TestParamInfo<WhileCopyDialogCase> &info) {
                             return std::string(info.param.name);
                         });

TEST_F(LibraryWindow, SongMenuOffersCopyOnlyWithALibrary)
{
    window->SunPopupMenuSongsPopup();
    EXPECT_FALSE(window->CopyoutSong->isEnabled());
    EXPECT_FALSE(window->SelectAllSong->isEnabled());
    EXPECT_TRUE(window->StopCopyOut->isEnabled());
    EXPECT_TRUE(window->CheckUpdate1->isEnabled());

    Load(kLibrary);
    // The popup handler sets the enabled state of the items, so it has to run again after the load
    // before they are checked.
    window->SunPopupMenuSongsPopup();
    for (QAction *item : {window->CopyoutSong, window->SelectAllSong, window->InvertSelectSong, window->ClearSelectSong})
        EXPECT_TRUE(item->isEnabled()) << item->text().toStdString();
    EXPECT_FALSE(window->StopCopyOut->isEnabled());
}

TEST_F(LibraryWindow, LosingTheDeviceEmptiesTheGridAndTheLists)
{
    Load(kLibrary);
    window->ShowStatus(std::string_view("before"));
    Detach();
    // The grid falls back to its blank row and the artist list to a single row, while the status
    // line keeps what it said.
    EXPECT_EQ(Titles(), Texts{""});
    EXPECT_EQ(window->ArtistList->RowCount(), 1);
    EXPECT_EQ(Status(), u"before"_qs);
    EXPECT_FALSE(window->LibraryLoaded);
    // Without a library nothing is counted.
    window->ShowSelectionSummary();
    EXPECT_EQ(Status(), u"before"_qs);
}

} // namespace
