#pragma once

#include "SkinnedButton.h"

// A button of the update notice panel.
// Threading: UI thread only. Ownership: Qt's parent/child.
class TButton2 : public SkinnedButton {
public:
    explicit TButton2(QWidget *parent = nullptr) : SkinnedButton(Look{.radius = 5, .filled = true, .accent = false, .bold = true}, parent) {}
};
