#pragma once

#include <QObject>
#include <QPoint>
#include <QRect>

class QWidget;

// Lets a borderless window be resized by its edges and corners, the way a
// framed window is. A press near an edge hands the resize to the window
// system (QWindow::startSystemResize); where it cannot (no window manager,
// offscreen), the window follows the mouse until the button is released.
// Over an edge the pointer takes the resize shape; the bottom-right corner
// shows a small grip. A maximised window is not resized.
//
// It watches only the window's own events: presses on its children stay
// theirs, so the edges are the window's margins around its controls.
// Threading: UI thread only. Ownership: a Qt child of the window.
class WindowEdgeResize : public QObject {
public:
    // Installs itself on window and turns its mouse tracking on.
    explicit WindowEdgeResize(QWidget *window);

    // The edges a point of a window of this size is near (none inside).
    static Qt::Edges edgesAt(QPoint point, QSize size);
    // The geometry after the mouse moved by delta from where the resize of
    // these edges began, never below minimum nor above maximum.
    static QRect resized(const QRect &start, Qt::Edges edges, QPoint delta, QSize minimum, QSize maximum);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void placeGrip();

    QWidget *window_;
    QWidget *grip_;
    Qt::Edges following_;  // edges being resized by the fallback; none when idle
    QPoint pressedAt_;     // global position of the press
    QRect startGeometry_;
};
