#pragma once

class QWidget;

// What a window without a frame must do itself that a framed one gets from
// the window system. Threading: UI thread only.
namespace frameless {

// Rounds the window's corners (cornerEllipse: the width and height of the
// ellipse that rounds each); a window that fills the screen has square ones.
void applyRoundedCorners(QWidget &window, int cornerEllipse);

// What a double click on a title bar does: maximises, or restores.
void toggleMaximized(QWidget &window);

} // namespace frameless
