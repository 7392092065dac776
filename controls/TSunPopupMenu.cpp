/*
 * Builds a QMenu styled from the skin's colours, passes Qt's aboutToShow on as Popup, and ties
 * each item's click to a handler.
 */
#include "TSunPopupMenu.h"

#include "SkinColors.h"

TSunPopupMenu::TSunPopupMenu(QWidget *parent) : QMenu(parent)
{
    setStyleSheet(QStringLiteral("QMenu { background: %1; color: %2; border: 1px solid %3; padding: 4px; }"
                                 "QMenu::item { padding: 5px 22px; border-radius: 4px; }"
                                 "QMenu::item:selected { background: %4; }"
                                 "QMenu::item:disabled { color: %5; }"
                                 "QMenu::separator { height: 1px; background: %3; margin: 4px 8px; }")
                      .arg(skin::kPanel.name(), skin::kText.name(), skin::kFace.name(), skin::kAccent.name(),
                           skin::kTextDim.name()));
    // aboutToShow comes before the menu is shown, so what a Popup slot enables already counts in
    // this opening.
    connect(this, &QMenu::aboutToShow, this, &TSunPopupMenu::Popup);
}

QAction *TSunPopupMenu::addItem(const QString &caption, std::function<void()> onClick)
{
    QAction *action = addAction(caption);
    // The connection owns the handler; an empty one is skipped, since calling an empty
    // std::function throws.
    connect(action, &QAction::triggered, this, [onClick = std::move(onClick)] {
        if (onClick)
            onClick();
    });
    return action;
}
