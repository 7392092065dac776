/*
 * Styles a QLineEdit once, at construction; in the style sheet %4 colours both the selection and
 * the focus border, so the two match.
 */
#include "TSunSafeEdit.h"

#include "SkinColors.h"

TSunSafeEdit::TSunSafeEdit(QWidget *parent) : QLineEdit(parent)
{
    setStyleSheet(QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid %3;"
                                 " border-radius: 6px; padding: 2px 8px; selection-background-color: %4; }"
                                 "QLineEdit:focus { border: 2px solid %4; }")
                      .arg(skin::kPanel.name(), skin::kText.name(), skin::kFace.name(), skin::kAccent.name()));
}
