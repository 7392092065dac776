#pragma once

#include <QRect>
#include <QSize>

// Where everything sits in the main window's client area (706 x 476, no
// border). Each subject places its widgets inside its own rectangle here, so
// the pieces fit together without knowing each other.
//
// The rectangles are those of the design size, which is also the smallest
// size; a larger window hands its extra width and height out by Follow.
namespace layout {

inline constexpr QSize kClientSize{706, 476};

// How a rectangle follows a window larger than kClientSize: the shares of
// the extra width and height it moves by and grows by.
struct Follow {
    double moveX = 0, moveY = 0, growX = 0, growY = 0;
};

inline QRect placed(const QRect &design, Follow follow, QSize extra)
{
    const auto share = [](double part, int whole) { return int(part * whole); };
    return {design.x() + share(follow.moveX, extra.width()), design.y() + share(follow.moveY, extra.height()),
            design.width() + share(follow.growX, extra.width()), design.height() + share(follow.growY, extra.height())};
}

// The grid takes most of the extra width, the lists the rest.
inline constexpr double kGridWidthShare = 0.75;
inline constexpr Follow kTitleRight{.moveX = 1};              // search box and title bar buttons
inline constexpr Follow kSongGridFollow{.growX = kGridWidthShare, .growY = 1};
inline constexpr Follow kListAreaFollow{.moveX = kGridWidthShare, .growX = 1 - kGridWidthShare, .growY = 1};
inline constexpr Follow kBottomLeft{.moveY = 1};              // status line, progress, site link
inline constexpr Follow kBottomRight{.moveX = 1, .moveY = 1}; // Copy button
inline constexpr int kCornerEllipse = 25; // width and height of the rounded corners

// Title strip: the "File" panel at the top left, the product name, the
// search box, and the help, minimise and close buttons at the right.
inline constexpr QRect kFilePanel{12, 10, 56, 26};      // PanelSelect, opens the song menu
inline constexpr QRect kProductName{80, 8, 220, 30};    // Label2
inline constexpr QRect kSearchBox{392, 10, 196, 26};    // Edit1 over its frame Image4 (same rectangle)
inline constexpr QRect kHelpButton{598, 9, 28, 28};     // XP_ButtonSmall2
inline constexpr QRect kMinimizeButton{632, 9, 28, 28}; // XP_ButtonSmall1
inline constexpr QRect kCloseButton{666, 9, 28, 28};    // XP_ButtonSmall3

// The song grid (AdvStringGridSong).
inline constexpr QRect kSongGrid{12, 46, 472, 366};

// The category lists at the right: the tab buttons in a row at the top of
// the area (the first 7 pixels in), the four lists stacked below them.
inline constexpr QRect kListArea{492, 46, 202, 366};
inline constexpr QRect kTabButtons{kListArea.x() + 7, kListArea.y(), kListArea.width() - 7, 26};
inline constexpr QRect kLists{kListArea.x(), kListArea.y() + 30, kListArea.width(), kListArea.height() - 30};

// Bottom strip: status line, progress, Copy button, site link.
inline constexpr QRect kStatusLine{12, 420, 318, 28};  // Notifier
inline constexpr QRect kProgressBar{340, 421, 220, 12}; // ProgressBarItunes
inline constexpr QRect kProgressFigures{340, 434, 222, 16}; // ProgressFigures, below the bar
inline constexpr QRect kCopyButton{594, 418, 100, 32};  // ButtonCopy; Image19 sits directly left of it
inline constexpr QSize kCopyImage{28, 28};              // Image19
inline constexpr QRect kSiteLink{16, 452, 360, 18};     // Label3

// The update notice panel (PanelInfo), hidden until there is news: its text
// PanelInfoTitle on top, its button strip sPanel2 at the bottom. The user
// may drag it anywhere inside the window.
inline constexpr QRect kInfoPanel{152, 160, 393, 137};
inline constexpr QRect kInfoTitle{24, 19, 345, 62};  // PanelInfoTitle, inside PanelInfo
inline constexpr QRect kInfoStrip{0, 101, 393, 36};  // sPanel2, inside PanelInfo

} // namespace layout
