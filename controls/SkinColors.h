#pragma once

#include <QColor>

// The colours of our skin: a dark window, light text, one accent colour that
// marks focus, hover and progress. Every control draws from these, so the
// windows read as one piece.
namespace skin {

inline const QColor kWindow{41, 43, 55};        // the main window's own colour
inline const QColor kPanel{50, 53, 67};         // panels and fields set into the window
inline const QColor kFace{62, 66, 84};          // a button at rest
inline const QColor kFaceHover{78, 83, 105};    // a button under the mouse
inline const QColor kFacePressed{44, 47, 61};   // a button held down
inline const QColor kFaceDisabled{52, 54, 66};
inline const QColor kText{232, 234, 240};       // light text on the dark window
inline const QColor kTextDim{150, 155, 172};    // secondary and disabled text
inline const QColor kAccent{86, 156, 255};      // focus ring, active tab, progress
inline const QColor kAccentHover{112, 174, 255};
inline const QColor kDanger{226, 82, 82};       // the close glyph under the mouse

// A colour given as a colour value of the windows' design: red in the low
// byte, then green, then blue.
inline QColor fromColourValue(int value)
{
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

} // namespace skin
