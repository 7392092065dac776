#pragma once

#include "DragSurface.h"

// A panel set into the window: a slightly lighter rounded face with an
// optional caption drawn at its left (the status line is one), and under it
// an optional detail line in a smaller type, cut at its left when too long
// (a folder keeps its last names in view). Reports mouse moves, so the
// borderless window can be dragged by it.
// Threading: UI thread only. Ownership: Qt's parent/child.
class TsPanel : public DragSurface {
    Q_OBJECT
public:
    explicit TsPanel(QWidget *parent = nullptr);

    QString Caption() const { return caption_; }
    void setCaption(const QString &caption);
    QString Detail() const { return detail_; }
    void setDetail(const QString &detail);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString caption_;
    QString detail_;
};
