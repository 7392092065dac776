// The skinned controls: what the windows need of them, and that keyboard
// users reach and press every button.
#include <gtest/gtest.h>

#include <cstdlib>

#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "controls/TButton2.h"
#include "controls/TCVKButton.h"
#include "controls/TCVKButtonList.h"
#include "controls/SkinColors.h"
#include "controls/TCVKProgressBar.h"
#include "controls/TSunImage.h"
#include "controls/TSunPopupMenu.h"
#include "controls/TXP_ButtonSmall.h"
#include "controls/TsPanel.h"

TEST(SkinnedButtons, AreReachedWithTabAndPressedWithSpaceEnterAndReturn)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *copy = new TCVKButton;
    auto *ok = new TButton2;
    auto *close = new TXP_ButtonSmall(TXP_ButtonSmall::Glyph::Close);
    // The order of this list sets the Tab order. The buttons are made without a parent, and each
    // joins the window's focus chain as the layout adds it, so Tab goes from copy to ok to close.
    for (QWidget *button : {static_cast<QWidget *>(copy), static_cast<QWidget *>(ok), static_cast<QWidget *>(close)})
        layout->addWidget(button);
    window.show();
    window.activateWindow();
    // Without an active window setFocus would merely be remembered and hasFocus would stay false,
    // so the test stops here if activation fails.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    copy->setFocus();

    QSignalSpy okClicks(ok, &QAbstractButton::clicked);
    QSignalSpy closeClicks(close, &QAbstractButton::clicked);
    QTest::keyClick(&window, Qt::Key_Tab);
    ASSERT_TRUE(ok->hasFocus());
    QTest::keyClick(ok, Qt::Key_Space);
    QTest::keyClick(ok, Qt::Key_Return);
    QTest::keyClick(ok, Qt::Key_Enter);
    // Waiting runs the event loop, so clicks that complete a little after their key still count.
    // The Space press on close below is compared at once and must have clicked by then.
    EXPECT_TRUE(QTest::qWaitFor([&] { return okClicks.count() == 3; }));
    QTest::keyClick(&window, Qt::Key_Tab);
    ASSERT_TRUE(close->hasFocus());
    QTest::keyClick(close, Qt::Key_Space);
    EXPECT_EQ(closeClicks.count(), 1);
}

TEST(SkinnedButtons, CaptionIsReadAndSetAndTheTitleBarButtonsNameThemselves)
{
    TCVKButton copy;
    copy.setCaption(QStringLiteral("Stop"));
    EXPECT_EQ(copy.Caption(), "Stop");
    EXPECT_EQ(TXP_ButtonSmall(TXP_ButtonSmall::Glyph::Minimize).accessibleName(), "Minimize");
    TCVKButtonList tab;
    EXPECT_TRUE(tab.isCheckable());
}

TEST(ProgressBar, KeepsItsRangeAndPositionAndPaintsAnyOfThem)
{
    TCVKProgressBar bar;
    bar.resize(120, 10);
    bar.setMax(250);
    bar.setPosition(40);
    EXPECT_EQ(bar.Min(), 0);
    EXPECT_EQ(bar.Max(), 250);
    EXPECT_EQ(bar.Position(), 40);
    // Out of range and an empty range draw without trouble.
    for (const auto &[max, position] : {std::pair{250, 400}, std::pair{0, 5}, std::pair{-3, -9}}) {
        // All pairs go through the same bar, so old values linger between the two calls: when the
        // maximum becomes 0, the position is still 400.
        bar.setMax(max);
        bar.setPosition(position);
        // Grabbing makes the bar paint itself. A maximum of 0 leaves no span to divide by, and -3
        // lies below the minimum of 0 read above.
        EXPECT_FALSE(bar.grab().isNull());
    }
}

// The bar must be seen on the window it sits in, and its fill must say how
// far the position has come.
TEST(ProgressBar, StandsOutFromTheWindowAndFillsAsFarAsItsPosition)
{
    QWidget window;
    window.setAutoFillBackground(true);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, skin::kWindow);
    window.setPalette(palette);
    window.resize(220, 32);
    auto *bar = new TCVKProgressBar(&window);
    bar->setGeometry(10, 10, 200, 12);
    // Sum of the differences per channel, from 0 for equal colours to 765 between black and white.
    const auto distance = [](QColor a, QColor b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
    };
    for (const int position : {0, 25, 50, 100}) {
        SCOPED_TRACE(position);
        // The maximum is not set here, so the pixel sums below rely on a default range of 0 to
        // 100.
        bar->setPosition(position);
        const QImage image = window.grab().toImage();
        // The bar starts at x = 10 and is 200 wide: position 25 ends the fill at 60, and the
        // samples are taken at 54 and 66. The row y = 16 runs through the middle of the bar.
        const int fillEnd = 10 + 200 * position / 100;
        // At 0 the sample would fall at x = 4, left of the bar, and at 100 the track sample would
        // fall at 216, right of it.
        if (position > 0) {
            EXPECT_EQ(image.pixelColor(fillEnd - 6, 16), skin::kAccent);
        }
        if (position < 100) {
            const QColor track = image.pixelColor(fillEnd + 6, 16);
            EXPECT_GE(distance(track, skin::kWindow), 40);
            EXPECT_GE(distance(track, skin::kAccent), 40);
        }
    }
}

TEST(PopupMenu, AnnouncesThatItOpensAndRunsItsItems)
{
    QWidget owner;
    TSunPopupMenu menu(&owner);
    int runs = 0;
    QAction *item = menu.addItem(QStringLiteral("Select All"), [&] { ++runs; });
    QSignalSpy opening(&menu, &TSunPopupMenu::Popup);
    menu.popup(QPoint(10, 10));
    EXPECT_EQ(opening.count(), 1);
    item->trigger();
    item->setEnabled(false);
    // A disabled action ignores trigger, so runs stays at 1.
    item->trigger();
    EXPECT_EQ(runs, 1);
    menu.hide();
}

TEST(PicturesAndPanels, ReportMouseMovesSoTheWindowCanBeDragged)
{
    TSunImage image;
    image.resize(40, 40);
    image.setPicture([](QPainter &painter, const QRect &area) { painter.fillRect(area, Qt::red); });
    TsPanel panel;
    panel.resize(80, 20);
    panel.setCaption(QStringLiteral("Waiting For iPad"));
    QSignalSpy imageMoves(&image, &TSunImage::mouseMoved);
    QSignalSpy panelMoves(&panel, &TsPanel::mouseMoved);
    QTest::mousePress(&image, Qt::LeftButton);
    QTest::mouseMove(&image, QPoint(5, 5));
    // The panel gets a press and no move, yet one mouseMoved is expected of it: the press alone
    // must already report a position.
    QTest::mousePress(&panel, Qt::LeftButton);
    EXPECT_GE(imageMoves.count(), 1);
    EXPECT_EQ(panelMoves.count(), 1);
    EXPECT_EQ(panel.Caption(), "Waiting For iPad");
    EXPECT_EQ(image.grab().toImage().pixelColor(20, 20), QColor(Qt::red));
}
