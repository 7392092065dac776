#pragma once

#include <QAbstractButton>

// A button drawn by our skin: a rounded face, its caption, and clear states
// for hover, press, focus and disabled. The named button classes of the
// windows are this button with a look of their own.
//
// What the windows need of it: Caption() / setCaption(), a font (QWidget's),
// and clicked(). Keyboard users reach it with Tab and press it with Space,
// Enter or Return; the focus shows as an accent ring.
// Threading: UI thread only. Ownership: Qt's parent/child.
class SkinnedButton : public QAbstractButton {
    Q_OBJECT
public:
    struct Look {
        int radius = 6;
        bool filled = true;   // false: face only under the mouse (title bar buttons)
        bool accent = false;  // the accent colour as face (the main action)
        bool bold = false;
    };

    explicit SkinnedButton(QWidget *parent = nullptr);
    SkinnedButton(Look look, QWidget *parent);

    QString Caption() const { return text(); }
    void setCaption(const QString &caption);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    // The face colour for the current state.
    QColor faceColor() const;
    // Draws what stands on the face; the caption unless a subclass draws a glyph.
    virtual void paintContent(class QPainter &painter, const QRect &area);

    const Look &look() const { return look_; }

private:
    Look look_;
};
