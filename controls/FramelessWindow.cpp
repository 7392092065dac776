/*
 * Shapes a window with a mask and switches its maximized state. The mask fits only the current
 * size, so it must be applied again after a resize.
 */
#include "FramelessWindow.h"

#include <QPainterPath>
#include <QRegion>
#include <QWidget>

namespace frameless {

void applyRoundedCorners(QWidget &window, int cornerEllipse)
{
    if (window.isMaximized() || window.isFullScreen()) {
        window.clearMask();
        return;
    }
    // The path takes radii: an ellipse of 20 gives 10.
    const qreal radius = cornerEllipse / 2.0;
    QPainterPath outline;
    outline.addRoundedRect(QRectF(0, 0, window.width(), window.height()), radius, radius);
    window.setMask(QRegion(outline.toFillPolygon().toPolygon()));
}

void toggleMaximized(QWidget &window)
{
    if (window.isMaximized())
        window.showNormal();
    else
        window.showMaximized();
}

} // namespace frameless
