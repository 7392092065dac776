// While a copy-out run goes, what the user does to the lists, the search box
// or the grid leaves the grid's rows and the status line alone: the run
// copies what was marked when it began and reports its progress there.
#include <QAction>
#include <QTest>

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "MainWindowFixture.h"
#include "browser/CopyOptionsDialog.h"
#include "browser/DialogHooks.h"
#include "browser/FrmReport.h"
#include "browser/SongGridRows.h"
#include "controls/TCVKButtonList.h"
#include "controls/TITunesStringGrid.h"
#include "controls/TSunPopupMenu.h"
#include "controls/TSunSafeEdit.h"
#include "controls/TsPanel.h"

namespace {

constexpr const char *kSerial = "ipad-1";

testsupport::SongSpec Song(std::int32_t id, std::u16string title, std::u16string album, std::u16string artist,
                           std::u16string fileType)
{
    testsupport::SongSpec song =
        testsupport::songSpec(id, std::move(title), std::move(album), std::move(artist), std::move(fileType));
    song.location = u":iTunes_Control:Music:F00:S" + std::u16string(1, char16_t(u'0' + id % 10)) + u".mp3";
    return song;
}

// Lists: Artist (All, Ann, Bob, Cy), Album (All, Blue, Green, Red),
// Playlist (All, Road), File Type (All, "", AAC, MPEG). Each action below,
// were it applied, would list other songs than the artist "Ann" the run
// starts from, or set another status.
const testsupport::LibrarySpec kLibrary{
    {
        Song(10, u"Yesterday", u"Blue", u"Ann", u"MPEG audio file"),
        Song(11, u"Abba Song", u"Red", u"Bob", u"AAC audio file"),
        Song(12, u"Moon", u"Green", u"Ann", u""),
        Song(13, u"Cloud", u"Green", u"Cy", u"MPEG audio file"),
    },
    {{u"Road", {11, 13}}},
};

QPoint RowPoint(TITunesStringGrid *grid, int row)
{
    return grid->visualRect(grid->Model()->index(row - grid->FixedRows(), 1)).center();
}

void ClickRow(TITunesStringGrid *grid, int row, Qt::MouseButton button = Qt::LeftButton)
{
    QTest::mouseClick(grid->viewport(), button, {}, RowPoint(grid, row));
}

using Rows = std::vector<int>;

struct UserAction {
    const char *name;
    std::function<void(TFormMain &)> act;
    // What the action still does during the run (marks change, the grid does not).
    std::function<bool(TFormMain &)> stillDone;
};

void PrintTo(const UserAction &action, std::ostream *os)
{
    *os << action.name;
}

const UserAction kActions[] = {
    {"ClickAnArtist", [](TFormMain &f) { ClickRow(f.ArtistList, 2); },
     [](TFormMain &f) { return f.ArtistList->SelectedRows() == Rows{2}; }},
    {"RightClickAnArtist", [](TFormMain &f) { ClickRow(f.ArtistList, 3, Qt::RightButton); },
     [](TFormMain &f) { return f.ArtistList->SelectedRows() == Rows{1, 3}; }},
    {"ClickAnAlbum",
     [](TFormMain &f) {
         QTest::mouseClick(f.TabAlbum, Qt::LeftButton);
         ClickRow(f.AlbumList, 3);
     },
     [](TFormMain &f) { return f.AlbumList->SelectedRows() == Rows{3} && f.ArtistList->SelectedRows().empty(); }},
    {"ClickAPlaylist",
     [](TFormMain &f) {
         QTest::mouseClick(f.TabPlaylist, Qt::LeftButton);
         ClickRow(f.PlaylistList, 1);
     },
     [](TFormMain &f) { return f.PlaylistList->SelectedRows() == Rows{1}; }},
    {"ClickAFileType",
     [](TFormMain &f) {
         QTest::mouseClick(f.TabFileType, Qt::LeftButton);
         ClickRow(f.FileTypeList, 2);
     },
     [](TFormMain &f) { return f.FileTypeList->SelectedRows() == Rows{2}; }},
    {"ArtistMenuSelectAll", [](TFormMain &f) { f.SelectAllArtist->trigger(); },
     [](TFormMain &f) { return f.ArtistList->SelectedRows() == Rows{1, 2, 3}; }},
    {"ArtistMenuInvertSelect", [](TFormMain &f) { f.InvertSelectArtist->trigger(); },
     [](TFormMain &f) { return f.ArtistList->SelectedRows() == Rows{2, 3}; }},
    {"AlbumMenuInvertSelect", [](TFormMain &f) { f.InvertSelectAlbum->trigger(); },
     [](TFormMain &f) { return f.AlbumList->SelectedRows() == Rows{1, 2, 3}; }},
    {"PlaylistMenuSelectAll", [](TFormMain &f) { f.SelectAllPlaylist->trigger(); },
     [](TFormMain &f) { return f.PlaylistList->SelectedRows() == Rows{0}; }},
    {"CtrlAInTheFileTypeList",
     [](TFormMain &f) {
         QTest::mouseClick(f.TabFileType, Qt::LeftButton);
         QTest::keyClick(f.FileTypeList, Qt::Key_A, Qt::ControlModifier);
     },
     [](TFormMain &f) { return f.FileTypeList->SelectedRows() == Rows{1, 2, 3}; }},
    {"EnterInTheSearchBox",
     [](TFormMain &f) {
         f.Edit1->setText(QStringLiteral("Cloud"));
         QTest::keyClick(f.Edit1, Qt::Key_Return);
     },
     [](TFormMain &f) { return f.Edit1->text() == QStringLiteral("Cloud"); }},
    {"ClickASongRow", [](TFormMain &f) { ClickRow(f.AdvStringGridSong, 2); },
     [](TFormMain &f) { return f.AdvStringGridSong->SelectedRows().empty(); }},
    // The run keeps the options it started with: the item is there but does nothing.
    {"CopyOptionsInTheFileMenu",
     [](TFormMain &f) {
         QTest::mouseClick(f.PanelSelect, Qt::LeftButton, {}, QPoint(10, 10));
         QTest::mouseClick(f.SunPopupMenuSongs, Qt::LeftButton, {},
                           f.SunPopupMenuSongs->actionGeometry(f.CopyOptions1).center());
         QTest::keyClick(f.SunPopupMenuSongs, Qt::Key_Escape);
     },
     [](TFormMain &f) { return !f.CopyOptions1->isEnabled() && !f.findChild<CopyOptionsDialog *>(); }},
};

// The window on a simulated iPad whose copied song reads slowly, narrowed
// to the artist "Ann", with a run copying "Yesterday" under way.
class GridDuringCopy : public MainWindowFixture, public testing::WithParamInterface<UserAction> {
protected:
    void SetUp() override
    {
        DialogHooks::setAnswerReportAtOnce(true);
        plugIn(kSerial, kLibrary, 0, 500);
        // The copied song (id 10, file S0.mp3) takes eight reads of 500 ms:
        // the run outlasts any action by seconds, and Stop ends it within one.
        ASSERT_TRUE(writer.writeFile(kSerial, "/iTunes_Control/Music/F00/S0.mp3", std::string(8 << 20, 's')));
        openWindow();
        ASSERT_TRUE(waitUntil([&] { return form->LibraryLoaded && form->iPad->GetSongCount() == 4; }));

        ClickRow(form->ArtistList, 1);
        ASSERT_EQ(SongIds(), (std::vector<std::string>{"10", "12"}));
        form->AdvStringGridSong->SetRowSelected(1, true);
        std::filesystem::create_directories(root / "out");
        DialogHooks::setNextFileName(QString::fromStdString((root / "out" / "any.mp3").string()));
        form->ButtonCopyClick();
        runStarted = form->CopyInProgress();
        ASSERT_TRUE(runStarted);
    }

    void TearDown() override
    {
        if (!runStarted)
            return;
        if (form->CopyInProgress()) {
            DialogHooks::setNextAnswer(QMessageBox::Yes);
            form->ButtonCopyClick(); // it reads "Stop"
        }
        EXPECT_TRUE(waitUntil([&] { return form->FormReport->Showings() == 1; }));
    }

    std::vector<std::string> SongIds() const
    {
        std::vector<std::string> ids;
        const TITunesStringGrid *grid = form->AdvStringGridSong;
        for (int row = 1; row < grid->RowCount(); ++row)
            ids.push_back(grid->Cell(TSongGridRows::kSongIdColumn, row).toStdString());
        return ids;
    }

    bool runStarted = false;
};

TEST_P(GridDuringCopy, LeavesTheGridRowsAndTheStatusLineAlone)
{
    const std::string copying = "Copying 1 of 1 files:Yesterday";
    ASSERT_EQ(form->Notifier->Caption().toStdString(), copying);

    GetParam().act(*form);
    QCoreApplication::processEvents();

    EXPECT_TRUE(GetParam().stillDone(*form));
    EXPECT_EQ(SongIds(), (std::vector<std::string>{"10", "12"}));
    EXPECT_EQ(form->Notifier->Caption().toStdString(), copying);
    ASSERT_TRUE(form->CopyInProgress()) << "the run ended before the action: the check proves nothing";
}

INSTANTIATE_TEST_SUITE_P(UserActions, GridDuringCopy, testing::ValuesIn(kActions),
                         [](const testing::TestParamInfo<UserAction> &info) { return info.param.name; });

} // namespace
