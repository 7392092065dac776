// The search box of TFormMain.
#include "FrmMain.h"

#include <QPainter>

#include <exception>
#include <string>

#include "MainWindowLayout.h"
#include "TLogClass.h"
#include "controls/SkinColors.h"
#include "controls/TSunImage.h"
#include "controls/TSunSafeEdit.h"

// Builds the search box from two sibling widgets, a painted picture and the edit over it, and
// turns Enter into a search of the songs. This must run before SetSearchBoxVisible and
// PlaceControls, which use both pointers unchecked. Edit1KeyDown ignores Enter while no library is
// loaded or a copy runs, and passes text that is not refused to DisPlaySongs.
void TFormMain::CreateSearchControls()
{
    // The frame picture under the box, with a magnifier at its left.
    Image4 = new TSunImage(this);
    Image4->setGeometry(layout::kSearchBox);
    Image4->setPicture([](QPainter &painter, const QRect &area) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(skin::kTextDim, 1.6));
        const QRectF lens(area.left() + 8, area.center().y() - 6, 9, 9);
        painter.drawEllipse(lens);
        // The corner of the lens's square lies about 1.3 outside the circle on each axis (4.5 -
        // 4.5 * 0.707), so a start 1.2 inside it meets the rim.
        painter.drawLine(lens.bottomRight() - QPointF(1.2, 1.2), lens.bottomRight() + QPointF(3, 3));
    });
    // Made after Image4, so it stacks above that sibling.
    Edit1 = new TSunSafeEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    // The 24 pixels clear the magnifier, whose handle ends at 8 + 9 + 3 = 20; PlaceControls
    // repeats this inset, so change both together.
    Edit1->setGeometry(layout::kSearchBox.adjusted(24, 0, 0, 0));
    // Enter (either key) is the only key the search acts on.
    connect(Edit1, &QLineEdit::returnPressed, this, [this] { Edit1KeyDown(Qt::Key_Return); });
}

void TFormMain::SetSearchBoxVisible(bool visible)
{
    Edit1->setVisible(visible);
    Image4->setVisible(visible);
}

void TFormMain::Edit1KeyDown(int key)
{
    try {
        if ((key != Qt::Key_Return && key != Qt::Key_Enter) || !LibraryLoaded || CopyInProgress())
            return;
        const std::string searchText = Edit1->text().toStdString();
        if (library::IsRefusedSearchText(searchText))
            return;
        DisPlaySongs(sfSearch, {searchText});
    } catch (const std::exception &error) {
        TLogClass::WriteLog(std::string("Edit1KeyPress:") + error.what());
    }
}
