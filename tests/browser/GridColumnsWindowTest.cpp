// The detail columns of the song grid (Time, Track, Year, Size), offscreen:
// shown and hidden from the header's menu, their texts, their order by
// number, and how the settings file keeps them.
#include "LibraryWindow.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QMenu>
#include <QTest>

#include <fstream>

#include "controls/TITunesStringGrid.h"
#include "controls/TSunPopupMenu.h"
#include "platform/ProfileFile.h"

using namespace testsupport;

namespace {

using Texts = std::vector<std::string>;

SongSpec Detailed(std::int32_t id, std::u16string title, TrackDetails details)
{
    SongSpec song = Song(id, std::move(title), u"Album", u"Artist");
    song.details = details;
    return song;
}

// Values whose texts sort in another order than their numbers, one song
// knowing nothing, track numbers with and without a count.
LibrarySpec DetailLibrary()
{
    TrackDetails shortSong;
    // One millisecond short of a minute: the Time case expects "0:59" here, so a begun second is
    // dropped and not rounded up to "1:00". 999 bytes is likewise the last size written in plain
    // bytes.
    shortSong.DurationMs = 59'999, shortSong.TrackNumber = 3, shortSong.TrackCount = 12, shortSong.Year = 1999;
    shortSong.FileSize = 999;
    TrackDetails longSong;
    // 4,503,000 ms are 4,503 s, that is 1 h, 15 min and 3 s, shown as "1:15:03". As text this
    // would sort before "9:00", though it is the longest song. No track count is set, so its track
    // reads "10" alone.
    longSong.DurationMs = 4'503'000, longSong.TrackNumber = 10, longSong.Year = 2021, longSong.FileSize = 4'700'000;
    TrackDetails secondDisc;
    // This song and the next are both track 9 of 12, so only the disc number can order them. Their
    // times, 9:00 and 10:00, would change places if sorted as text.
    secondDisc.DurationMs = 540'000, secondDisc.TrackNumber = 9, secondDisc.TrackCount = 12;
    secondDisc.DiscNumber = 2, secondDisc.Year = 1975, secondDisc.FileSize = 12'300;
    TrackDetails firstDisc;
    firstDisc.DurationMs = 600'000, firstDisc.TrackNumber = 9, firstDisc.TrackCount = 12;
    firstDisc.DiscNumber = 1, firstDisc.Year = 2003, firstDisc.FileSize = 1'000'000;
    // Song 21 has default details and stands for unknown values. The second disc comes before the
    // first, so the expected order 24, 23 cannot come from the rows merely keeping their library
    // order.
    return {{Detailed(20, u"Short", shortSong), Detailed(21, u"Unknown", {}), Detailed(22, u"Long", longSong),
             Detailed(23, u"Second disc", secondDisc), Detailed(24, u"First disc", firstDisc)},
            {}};
}

// Fixture whose tests start with the window shown and the five songs loaded. Its helpers work
// through mouse events on the header and its menu, so a test covers the way from the click to the
// grid and not just the grid's own methods.
class DetailColumns : public LibraryWindow {
protected:
    void SetUp() override
    {
        LibraryWindow::SetUp();
        // Right clicks are sent to window->windowHandle(), which Qt has only once the window got a
        // native window; showing it sees to that.
        Show();
        Load(DetailLibrary());
    }

    TITunesStringGrid *Grid() const { return window->AdvStringGridSong; }
    QHeaderView *Header() const { return Grid()->horizontalHeader(); }

    // Scrolls a column into view, as a person would before clicking its heading.
    void InView(int column) { Grid()->scrollTo(Grid()->Model()->index(0, column)); }

    // A right click on the heading of a column, through the window as the
    // window system delivers it; the menu it opened, or nullptr.
    QMenu *RightClickHeader(int column = 1)
    {
        // Scrolling must come before the position is read, because sectionViewportPosition counts
        // from the visible left edge and changes with the scroll offset.
        InView(column);
        QHeaderView *header = Header();
        const QPoint at = header->viewport()->mapTo(window.get(), QPoint(header->sectionViewportPosition(column) + 5, 5));
        QTest::mouseClick(window->windowHandle(), Qt::RightButton, {}, at);
        // The cast gives nullptr both when no popup is open and when the popup is not a QMenu.
        return qobject_cast<QMenu *>(QApplication::activePopupWidget());
    }

    // Compares the whole text of an item. A miss is recorded as a failure here, and the nullptr
    // lets the caller stop before it clicks.
    static QAction *Item(QMenu *menu, const QString &text)
    {
        for (QAction *action : menu->actions())
            if (action->text() == text)
                return action;
        ADD_FAILURE() << "no menu item " << text.toStdString();
        return nullptr;
    }

    // The header's menu, and a click on one of its items.
    void Choose(const QString &text)
    {
        QMenu *menu = RightClickHeader();
        // A failed ASSERT leaves only Choose; the calling test runs on with the columns unchanged.
        ASSERT_NE(menu, nullptr);
        QAction *item = Item(menu, text);
        ASSERT_NE(item, nullptr);
        // actionGeometry is in the menu's own coordinates, so the click is sent to the menu
        // itself. It goes through the menu's mouse handling, which trigger() on the action would
        // pass by.
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
        EXPECT_FALSE(menu->isVisible());
    }

    // The items of the header's menu that carry a check mark.
    std::vector<std::string> CheckedItems()
    {
        QMenu *menu = RightClickHeader();
        std::vector<std::string> checked;
        // A text no menu item has, so that a menu that failed to open is not taken for one with
        // nothing checked.
        if (!menu)
            return {"(no menu)"};
        // The texts come in menu order, so expected lists must be written in that order too, not
        // in the order of choosing.
        for (const QAction *action : menu->actions())
            if (action->isChecked())
                checked.push_back(action->text().toStdString());
        // Closed without a choice, since an open popup would take the next mouse click.
        menu->close();
        return checked;
    }

    void ClickHeader(int column)
    {
        InView(column);
        QTest::mouseClick(Header()->viewport(), Qt::LeftButton, {},
                          QPoint(Header()->sectionViewportPosition(column) + 5, 5));
    }

    // Drags the right edge of a column's heading to give it a width.
    void DragWidth(int column, int width)
    {
        InView(column);
        QWidget *header = Header()->viewport();
        // The last pixel inside the section, where QHeaderView takes a press as the start of a
        // resize and not as a click that sorts.
        const int edge = Header()->sectionViewportPosition(column) + Header()->sectionSize(column) - 1;
        QTest::mousePress(header, Qt::LeftButton, {}, QPoint(edge, 5));
        // Moves the edge by the difference between the wanted and the present width. A section at
        // 100 that is 56 wide has its edge at 155; for a width of 90 the mouse goes to 189, which
        // adds 34.
        QTest::mouseMove(header, QPoint(edge + width - Header()->sectionSize(column), 5));
        QTest::mouseRelease(header, Qt::LeftButton, {}, QPoint(edge + width - Header()->sectionSize(column), 5));
    }

    // The count is checked first because the grid has only 12 columns while no detail column is
    // shown, and a width must not be asked for one that is absent. Once one is shown there are 16,
    // and the hidden ones are told by their width of 0.
    bool Shown(int column) const { return column < Grid()->ColCount() && Grid()->ColWidth(column) > 0; }
};

struct ColumnCase {
    const char *name;
    const char *item; // in the header's menu, and the heading
    int column;
    Texts texts;      // of songs 20 to 24, in library order
    // The order must leave no ties, because the second click is expected to give exactly the
    // reverse of this list.
    Texts ascending;  // song ids after one click on the heading
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ColumnCase. Without it a failure would print the bytes of the struct.
void PrintTo(const ColumnCase &c, std::ostream *os)
{
    *os << c.name;
}

class DetailColumn : public DetailColumns, public testing::WithParamInterface<ColumnCase> {};

TEST_P(DetailColumn, ShowsFromTheHeaderMenuAndSortsByNumber)
{
    const ColumnCase &c = GetParam();
    EXPECT_FALSE(Shown(c.column));
    Choose(QString::fromUtf8(c.item));
    // An ASSERT, since the cells read below exist only if the column does.
    ASSERT_TRUE(Shown(c.column));
    EXPECT_EQ(Grid()->Cell(c.column, 0).toStdString(), c.item);
    EXPECT_EQ(GridColumn(c.column), c.texts);
    // Cell counts the heading as row 0, while row 0 of the model is the first song.
    EXPECT_EQ(Grid()->Model()->data(Grid()->Model()->index(0, c.column), Qt::TextAlignmentRole).toInt(),
              int(Qt::AlignRight | Qt::AlignVCenter));
    EXPECT_EQ(CheckedItems(), Texts{c.item});
    // The others stay hidden.
    for (int other = TSongGridRows::kTimeColumn; other <= TSongGridRows::kSizeColumn; ++other)
        EXPECT_EQ(Shown(other), other == c.column) << "column " << other;

    ClickHeader(c.column);
    // Rows are told apart by song id, because texts may repeat: two songs show "9/12".
    EXPECT_EQ(GridColumn(TSongGridRows::kSongIdColumn), c.ascending);
    EXPECT_EQ(Header()->sortIndicatorSection(), c.column);
    ClickHeader(c.column);
    // The song without a value takes part in the reversal too: first when ascending, last when
    // descending.
    EXPECT_EQ(GridColumn(TSongGridRows::kSongIdColumn), Texts(c.ascending.rbegin(), c.ascending.rend()));

    // Chosen again, it goes.
    Choose(QString::fromUtf8(c.item));
    EXPECT_FALSE(Shown(c.column));
    EXPECT_TRUE(CheckedItems().empty());
}

// Unknown values show as empty text and sort before the known ones. Sizes are in steps of 1000:
// 12,300 bytes read "12.3 kB" and 4,700,000 read "4.7 MB". By text, "10" would come before "3/12";
// by number, song 20 with track 3 comes before song 22 with track 10.
INSTANTIATE_TEST_SUITE_P(
    Cases, DetailColumn,
    testing::Values(ColumnCase{"Time", "Time", TSongGridRows::kTimeColumn,
                               {"0:59", "", "1:15:03", "9:00", "10:00"},
                               {"21", "20", "23", "24", "22"}},
                    // Equal track numbers go by disc.
                    ColumnCase{"Track", "Track", TSongGridRows::kTrackColumn,
                               {"3/12", "", "10", "9/12", "9/12"},
                               {"21", "20", "24", "23", "22"}},
                    ColumnCase{"Year", "Year", TSongGridRows::kYearColumn,
                               {"1999", "", "2021", "1975", "2003"},
                               {"21", "23", "20", "24", "22"}},
                    ColumnCase{"Size", "Size", TSongGridRows::kSizeColumn,
                               {"999 B", "", "4.7 MB", "12.3 kB", "1.0 MB"},
                               {"21", "20", "23", "24", "22"}}),
    [](const testing::TestParamInfo<ColumnCase> &info) { return std::string(info.param.name); });

TEST_F(DetailColumns, TheHeaderOpensTheColumnMenuAndTheRowsTheSongMenu)
{
    QMenu *menu = RightClickHeader(3);
    EXPECT_EQ(menu, window->SunPopupMenuColumns);
    ASSERT_NE(menu, nullptr);
    // The header's menu has to be gone before the next right click, or it would take that click in
    // place of the row.
    menu->close();

    const QPoint row = Grid()->viewport()->mapTo(window.get(), Grid()->visualRect(Grid()->Model()->index(1, 1)).center());
    QTest::mouseClick(window->windowHandle(), Qt::RightButton, {}, row);
    EXPECT_EQ(QApplication::activePopupWidget(), window->SunPopupMenuSongs);
    if (QWidget *popup = QApplication::activePopupWidget())
        popup->close();
}

TEST_F(DetailColumns, AColumnShownAgainComesBackAtItsLastWidthAndTheOthersKeepTheirs)
{
    Choose(u"Time"_qs);
    Choose(u"Size"_qs);
    // kColumns runs in the order Time, Track, Year, Size, so index 0 is Time and index 3 is Size.
    EXPECT_EQ(Grid()->ColWidth(TSongGridRows::kTimeColumn), TSongGridColumns::kColumns[0].defaultWidth);
    DragWidth(TSongGridRows::kTimeColumn, 90);
    DragWidth(TSongGridRows::kSizeColumn, 75);
    // Makes sure the drag took effect; otherwise the widths compared below would prove nothing.
    ASSERT_EQ(Grid()->ColWidth(TSongGridRows::kTimeColumn), 90);

    Choose(u"Time"_qs);
    EXPECT_FALSE(Shown(TSongGridRows::kTimeColumn));
    EXPECT_EQ(Grid()->ColWidth(TSongGridRows::kSizeColumn), 75);
    Choose(u"Time"_qs);
    EXPECT_EQ(Grid()->ColWidth(TSongGridRows::kTimeColumn), 90);
    EXPECT_EQ(Grid()->ColWidth(TSongGridRows::kSizeColumn), 75);

    // With none shown the grid is as it always was.
    Choose(u"Time"_qs);
    Choose(u"Size"_qs);
    // Hiding the last one takes all four detail columns out of the grid and does not leave them at
    // width 0.
    EXPECT_EQ(Grid()->ColCount(), 12);
}

TEST_F(DetailColumns, MarkedRowsStayMarkedAcrossAColumnShownBesideThem)
{
    // Row 2 here counts the heading as row 0, so it is row 1 of the model, the one looked up
    // below.
    Grid()->SetRowSelected(2, true);
    Choose(u"Year"_qs);
    const QModelIndex year = Grid()->Model()->index(1, TSongGridRows::kYearColumn);
    // The new cell must belong to the selection as well, or the marked row would show a gap in
    // that column.
    EXPECT_TRUE(Grid()->selectionModel()->isSelected(year));
    EXPECT_EQ(Grid()->SelectedRows(), std::vector<int>{2});
}

TEST_F(DetailColumns, ARefillKeepsThemShownAtTheirKeptWidthsLikeTheOtherColumns)
{
    Choose(u"Track"_qs);
    DragWidth(TSongGridRows::kTrackColumn, 70);
    // Detailed gives all five songs the artist "Artist", so the refill lists the same songs and
    // the texts can be compared in full.
    window->DisPlaySongs(sfArtists, {"Artist"});
    EXPECT_TRUE(Shown(TSongGridRows::kTrackColumn));
    EXPECT_EQ(Grid()->Cell(TSongGridRows::kTrackColumn, 0), u"Track"_qs);
    EXPECT_EQ(GridColumn(TSongGridRows::kTrackColumn), (Texts{"3/12", "", "10", "9/12", "9/12"}));
    // A drag lasts until the next refill, as it does for every column.
    EXPECT_EQ(Grid()->ColWidth(TSongGridRows::kTrackColumn), TSongGridColumns::kColumns[1].defaultWidth);
}

TEST_F(DetailColumns, TheSettingsFileKeepsThemAcrossACloseAndTheWidthsListStaysAsItWas)
{
    Choose(u"Time"_qs);
    Choose(u"Size"_qs);
    Choose(u"Track"_qs);
    DragWidth(TSongGridRows::kTimeColumn, 90);
    DragWidth(TSongGridRows::kTrackColumn, 66);
    Choose(u"Track"_qs); // hidden, its width kept

    // The reopened window has no songs until the library is loaded again, so Load has to follow.
    Reopen();
    Load(DetailLibrary());
    EXPECT_EQ(CheckedItems(), (Texts{"Time", "Size"}));
    EXPECT_EQ(Grid()->ColWidth(TSongGridRows::kTimeColumn), 90);
    // Size was shown but never dragged, so it returns at its default width.
    EXPECT_EQ(Grid()->ColWidth(TSongGridRows::kSizeColumn), TSongGridColumns::kColumns[3].defaultWidth);
    EXPECT_FALSE(Shown(TSongGridRows::kTrackColumn));
    EXPECT_EQ(GridColumn(TSongGridRows::kTimeColumn), (Texts{"0:59", "", "1:15:03", "9:00", "10:00"}));
    Choose(u"Track"_qs);
    // The width dragged before Track was hidden came back through the file, though the column was
    // hidden at the close.
    EXPECT_EQ(Grid()->ColWidth(TSongGridRows::kTrackColumn), 66);

    window->close();
    const platform::ProfileFile settings(SettingsFile());
    // The old list still ends at column 11. The detail columns are kept by name in a section of
    // their own, with a switch and a width for each, including Year, which was not shown in this
    // test.
    EXPECT_EQ(settings.keys("COLWIDTH"),
              (Texts{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11"}));
    EXPECT_EQ(settings.keys("SongColumns"),
              (Texts{"Time", "TimeWidth", "Track", "TrackWidth", "Year", "YearWidth", "Size", "SizeWidth"}));
}

struct SettingsCase {
    const char *name;
    const char *file;
    Texts checked;  // items of the header's menu
    int timeWidth;  // when shown
};

void PrintTo(const SettingsCase &c, std::ostream *os)
{
    *os << c.name;
}

class DetailColumnSettings : public DetailColumns, public testing::WithParamInterface<SettingsCase> {};

TEST_P(DetailColumnSettings, ReadAsTheFileSaysOrTheDefaults)
{
    // Truncating drops what the file held before, so only the text of the case counts. The stream
    // is a temporary, closed at the end of the statement, so the text is written out before the
    // lambda returns.
    Reopen([&] { std::ofstream(SettingsFile(), std::ios::trunc) << GetParam().file; });
    Load(DetailLibrary());
    EXPECT_EQ(CheckedItems(), GetParam().checked);
    // One shown column is enough to bring in all four, hence 16 and not 12 plus the number
    // checked.
    EXPECT_EQ(Grid()->ColCount(), GetParam().checked.empty() ? 12 : 16);
    // A hidden column has no width to compare, so it is shown first and then appears at the width
    // read from the file or at the default.
    if (!Shown(TSongGridRows::kTimeColumn))
        Choose(u"Time"_qs);
    EXPECT_EQ(Grid()->ColWidth(TSongGridRows::kTimeColumn), GetParam().timeWidth);
    // The old list of widths is read as before.
    EXPECT_EQ(Grid()->ColWidth(1), 120);
}

// A width may be hexadecimal: 0x50 is 80. Text, zero, negative and oversized widths fall back to
// 56 without touching the switch, so Time stays shown. A switch that is no number counts as off.
// Section and key names are matched without regard to case, as "[songcolumns]" with "timewidth=70"
// shows.
INSTANTIATE_TEST_SUITE_P(
    Cases, DetailColumnSettings,
    testing::Values(SettingsCase{"OldFileWithoutThem", "[COLWIDTH]\n1=120\n", {}, 56},
                    SettingsCase{"Shown", "[COLWIDTH]\n1=120\n[SongColumns]\nTime=1\nTimeWidth=0x50\nYear=1\n",
                                 {"Time", "Year"}, 80},
                    SettingsCase{"HiddenWithAWidth", "[COLWIDTH]\n1=120\n[songcolumns]\ntime=0\ntimewidth=70\n", {}, 70},
                    SettingsCase{"WidthNoNumber", "[COLWIDTH]\n1=120\n[SongColumns]\nTime=1\nTimeWidth=wide\n",
                                 {"Time"}, 56},
                    SettingsCase{"WidthZero", "[COLWIDTH]\n1=120\n[SongColumns]\nTime=1\nTimeWidth=0\n", {"Time"}, 56},
                    SettingsCase{"WidthNegative", "[COLWIDTH]\n1=120\n[SongColumns]\nTime=1\nTimeWidth=-40\n",
                                 {"Time"}, 56},
                    SettingsCase{"WidthBeyondAnyScreen", "[COLWIDTH]\n1=120\n[SongColumns]\nTime=1\nTimeWidth=99999\n",
                                 {"Time"}, 56},
                    SettingsCase{"SwitchNoNumber", "[COLWIDTH]\n1=120\n[SongColumns]\nTime=yes\n", {}, 56}),
    [](const testing::TestParamInfo<SettingsCase> &info) { return std::string(info.param.name); });

} // namespace
