#pragma once

#include <QLabel>

// A one-line label for a text that may be longer than the room it gets, such
// as a path: what does not fit is left out in the middle ("…"), so both the
// start and the file name stay in view; the whole text is its tooltip. It
// asks for the width of a few characters only, so a long text does not
// widen its window: the room the layout gives it decides how much shows.
// Threading: UI thread only. Ownership: Qt's parent/child.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget *parent = nullptr);

    // The whole text; text() is what is shown.
    void setFullText(const QString &text);
    QString fullText() const { return fullText_; }

    QSize sizeHint() const override { return minimumSizeHint(); }
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void elide();

    QString fullText_;
};
