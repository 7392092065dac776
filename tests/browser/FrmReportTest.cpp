/*
 * Checks the report window that lists what became of each song in a copy run. show() turns pairs
 * of titles and result texts into copy entries, passes them with the run's folder to SetRun() and
 * then shows the window, in that order. The tests then read the grid, sizes and focus, or press
 * the buttons. DialogHooks records the folders the window wants to open and the messages it shows,
 * and can be told to let opening fail.
 */
#include "browser/FrmReport.h"

#include <QAction>
#include <QApplication>
#include <QAccessible>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "browser/DialogHooks.h"
#include "controls/TITunesStringGrid.h"
#include "controls/TXP_Button.h"
#include "controls/TXP_ButtonSmall.h"
#include "support/QtLoop.h"

namespace {

class FrmReportTest : public testing::Test {
protected:
    void SetUp() override
    {
        DialogHooks::arm();
        // A fixed place and size, against which the centring of the report is measured.
        main.setGeometry(300, 200, 706, 476);
        main.show();
        report = new TFormReport(&main);
    }
    void TearDown() override { DialogHooks::disarm(); }

    // A run's entries: a path is a song copied there, any other text the
    // outcome that shows it; the run's folder is that of the first path.
    void show(const std::vector<std::string> &titles, const std::vector<std::string> &results)
    {
        entries.clear();
        std::string folder;
        for (std::size_t i = 0; i < titles.size(); ++i) {
            core::TCopyEntry entry;
            entry.Title = titles[i];
            entry.Outcome = outcomeShownAs(results[i]);
            if (entry.Outcome == core::TCopyOutcome::Copied) {
                entry.Target = results[i];
                // Only the first copied song sets the folder, so {"Copy Failed",
                // "/music/new/B.mp3"} gives "/music/new". With no copied song it stays empty,
                // which is what turns "Open Directory" off.
                if (folder.empty())
                    folder = std::filesystem::path(results[i]).parent_path().string();
            }
            entries.push_back(entry);
        }
        report->SetRun(entries, folder);
        report->ShowModeless();
    }

    // Turns ResultText() round by trying each outcome until its text fits. Whatever fits none
    // counts as a copied song's path, so an outcome text in a test must match letter for letter:
    // "Copy Failed" gives Failed, "/music/A.mp3" gives Copied.
    static core::TCopyOutcome outcomeShownAs(const std::string &result)
    {
        for (const auto outcome : {core::TCopyOutcome::Failed, core::TCopyOutcome::Terminated,
                                   core::TCopyOutcome::Lost, core::TCopyOutcome::AlreadyThere}) {
            core::TCopyEntry entry;
            entry.Outcome = outcome;
            if (core::ResultText(entry) == result)
                return outcome;
        }
        return core::TCopyOutcome::Copied;
    }

    QWidget main;
    TFormReport *report = nullptr; // a child of main
    std::vector<core::TCopyEntry> entries;
};

TEST_F(FrmReportTest, ListsEverySongWithItsPathOrOutcomeCentredOverTheMainWindow)
{
    show({"Yesterday", "Yesterday", "Help!"},
         {"/music/Yesterday.mp3", "/music/Yesterday(1).mp3", "Copy Terminated"});

    TITunesStringGrid &grid = *report->Reporter;
    // One heading row and three songs, so song n stands in row n. The two songs of the same title
    // keep a row each.
    ASSERT_EQ(grid.RowCount(), 4);
    EXPECT_EQ(grid.Cell(0, 0), "Title");
    EXPECT_EQ(grid.Cell(1, 0), "Copy path");
    EXPECT_EQ(grid.Cell(0, 2), "Yesterday");
    EXPECT_EQ(grid.Cell(1, 2), "/music/Yesterday(1).mp3");
    EXPECT_EQ(grid.Cell(1, 3), "Copy Terminated");
    EXPECT_EQ(grid.RowHeight(), 16);
    EXPECT_EQ(grid.ColWidth(0) + grid.ColWidth(1), grid.viewport()->width());
    EXPECT_EQ(report->size(), QSize(431, 277));
    EXPECT_EQ(report->geometry().center(), main.geometry().center());
    // The entries are the run's: read, never changed.
    EXPECT_EQ(entries[2].Outcome, core::TCopyOutcome::Terminated);
}

// The scroll bar appears only once the grid is laid out on screen; the path
// column must give it room, and take the room back when it goes.
TEST_F(FrmReportTest, ThePathColumnEndsAtTheViewportWithOrWithoutAScrollBar)
{
    TITunesStringGrid &grid = *report->Reporter;
    const auto pathColumnEnd = [&] { return grid.columnViewportPosition(1) + grid.ColWidth(1); };

    // 200 rows of 16 pixels need 3200, far more than the window's height of 277, so the scroll bar
    // has to appear.
    show(std::vector<std::string>(200, "Song"), std::vector<std::string>(200, "/music/a/long/folder/Song.mp3"));
    ASSERT_TRUE(testsupport::serveQtUntil([&] { return grid.verticalScrollBar()->isVisible(); }));
    // The bar being visible does not mean the columns have been fitted yet; this serves the events
    // still waiting before measuring.
    QApplication::processEvents();
    EXPECT_EQ(pathColumnEnd(), grid.viewport()->width());

    report->close();
    show({"One"}, {"/music/One.mp3"});
    ASSERT_TRUE(testsupport::serveQtUntil([&] { return !grid.verticalScrollBar()->isVisible(); }));
    QApplication::processEvents();
    EXPECT_EQ(pathColumnEnd(), grid.viewport()->width());
}

TEST_F(FrmReportTest, OpenDirectoryOpensTheFolderOfTheFirstCopiedSongAndCloses)
{
    // The first song failed; the folder comes from the first one with a path.
    show({"A", "B", "C"}, {"Copy Failed", "/music/new/B.mp3", "/music/new/C.mp3"});
    ASSERT_TRUE(report->isVisible());
    report->OpenDirClick();
    EXPECT_EQ(DialogHooks::openedUrls(), QList<QUrl>{QUrl::fromLocalFile("/music/new")});
    EXPECT_FALSE(report->isVisible());

    // The menu item and a double click take the same road.
    show({"D"}, {"/D.mp3"});
    // The report was closed by the click above and show() brought it back. A song directly under
    // the root has "/" as its folder, not an empty one.
    report->SelectAllAlbum->trigger();
    emit report->Reporter->DblClick();
    EXPECT_EQ(DialogHooks::openedUrls().back(), QUrl::fromLocalFile("/"));
}

// Copies in folders of their own, or songs found there from an earlier run:
// the folder to open is the one the run copied into.
TEST_F(FrmReportTest, OpenDirectoryOpensTheRunsFolderWhereverItsSongsLie)
{
    // Filled by hand because show() would take the folder from the first path, here
    // "/music/new/Band/Album", while this test needs the run's folder to differ from that of its
    // songs.
    entries.assign(2, {});
    entries[0].Title = "Intro";
    entries[0].Outcome = core::TCopyOutcome::Copied;
    entries[0].Target = "/music/new/Band/Album/01 Intro.mp3";
    entries[1].Title = "Outro";
    entries[1].Outcome = core::TCopyOutcome::AlreadyThere;
    entries[1].Target = "/music/new/Band/Album/09 Outro.mp3";
    report->SetRun(entries, "/music/new");
    report->ShowModeless();
    EXPECT_EQ(report->Reporter->Cell(1, 1), "/music/new/Band/Album/01 Intro.mp3");
    EXPECT_EQ(report->Reporter->Cell(1, 2), "Already There");
    QTest::mouseClick(report->OpenDir, Qt::LeftButton);
    EXPECT_EQ(DialogHooks::openedUrls(), QList<QUrl>{QUrl::fromLocalFile("/music/new")});

    // Leaves only the song that was already there. Nothing was copied now, yet the run has a
    // folder, so the button has to stay enabled.
    entries.erase(entries.begin());
    report->SetRun(entries, "/music/again");
    report->ShowModeless();
    ASSERT_TRUE(report->OpenDir->isEnabled());
    QTest::mouseClick(report->OpenDir, Qt::LeftButton);
    EXPECT_EQ(DialogHooks::openedUrls().back(), QUrl::fromLocalFile("/music/again"));
}

// With no program set to open folders, the click must still say something:
// the folder, to be opened by hand, and the report stays with its paths.
TEST_F(FrmReportTest, OpenDirectoryThatNothingOpensNamesTheFolderAndKeepsTheReport)
{
    // Makes each attempt to open something fail. The report closes only after a folder did open,
    // so here it has to stay.
    DialogHooks::setUrlsOpen(false);
    show({"A"}, {"/music/new/A.mp3"});
    QTest::mouseClick(report->OpenDir, Qt::LeftButton);
    EXPECT_EQ(DialogHooks::shownMessages(),
              QStringList{"No program could open the folder; please open it yourself:\n/music/new"});
    EXPECT_TRUE(report->isVisible());
}

// The window has no title bar, but a window list or task switcher shows its title.
TEST_F(FrmReportTest, AWindowListShowsItUnderTheProgramsName)
{
    show({"A"}, {"/music/A.mp3"});
    EXPECT_EQ(report->windowTitle(), "Olvarn Corvisk");
}

TEST_F(FrmReportTest, OpenDirectoryIsOffWhenNothingWasCopied)
{
    show({"A", "B"}, {"Lost iPad Connection.", "Lost iPad Connection."});
    EXPECT_FALSE(report->OpenDir->isEnabled());
    EXPECT_FALSE(report->SelectAllAlbum->isEnabled());
    // Called directly, since a disabled button would swallow a click. The handler itself must also
    // do nothing without a folder, and must leave the report open.
    report->OpenDirClick();
    EXPECT_TRUE(DialogHooks::openedUrls().isEmpty());
    EXPECT_TRUE(report->isVisible());
    report->CloseButtonClick();
    EXPECT_FALSE(report->isVisible());
}

TEST_F(FrmReportTest, GrowsItsListWithTheWindowButNeverBelowItsDesignSize)
{
    show({"A song with a long title"}, {"/music/a/folder/with/a/long/name/A song with a long title.mp3"});
    TITunesStringGrid &grid = *report->Reporter;
    const QRect list = grid.geometry();
    // Distances to the right and bottom edges, taken before resizing: the buttons have to keep
    // them while the list grows.
    const int closeFromRight = report->width() - report->CVKButtonSmall2->geometry().right();
    const int buttonsFromBottom = report->height() - report->CloseButton->geometry().bottom();

    report->resize(report->size() + QSize(300, 150));
    // 431 + 300 = 731 and 277 + 150 = 427. The list keeps its upper left corner and takes the
    // whole gain, so only its right and bottom edges move.
    EXPECT_EQ(report->size(), QSize(731, 427));
    EXPECT_EQ(grid.geometry(), list.adjusted(0, 0, 300, 150));
    EXPECT_EQ(report->width() - report->CVKButtonSmall2->geometry().right(), closeFromRight);
    EXPECT_EQ(report->height() - report->CloseButton->geometry().bottom(), buttonsFromBottom);
    QApplication::processEvents();
    EXPECT_EQ(grid.ColWidth(0) + grid.ColWidth(1), grid.viewport()->width()) << "the path column takes the room";
    // The window's shape has to be made anew for the new size: the corner stays cut off, while the
    // middle of the new right edge, at (730, 213), belongs to the window. A mask left at the old
    // width would end at 430.
    EXPECT_FALSE(report->mask().contains(QPoint(0, 0)));
    EXPECT_TRUE(report->mask().contains(QPoint(report->width() - 1, report->height() / 2)));

    // Smaller than the design size in both directions, so the window stops at 431 by 277.
    report->resize(200, 100);
    EXPECT_EQ(report->size(), QSize(431, 277));
}

TEST_F(FrmReportTest, EscapeClosesItF1AsksForHelpAndTabNeverReachesTheTitleBarClose)
{
    show({"A"}, {"/music/A.mp3"});
    QApplication::setActiveWindow(report);
    // Key presses go to the focus widget, and there is none until the window is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(report));
    QSignalSpy help(report, &TFormReport::HelpRequested);

    report->Reporter->setFocus();
    std::vector<QWidget *> walk{report->Reporter};
    // Tab is pressed until the focus is back at the list. The bound of eight ends the walk even if
    // it never comes back, and the comparison below then fails on the longer list.
    for (int step = 0; step < 8; ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        if (QApplication::focusWidget() == walk.front())
            break;
        walk.push_back(QApplication::focusWidget());
    }
    // CVKButtonSmall2 is the one left out: it can be clicked but not reached by Tab.
    EXPECT_EQ(walk, (std::vector<QWidget *>{report->Reporter, report->OpenDir, report->CloseButton,
                                            report->CVKButtonSmall3, report->CVKButtonSmall1}));

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
    EXPECT_EQ(help.count(), 1);
    EXPECT_TRUE(report->isVisible());
    // F1 only emits the signal and leaves the report open, which is why Escape can still be tried
    // on the same window.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(report->isVisible());
}

TEST_F(FrmReportTest, AScreenReaderNamesItsButtonsAndList)
{
    const auto name = [](QWidget *widget) {
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(widget);
        // Without an accessible interface the name is empty, so the test fails on the comparison
        // instead of crashing on a null pointer.
        return face ? face->text(QAccessible::Name) : QString();
    };
    EXPECT_EQ(name(report->OpenDir), u"Open Directory"_qs);
    EXPECT_EQ(name(report->CloseButton), u"Close"_qs);
    EXPECT_EQ(name(report->CVKButtonSmall3), u"Help"_qs);
    EXPECT_EQ(name(report->Reporter), u"Copy report"_qs);
}

} // namespace
