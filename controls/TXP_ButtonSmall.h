#pragma once

#include "SkinnedButton.h"

// A title bar button of a borderless window, drawn as a glyph: help,
// minimise or close. Its caption ("Help", "Minimize", "Close") is its accessible name and
// tooltip, not drawn. The close glyph turns red under the mouse.
// Threading: UI thread only. Ownership: Qt's parent/child.
class TXP_ButtonSmall : public SkinnedButton {
public:
    enum class Glyph { Help, Minimize, Close };

    TXP_ButtonSmall(Glyph glyph, QWidget *parent = nullptr);

protected:
    void paintContent(QPainter &painter, const QRect &area) override;

private:
    Glyph glyph_;
};
