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
    const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = track.height() / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(skin::kPanel.darker(130));
    painter.drawRoundedRect(track, radius, radius);
    if (max_ <= min_)
        return;
    const qreal share = qBound(0.0, double(position_ - min_) / double(max_ - min_), 1.0);
    if (share <= 0)
        return;
    QRectF fill = track;
    fill.setWidth(qMax(track.height(), track.width() * share));
    painter.setBrush(skin::kAccent);
    painter.drawRoundedRect(fill, radius, radius);
}
