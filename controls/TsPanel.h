#pragma once

#include "DragSurface.h"

// A panel set into the window: a slightly lighter rounded face with an
// optional caption drawn at its left (the status line is one). Reports mouse
// moves, so the borderless window can be dragged by it.
// Threading: UI thread only. Ownership: Qt's parent/child.
class TsPanel : public DragSurface {
    Q_OBJECT
public:
    explicit TsPanel(QWidget *parent = nullptr);

    QString Caption() const { return caption_; }
    void setCaption(const QString &caption);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString caption_;
};
