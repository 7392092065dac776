// The main window's size, offscreen: the controls follow it, its edges and
// title strip resize and maximise it, and the settings file keeps it.
#include "LibraryWindow.h"

#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QTest>

#include <fstream>

#include "browser/FrmReport.h"
#include "browser/MainWindowLayout.h"
#include "controls/TCVKButton.h"
#include "controls/TCVKButtonList.h"
#include "controls/TCVKProgressBar.h"
#include "controls/TITunesStringGrid.h"
#include "controls/TSunSafeEdit.h"
#include "controls/TXP_ButtonSmall.h"
#include "controls/TsPanel.h"
#include "platform/ProfileFile.h"

using namespace testsupport;

namespace {

// Adds the measurements for a window that changes size: AnchorsNow is taken before and after a
// resize and the two results must be equal, and Screen gives the size a maximised window must
// reach.
class WindowSize : public LibraryWindow {
protected:
    // Where each control sits, as the distances that must not change: from
    // the right edge for the right-hand ones, from the bottom for the bottom strip.
    struct Anchors {
        int closeFromRight, searchFromRight, copyFromRight, copyFromBottom, statusFromBottom, listFromRight,
            progressFromBottom, figuresFromBottom;
        // Lets one EXPECT_EQ compare the distances of all these controls together.
        bool operator==(const Anchors &) const = default;
    };
    Anchors AnchorsNow() const
    {
        const TFormMain &w = *window;
        // The values must stand in the order of the members of Anchors: they are plain ints, so a
        // swapped pair would still compile. QRect's right() and bottom() give the last pixel
        // inside the rectangle, left + width - 1, so a control flush with the window's edge has
        // the distance 1, not 0.
        return {w.width() - w.XP_ButtonSmall3->geometry().right(), w.width() - w.Edit1->geometry().right(),
                w.width() - w.ButtonCopy->geometry().right(), w.height() - w.ButtonCopy->geometry().bottom(),
                w.height() - w.Notifier->geometry().bottom(), w.width() - w.ArtistList->geometry().right(),
                w.height() - w.ProgressBarItunes->geometry().bottom(),
                w.height() - w.ProgressFigures->geometry().bottom()};
    }

    // The available area leaves out what the desktop reserves for itself, such as a task bar.
    QSize Screen() const { return window->screen()->availableGeometry().size(); }
};

TEST_F(WindowSize, StartsAtTheDesignSizeAndGrowsTheGridAndListsWithTheWindow)
{
    Load({CaseVariedSongs(), {}});
    Show();
    // The growth below is measured from this size, so the test stops here if the window opens at
    // another one.
    ASSERT_EQ(window->size(), layout::kClientSize);
    const Anchors anchors = AnchorsNow();
    const QRect grid = window->AdvStringGridSong->geometry();
    const QRect list = window->ArtistList->geometry();
    const int titleWidth = window->AdvStringGridSong->ColWidth(1);
    // Taken relative to the list, whose left edge moves to the right as the grid beside it grows
    // wider.
    const int tabInList = window->TabAlbum->x() - list.x();

    window->resize(layout::kClientSize + QSize(80, 100));
    EXPECT_EQ(window->size(), layout::kClientSize + QSize(80, 100));
    EXPECT_EQ(AnchorsNow(), anchors);
    const QRect grownGrid = window->AdvStringGridSong->geometry();
    const QRect grownList = window->ArtistList->geometry();
    EXPECT_EQ(grownGrid.topLeft(), grid.topLeft());
    EXPECT_EQ(grownGrid.height(), grid.height() + 100);
    EXPECT_EQ(grownList.height(), list.height() + 100);
    // The 80 added pixels of width are shared between grid and list, and the two checks after this
    // one make sure that neither takes them all. The 100 pixels of height went to both in full.
    EXPECT_EQ(grownGrid.width() + grownList.width(), grid.width() + list.width() + 80);
    EXPECT_GT(grownGrid.width(), grid.width());
    EXPECT_GT(grownList.width(), list.width());
    EXPECT_EQ(window->TabAlbum->x() - grownList.x(), tabInList) << "the tabs go with their lists";
    EXPECT_EQ(window->AdvStringGridSong->ColWidth(1), titleWidth) << "columns keep their widths";
    // The entries take the list's width.
    EXPECT_EQ(window->ArtistList->ColWidth(1), window->ArtistList->viewport()->width());

    // Rounded corners at the new size.
    const QRegion mask = window->mask();
    EXPECT_FALSE(mask.contains(QPoint(0, 0)));
    EXPECT_FALSE(mask.contains(QPoint(window->width() - 1, window->height() - 1)));
    // A mask holds the pixels that belong to the window. One left over from the old size would not
    // reach these two points on the new right and bottom edges.
    EXPECT_TRUE(mask.contains(QPoint(window->width() - 1, window->height() / 2)));
    EXPECT_TRUE(mask.contains(QPoint(window->width() / 2, window->height() - 1)));

    window->resize(100, 100);
    EXPECT_EQ(window->size(), layout::kClientSize) << "never smaller than the design size";
}

// Dragging an edge or a corner with the mouse, where no window system does
// it (offscreen, or an X server without a window manager).
TEST_F(WindowSize, DraggingAnEdgeOrCornerResizesTheWindow)
{
    Show();
    struct Case {
        const char *name;
        QPoint press;     // relative to the window's size: negative counts from the right or bottom
        QPoint drag;
        QSize size;       // expected
        QPoint moved;     // how the top-left corner moved
    };
    // An edge follows the mouse along its own axis and ignores the other: the right edge dragged
    // by (30, 25) adds 30 to the width and nothing to the height. At the left or top the window's
    // corner moves too, so that the opposite edge stays put: 40 pixels to the left give 40 more in
    // width and a corner moved by -40. The last case pulls 300 pixels inwards and stops at the
    // design size.
    const std::vector<Case> cases{
        {"bottom-right grip", {-8, -8}, {50, 40}, layout::kClientSize + QSize(50, 40), {0, 0}},
        {"right edge", {-2, 200}, {30, 25}, layout::kClientSize + QSize(30, 0), {0, 0}},
        {"bottom edge", {300, -2}, {30, 25}, layout::kClientSize + QSize(0, 25), {0, 0}},
        {"left edge", {1, 200}, {-40, 10}, layout::kClientSize + QSize(40, 0), {-40, 0}},
        {"top-left corner", {2, 2}, {-20, -30}, layout::kClientSize + QSize(20, 30), {-20, -30}},
        {"right edge, too far in", {-2, 200}, {-300, 0}, layout::kClientSize, {0, 0}},
    };
    for (const Case &each : cases) {
        // Puts back the same place and size, so that no case builds on the one before.
        window->setGeometry(QRect(QPoint(100, 80), layout::kClientSize));
        // A negative coordinate counts from the far edge: -8 becomes width - 8, eight pixels
        // before the right end.
        const QPoint at(each.press.x() < 0 ? window->width() + each.press.x() : each.press.x(),
                        each.press.y() < 0 ? window->height() + each.press.y() : each.press.y());
        QTest::mousePress(window.get(), Qt::LeftButton, {}, at);
        QTest::mouseMove(window.get(), at + each.drag);
        // This point is relative to the window, which a drag at the left or top has already moved.
        // A release that resized once more would therefore overshoot the expected size.
        QTest::mouseRelease(window.get(), Qt::LeftButton, {}, at + each.drag);
        EXPECT_EQ(window->size(), each.size) << each.name;
        EXPECT_EQ(window->pos() - QPoint(100, 80), each.moved) << each.name;
    }
}

TEST_F(WindowSize, ADoubleClickOnTheTitleStripMaximisesAndRestores)
{
    Show();
    const QPoint titleStrip(340, 20); // between the product name and the search box
    // Guards the chosen point: over a child widget the double click would not reach the title
    // strip.
    ASSERT_EQ(window->childAt(titleStrip), nullptr);
    QTest::mouseDClick(window.get(), Qt::LeftButton, {}, titleStrip);
    // A change of window state may take effect only once events are handled, and the new size may
    // come after the state, so each is waited for in turn.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->isMaximized(); }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->size() == Screen(); }));
    EXPECT_TRUE(window->mask().isEmpty()) << "square corners fill the screen";
    // The close button keeps its design distance from the right edge on the full screen as well.
    EXPECT_EQ(window->width() - window->XP_ButtonSmall3->geometry().right(),
              layout::kClientSize.width() - layout::kCloseButton.right());

    QTest::mouseDClick(window.get(), Qt::LeftButton, {}, titleStrip);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->isMaximized(); }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->size() == layout::kClientSize; }));
    EXPECT_FALSE(window->mask().contains(QPoint(0, 0)));

    // A double click on a control in the strip is the control's.
    QTest::mouseDClick(window->Edit1, Qt::LeftButton);
    // Lets queued events run, so that a maximise that was merely delayed would show in the next
    // check.
    QTest::qWait(0);
    EXPECT_FALSE(window->isMaximized());
}

TEST_F(WindowSize, TheSizeAndTheMaximisedStateComeBackFromTheSettingsFile)
{
    Show();
    window->resize(760, 520);
    window->FormReport->resize(600, 410);
    Reopen();
    EXPECT_EQ(window->size(), QSize(760, 520));
    EXPECT_EQ(window->FormReport->size(), QSize(600, 410)) << "the report keeps its size too";
    EXPECT_FALSE(window->isMaximized());
    // Reads the file itself, which ties the restored size to these keys. The fallback is 0, so a
    // missing key fails the check.
    const platform::ProfileFile written(SettingsFile());
    EXPECT_EQ(written.readInteger("Window", "Width", 0), 760);
    EXPECT_EQ(written.readInteger("Window", "Height", 0), 520);
    EXPECT_EQ(written.readInteger("COLWIDTH", "1", 0), 80) << "the column widths are still written";

    // The size of the maximised window must not replace the stored 760 by 520, because showNormal
    // has to return to it after the window is reopened.
    window->showMaximized();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->isMaximized(); }));
    Reopen();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->isMaximized(); }));
    EXPECT_EQ(window->size(), Screen());
    window->showNormal();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->size() == QSize(760, 520); }))
        << "restored to the size it had before it was maximised";
}

TEST_F(WindowSize, ASettingsFileWithoutOrWithDamagedSizesOpensAUsableWindow)
{
    struct Case {
        const char *name;
        std::string window; // the section, or nothing
        QSize size;
    };
    const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
    // Width and height are judged apart from each other: with Width=750 and no Height, the window
    // is 750 wide and has the design height. Values below the design size, such as -5 and 3, are
    // raised to it, values beyond the screen are cut to the screen, and text that is no number
    // counts as missing.
    const std::vector<Case> cases{
        {"an old file", "", layout::kClientSize},
        {"too small", "[Window]\nWidth=-5\nHeight=3\n", layout::kClientSize},
        {"larger than the screen", "[Window]\nWidth=99999\nHeight=720000\n", screen},
        {"not numbers", "[Window]\nWidth=wide\nHeight=\n", layout::kClientSize},
        {"one of two", "[Window]\nWidth=750\n", QSize(750, layout::kClientSize.height())},
    };
    window.reset();
    for (const Case &each : cases) {
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the window that reads it is built.
        std::ofstream(SettingsFile(), std::ios::trunc) << "[COLWIDTH]\n1=120\n" << each.window;
        window = std::make_unique<TFormMain>(Options());
        Show();
        EXPECT_EQ(window->size(), each.size) << each.name;
        // A damaged [Window] section must not cost the other settings: the column width is still
        // read.
        EXPECT_EQ(window->AdvStringGridSong->ColWidth(1), 120) << each.name;
        EXPECT_FALSE(window->isMaximized()) << each.name;
        // Gone before the next pass rewrites the file, so that nothing the old window does at its
        // end can change it.
        window.reset();
    }
}

} // namespace
