/*
 * Draws a title bar glyph from strokes or a character; the caption is set as text, tooltip and
 * accessible name, while paintContent draws only the glyph.
 */
#include "TXP_ButtonSmall.h"

#include "SkinColors.h"

#include <QPainter>

TXP_ButtonSmall::TXP_ButtonSmall(Glyph glyph, QWidget *parent)
    : SkinnedButton(Look{.radius = 6, .filled = false}, parent), glyph_(glyph)
{
    const QString caption = glyph == Glyph::Close  ? QStringLiteral("Close")
                            : glyph == Glyph::Help ? QStringLiteral("Help")
                                                   : QStringLiteral("Minimize");
    setText(caption);
    setToolTip(caption);
    setAccessibleName(caption);
}

void TXP_ButtonSmall::paintContent(QPainter &painter, const QRect &area)
{
    // Keyboard focus counts like the mouse, so the close glyph also changes colour when tabbed to.
    const bool hot = underMouse() || hasFocus();
    QColor ink = isEnabled() ? skin::kText : skin::kTextDim;
    if (glyph_ == Glyph::Close && hot)
        ink = skin::kDanger;
    painter.setPen(QPen(ink, 1.8, Qt::SolidLine, Qt::RoundCap));
    const QPointF c = QRectF(area).center();
    // In an area of 30 by 20 r is 4: the cross spans 8 pixels each way, the question mark gets a
    // 16 pixel font.
    const qreal r = qMin(area.width(), area.height()) * 0.2;
    if (glyph_ == Glyph::Help) {
        QFont mark = painter.font();
        mark.setPixelSize(qRound(r * 4));
        mark.setBold(true);
        painter.setFont(mark);
        painter.drawText(area, Qt::AlignCenter, QStringLiteral("?"));
    } else if (glyph_ == Glyph::Close) {
        painter.drawLine(c + QPointF(-r, -r), c + QPointF(r, r));
        painter.drawLine(c + QPointF(-r, r), c + QPointF(r, -r));
    } else {
        painter.drawLine(c + QPointF(-r, r * 0.6), c + QPointF(r, r * 0.6));
    }
}
