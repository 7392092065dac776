#pragma once

#include <QMenu>

#include <functional>

// A context menu in the skin's colours. Items are QActions (captioned,
// enabled and disabled as the window needs); Popup() is emitted just before
// the menu opens, so its owner can enable the items that apply.
// Threading: UI thread only. Ownership: Qt's parent/child; the actions are
// children of the menu.
class TSunPopupMenu : public QMenu {
    Q_OBJECT
public:
    explicit TSunPopupMenu(QWidget *parent = nullptr);

    // Adds an item with a caption and a click handler.
    QAction *addItem(const QString &caption, std::function<void()> onClick);

signals:
    void Popup();
};
