#pragma once

#include <QPixmap>

#include <functional>

#include "DragSurface.h"

// A picture on a window: a pixmap, or a picture drawn by code (our own
// artwork needs no image files), shown at its size or stretched. Reports
// mouse moves, which the borderless window uses to be dragged by its images.
// Threading: UI thread only. Ownership: Qt's parent/child.
class TSunImage : public DragSurface {
    Q_OBJECT
public:
    using Painter = std::function<void(QPainter &painter, const QRect &area)>;

    explicit TSunImage(QWidget *parent = nullptr);

    void setPicture(const QPixmap &picture);
    void setPicture(Painter painter);
    void setStretch(bool stretch);
    bool Stretch() const { return stretch_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap pixmap_;
    Painter painter_;
    bool stretch_ = false;
};
