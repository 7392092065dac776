#pragma once

#include "SkinnedButton.h"

// A plain button of a dialog-like window (the report window).
// Threading: UI thread only. Ownership: Qt's parent/child.
class TXP_Button : public SkinnedButton {
public:
    explicit TXP_Button(QWidget *parent = nullptr) : SkinnedButton(Look{.radius = 6}, parent) {}
};
