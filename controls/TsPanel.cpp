/*
 * Keeps a caption and a detail text, mirrors them into the accessibility properties, and repaints
 * on each change. Painting centres a lone caption vertically, or splits the height between caption
 * and detail.
 */
#include "TsPanel.h"

#include "SkinColors.h"

#include <QFontMetrics>
#include <QPainter>

TsPanel::TsPanel(QWidget *parent) : DragSurface(parent) {}

void TsPanel::setCaption(const QString &caption)
{
    caption_ = caption;
    setAccessibleName(caption);
    update();
}

void TsPanel::setDetail(const QString &detail)
{
    detail_ = detail;
    setAccessibleDescription(detail);
    // The tooltip gives the detail in full, as paintEvent may cut it to the panel's width.
    setToolTip(detail);
    update();
}

void TsPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(skin::kPanel);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    painter.setPen(skin::kText);
    painter.setFont(font());
    QRect area = rect().adjusted(10, 0, -10, 0);
    if (!detail_.isEmpty()) {
        QFont small = font();
        small.setPointSizeF(small.pointSizeF() * 0.85);
        const QFontMetrics metrics(small);
        const QRect detailArea = area.adjusted(0, area.height() / 2, 0, 0);
        painter.setFont(small);
        painter.drawText(detailArea, Qt::AlignTop | Qt::AlignLeft,
                         metrics.elidedText(detail_, Qt::ElideLeft, detailArea.width()));
        painter.setFont(font());
        // Caption and detail meet at the middle: in a panel 40 high the caption sits on the bottom
        // of the upper half and the detail hangs from y 20.
        area.setBottom(area.top() + area.height() / 2);
        painter.drawText(area, Qt::AlignBottom | Qt::AlignLeft, caption_);
        return;
    }
    if (!caption_.isEmpty())
        painter.drawText(area, Qt::AlignVCenter | Qt::AlignLeft, caption_);
}
