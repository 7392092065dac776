#include "TsPanel.h"

#include "SkinColors.h"

#include <QPainter>

TsPanel::TsPanel(QWidget *parent) : DragSurface(parent) {}

void TsPanel::setCaption(const QString &caption)
{
    caption_ = caption;
    setAccessibleName(caption);
    update();
}

void TsPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(skin::kPanel);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    if (caption_.isEmpty())
        return;
    painter.setPen(skin::kText);
    painter.setFont(font());
    const QRect area = rect().adjusted(10, 0, -10, 0);
    painter.drawText(area, Qt::AlignVCenter | Qt::AlignLeft, caption_);
}
