#pragma once

#include "SkinnedButton.h"

// A small plain button beside the main one.
// Threading: UI thread only. Ownership: Qt's parent/child.
class TCVKButtonSmall : public SkinnedButton {
public:
    explicit TCVKButtonSmall(QWidget *parent = nullptr) : SkinnedButton(Look{.radius = 5}, parent) {}
};
