#pragma once

#include <QFrame>

// A control the borderless window can be dragged by: reports mouse presses
// and moves, which the window turns into a drag.
// Threading: UI thread only. Ownership: Qt's parent/child.
class DragSurface : public QFrame {
    Q_OBJECT
public:
    explicit DragSurface(QWidget *parent = nullptr);

signals:
    void mouseMoved(QMouseEvent *event);

protected:
    void mouseMoveEvent(QMouseEvent *event) override;
    // A press starts a window drag the same way a move with the button held does.
    void mousePressEvent(QMouseEvent *event) override;
};
