/*
 * Reports presses and moves through one signal, without calling QFrame's own handlers.
 */
#include "DragSurface.h"

DragSurface::DragSurface(QWidget *parent) : QFrame(parent) {}

void DragSurface::mouseMoveEvent(QMouseEvent *event)
{
    emit mouseMoved(event);
}

void DragSurface::mousePressEvent(QMouseEvent *event)
{
    emit mouseMoved(event);
}
