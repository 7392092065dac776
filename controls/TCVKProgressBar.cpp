/*
 * Draws an outlined, fully rounded track and over it an accent fill for the position's share of
 * the range. Each setter stores its value and asks for a repaint; the values are checked only when
 * painting.
 */
#include "TCVKProgressBar.h"

#include "SkinColors.h"

#include <QPainter>

TCVKProgressBar::TCVKProgressBar(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void TCVKProgressBar::setMin(int value)
{
    min_ = value;
    update();
}

void TCVKProgressBar::setMax(int value)
{
    max_ = value;
    update();
}

void TCVKProgressBar::setPosition(int value)
{
    position_ = value;
    update();
}

void TCVKProgressBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel inwards, so the one-pixel outline falls on whole pixels.
    const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = track.height() / 2;
    // A dark track on the dark window could hardly be seen.
    painter.setPen(QPen(skin::kTextDim, 1));
    painter.setBrush(skin::kFace);
    painter.drawRoundedRect(track, radius, radius);
    painter.setPen(Qt::NoPen);
    if (max_ <= min_)
        return;
    const qreal share = qBound(0.0, double(position_ - min_) / double(max_ - min_), 1.0);
    if (share <= 0)
        return;
    QRectF fill = track;
    // At least as wide as high, so the round ends fit.
    fill.setWidth(qMax(track.height(), track.width() * share));
    painter.setBrush(skin::kAccent);
    painter.drawRoundedRect(fill, radius, radius);
}
