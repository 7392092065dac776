/*
 * Paints a button in the skin's colours from its look_ and its current state. A paint fills the
 * face, draws the focus ring over it and leaves the caption to paintContent(), so the text lies on
 * top.
 */
#include "SkinnedButton.h"

#include "SkinColors.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

SkinnedButton::SkinnedButton(QWidget *parent) : SkinnedButton(Look{}, parent) {}

SkinnedButton::SkinnedButton(Look look, QWidget *parent) : QAbstractButton(parent), look_(look)
{
    setFocusPolicy(Qt::StrongFocus);
    // Makes Qt repaint when the mouse enters or leaves, which the hover colours depend on.
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    if (look_.bold) {
        QFont bolder = font();
        bolder.setBold(true);
        setFont(bolder);
    }
}

void SkinnedButton::setCaption(const QString &caption)
{
    setText(caption);
    update();
}

QSize SkinnedButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    // The caption is centred, so this leaves 12 pixels at each side and 6 above and below.
    return {metrics.horizontalAdvance(text()) + 24, metrics.height() + 12};
}

// The first matching state wins: a checked button held down shows the pressed colour, and a
// disabled one ignores all other states.
QColor SkinnedButton::faceColor() const
{
    if (!isEnabled())
        return skin::kFaceDisabled;
    if (isDown())
        return skin::kFacePressed;
    if (isChecked())
        return skin::kAccent;
    if (look_.accent)
        return underMouse() ? skin::kAccentHover : skin::kAccent;
    return underMouse() ? skin::kFaceHover : skin::kFace;
}

void SkinnedButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The focus ring's pen is 2 wide and reaches 1 beyond this edge, so an inset of 1.5 keeps it
    // inside the widget.
    const QRectF face = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    if (look_.filled || underMouse() || isDown()) {
        QPainterPath path;
        path.addRoundedRect(face, look_.radius, look_.radius);
        painter.fillPath(path, faceColor());
    }
    if (hasFocus()) {
        // An accent ring would not stand out on an accent face, so such buttons get the text
        // colour.
        painter.setPen(QPen(look_.accent || isChecked() ? skin::kText : skin::kAccent, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(face, look_.radius, look_.radius);
    }
    paintContent(painter, rect());
}

void SkinnedButton::paintContent(QPainter &painter, const QRect &area)
{
    painter.setPen(isEnabled() ? skin::kText : skin::kTextDim);
    painter.setFont(font());
    painter.drawText(area, Qt::AlignCenter, text());
}

void SkinnedButton::keyPressEvent(QKeyEvent *event)
{
    // Space is QAbstractButton's own; Enter and Return press the focused
    // button too, as users of dialogs expect.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}
