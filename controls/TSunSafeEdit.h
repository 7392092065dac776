#pragma once

#include <QLineEdit>

// A one-line text field in the skin's colours, with an accent frame while it
// has the focus.
// Threading: UI thread only. Ownership: Qt's parent/child.
class TSunSafeEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TSunSafeEdit(QWidget *parent = nullptr);
};
