#pragma once

#include "SkinnedButton.h"

// The main action of a window (Copy/Stop): the accent colour, bold caption.
// Threading: UI thread only. Ownership: Qt's parent/child.
class TCVKButton : public SkinnedButton {
public:
    explicit TCVKButton(QWidget *parent = nullptr) : SkinnedButton(Look{.radius = 8, .filled = true, .accent = true, .bold = true}, parent) {}
};
