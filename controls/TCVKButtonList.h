#pragma once

#include "SkinnedButton.h"

// A tab button above the category lists; the checked one is the list shown.
// Threading: UI thread only. Ownership: Qt's parent/child.
class TCVKButtonList : public SkinnedButton {
public:
    explicit TCVKButtonList(QWidget *parent = nullptr) : SkinnedButton(Look{.radius = 5}, parent) { setCheckable(true); }
};
