/*
 * Keeps the whole text apart from the shown one and shortens it anew whenever the text or the
 * label's size changes.
 */
#include "ElidedLabel.h"

namespace {

// Enough to show a little of both ends.
constexpr int kMinimumCharacters = 12;

} // namespace

ElidedLabel::ElidedLabel(QWidget *parent) : QLabel(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // A path with markup characters in it shows as written.
    setTextFormat(Qt::PlainText);
}

void ElidedLabel::setFullText(const QString &text)
{
    fullText_ = text;
    setToolTip(text);
    elide();
}

QSize ElidedLabel::minimumSizeHint() const
{
    const QMargins margins = contentsMargins();
    return {fontMetrics().averageCharWidth() * kMinimumCharacters + margins.left() + margins.right(),
            fontMetrics().height() + margins.top() + margins.bottom()};
}

void ElidedLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    elide();
}

void ElidedLabel::elide()
{
    // Always cut from fullText_, so a label that grows shows more again.
    QLabel::setText(fontMetrics().elidedText(fullText_, Qt::ElideMiddle, contentsRect().width()));
}
