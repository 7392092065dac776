#pragma once

#include <QWidget>

// A progress bar in the skin's colours: a range (Min to Max) and a
// position, drawn as an accent fill over a track that stands out from the
// window (a button's face, outlined). A position outside the range is drawn
// clamped; an empty range draws an empty track.
// Threading: UI thread only. Ownership: Qt's parent/child.
class TCVKProgressBar : public QWidget {
    Q_OBJECT
public:
    explicit TCVKProgressBar(QWidget *parent = nullptr);

    int Min() const { return min_; }
    int Max() const { return max_; }
    int Position() const { return position_; }
    void setMin(int value);
    void setMax(int value);
    void setPosition(int value);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int min_ = 0;
    int max_ = 100;
    int position_ = 0;
};
