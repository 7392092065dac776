/*
 * Holds one picture source at a time, a pixmap or a drawing function, and paints it over the whole
 * widget or at its own size.
 */
#include "TSunImage.h"

#include <QPainter>

TSunImage::TSunImage(QWidget *parent) : DragSurface(parent) {}

void TSunImage::setPicture(const QPixmap &picture)
{
    pixmap_ = picture;
    // paintEvent prefers painter_, so a leftover one would hide the new pixmap.
    painter_ = nullptr;
    update();
}

void TSunImage::setPicture(Painter painter)
{
    painter_ = std::move(painter);
    pixmap_ = {};
    update();
}

void TSunImage::setStretch(bool stretch)
{
    stretch_ = stretch;
    update();
}

void TSunImage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (painter_) {
        painter_(painter, rect());
    } else if (!pixmap_.isNull()) {
        if (stretch_)
            painter.drawPixmap(rect(), pixmap_);
        else
            painter.drawPixmap(0, 0, pixmap_);
    }
}
