/*
 * Filters the window's events to resize it from its margins. A left press is mapped to edges by
 * edgesAt and offered to the window system; if that declines, following_, pressedAt_ and
 * startGeometry_ record the press, and each move applies resized until a release clears
 * following_. With no button held, moves only set the pointer's shape. Size and state changes put
 * the grip back in its corner. edgesAt and resized use nothing but their arguments, so they can be
 * tried without a window.
 */
#include "WindowEdgeResize.h"

#include "SkinColors.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace {

// How far in from an edge a press still takes it, and how far along an edge
// from a corner a press takes the corner: the rounded corners leave little
// of the window right at its corner.
constexpr int kEdgeReach = 5;
constexpr int kCornerReach = 16;
// Keep this no larger than kCornerReach: edgesAt also asks for both corner bands, so a larger
// square would be cut to them.
constexpr int kGripSize = 12;

// Three short diagonal strokes in the bottom-right corner.
class ResizeGrip : public QWidget {
public:
    explicit ResizeGrip(QWidget *parent) : QWidget(parent)
    {
        // The window's own filter takes the press, as for any corner.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        resize(kGripSize, kGripSize);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(skin::kTextDim, 1.2, Qt::SolidLine, Qt::RoundCap));
        // Each stroke joins the right side to the bottom: in the 12 pixel square, step 4 runs from
        // (11, 8) to (8, 11) and step 12 from (11, 0) to (0, 11).
        for (const int step : {4, 8, 12})
            painter.drawLine(QPointF(width() - 1, height() - step), QPointF(width() - step, height() - 1));
    }
};

// Needs at least one edge: an empty set would fall through to the vertical shape, so eventFilter
// checks before it asks.
Qt::CursorShape cursorFor(Qt::Edges edges)
{
    const bool horizontal = edges & (Qt::LeftEdge | Qt::RightEdge);
    const bool vertical = edges & (Qt::TopEdge | Qt::BottomEdge);
    if (horizontal && vertical) {
        const bool falling = edges == (Qt::TopEdge | Qt::LeftEdge) || edges == (Qt::BottomEdge | Qt::RightEdge);
        return falling ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor;
    }
    return horizontal ? Qt::SizeHorCursor : Qt::SizeVerCursor;
}

} // namespace

WindowEdgeResize::WindowEdgeResize(QWidget *window) : QObject(window), window_(window), grip_(new ResizeGrip(window))
{
    // Without tracking, moves arrive only while a button is down, and the pointer would not change
    // on hovering over an edge.
    window_->setMouseTracking(true);
    window_->installEventFilter(this);
    placeGrip();
}

Qt::Edges WindowEdgeResize::edgesAt(QPoint point, QSize size)
{
    // Tells whether a coordinate lies within reach of the start and of the end of a side: for
    // length 200 and reach 5 these are 0 to 4 and 195 to 199.
    const auto near = [](int at, int length, int reach) {
        return std::pair{at >= 0 && at < reach, at < length && at >= length - reach};
    };
    const QRect inside(QPoint(0, 0), size);
    if (!inside.contains(point))
        return {};
    const auto [left, right] = near(point.x(), size.width(), kEdgeReach);
    const auto [top, bottom] = near(point.y(), size.height(), kEdgeReach);
    const auto [leftCorner, rightCorner] = near(point.x(), size.width(), kCornerReach);
    const auto [topCorner, bottomCorner] = near(point.y(), size.height(), kCornerReach);
    Qt::Edges edges;
    // Near an edge and within a corner's reach along it: the corner.
    if (left || right || top || bottom) {
        // In a window of 200 by 100, the point (10, 2) is near the top and within 16 of the left,
        // so it gives top and left; (40, 2) gives the top alone.
        if (left || ((top || bottom) && leftCorner))
            edges |= Qt::LeftEdge;
        if (right || ((top || bottom) && rightCorner))
            edges |= Qt::RightEdge;
        if (top || ((left || right) && topCorner))
            edges |= Qt::TopEdge;
        if (bottom || ((left || right) && bottomCorner))
            edges |= Qt::BottomEdge;
    }
    // The grip's square is the bottom-right corner as a whole.
    if (rightCorner && bottomCorner && point.x() >= size.width() - kGripSize && point.y() >= size.height() - kGripSize)
        edges = Qt::RightEdge | Qt::BottomEdge;
    return edges;
}

// Works from the start geometry and the whole movement, not from the last step, so a mouse that
// overshoots a limit and comes back meets the edge where it left it. minimum must not exceed
// maximum, as std::clamp requires.
QRect WindowEdgeResize::resized(const QRect &start, Qt::Edges edges, QPoint delta, QSize minimum, QSize maximum)
{
    QRect result = start;
    const auto clampedWidth = [&](int width) { return std::clamp(width, minimum.width(), maximum.width()); };
    const auto clampedHeight = [&](int height) { return std::clamp(height, minimum.height(), maximum.height()); };
    if (edges & Qt::RightEdge)
        result.setWidth(clampedWidth(start.width() + delta.x()));
    // The opposite edge stays put, and QRect's right() is left + width - 1, hence the + 1. From x
    // 100 and width 200, a delta of 30 gives width 170 and left 130; with a minimum width of 180
    // the left stops at 120 instead of pushing the window along.
    if (edges & Qt::LeftEdge)
        result.setLeft(start.right() + 1 - clampedWidth(start.width() - delta.x()));
    if (edges & Qt::BottomEdge)
        result.setHeight(clampedHeight(start.height() + delta.y()));
    if (edges & Qt::TopEdge)
        result.setTop(start.bottom() + 1 - clampedHeight(start.height() - delta.y()));
    return result;
}

void WindowEdgeResize::placeGrip()
{
    grip_->move(window_->width() - kGripSize - 3, window_->height() - kGripSize - 3);
    grip_->setVisible(!window_->isMaximized() && !window_->isFullScreen());
    // Children created after the grip would otherwise lie above it.
    grip_->raise();
}

bool WindowEdgeResize::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != window_)
        return false;
    const bool resizable = !window_->isMaximized() && !window_->isFullScreen();
    switch (event->type()) {
    case QEvent::Resize:
    case QEvent::WindowStateChange:
        placeGrip();
        // The window still has to handle its own resize or state change, so the event is passed
        // on.
        return false;
    case QEvent::MouseButtonPress: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const Qt::Edges edges = edgesAt(mouse->position().toPoint(), window_->size());
        if (mouse->button() != Qt::LeftButton || !edges || !resizable)
            return false;
        QWindow *handle = window_->windowHandle();
        // Once the system accepts, it drives the resize and following_ stays empty, so later moves
        // do not set the geometry here as well.
        if (handle && handle->startSystemResize(edges))
            return true;
        following_ = edges;
        // Global, because dragging the left or top edge moves the window and would shift local
        // positions under a still mouse.
        pressedAt_ = mouse->globalPosition().toPoint();
        startGeometry_ = window_->geometry();
        return true;
    }
    case QEvent::MouseMove: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (following_) {
            window_->setGeometry(resized(startGeometry_, following_, mouse->globalPosition().toPoint() - pressedAt_,
                                         window_->minimumSize(), window_->maximumSize()));
            return true;
        }
        // With a button held the pointer keeps its shape, so a drag passing over an edge does not
        // make it flicker.
        if (mouse->buttons() == Qt::NoButton) {
            const Qt::Edges edges = resizable ? edgesAt(mouse->position().toPoint(), window_->size()) : Qt::Edges();
            if (edges)
                window_->setCursor(cursorFor(edges));
            else
                window_->unsetCursor();
        }
        return false;
    }
    case QEvent::MouseButtonRelease:
        if (!following_)
            return false;
        // The release of any button ends the fallback resize, and is consumed as the press was.
        following_ = {};
        return true;
    default:
        return false;
    }
}
