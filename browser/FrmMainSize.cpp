// The size of TFormMain: controls that follow the window's size, the
// maximised state, and the size kept in the settings file.
#include "FrmMain.h"

#include <QLabel>
#include <QMouseEvent>
#include <QScreen>

#include <algorithm>

#include "FrmReport.h"
#include "MainWindowLayout.h"
#include "controls/FramelessWindow.h"
#include "controls/TCVKButton.h"
#include "controls/TCVKProgressBar.h"
#include "controls/TITunesStringGrid.h"
#include "controls/TSunImage.h"
#include "controls/TSunSafeEdit.h"
#include "controls/TXP_ButtonSmall.h"
#include "controls/TsPanel.h"
#include "controls/WindowEdgeResize.h"

namespace {

// A size no screen has: a damaged settings file asks for no larger window.
constexpr int kLargestSide = 16384;

} // namespace

void TFormMain::CreateSizeControls()
{
    setMinimumSize(layout::kClientSize);
    new WindowEdgeResize(this);
    sized_ = true;
    PlaceControls();
}

void TFormMain::PlaceControls()
{
    if (!sized_)
        return; // still making the controls
    using layout::placed;
    const QSize extra = (size() - layout::kClientSize).expandedTo(QSize(0, 0));
    const QRect searchBox = placed(layout::kSearchBox, layout::kTitleRight, extra);
    Image4->setGeometry(searchBox);
    Edit1->setGeometry(searchBox.adjusted(24, 0, 0, 0));
    XP_ButtonSmall2->setGeometry(placed(layout::kHelpButton, layout::kTitleRight, extra));
    XP_ButtonSmall1->setGeometry(placed(layout::kMinimizeButton, layout::kTitleRight, extra));
    XP_ButtonSmall3->setGeometry(placed(layout::kCloseButton, layout::kTitleRight, extra));
    AdvStringGridSong->setGeometry(placed(layout::kSongGrid, layout::kSongGridFollow, extra));
    PlaceCategoryLists();
    Notifier->setGeometry(placed(layout::kStatusLine, layout::kBottomLeft, extra));
    ProgressBarItunes->setGeometry(placed(layout::kProgressBar, layout::kBottomLeft, extra));
    ProgressFigures->setGeometry(placed(layout::kProgressFigures, layout::kBottomLeft, extra));
    ButtonCopy->setGeometry(placed(layout::kCopyButton, layout::kBottomRight, extra));
    Image19->move(ButtonCopy->x() - Image19->width(), ButtonCopy->y());
    Label3->setGeometry(placed(layout::kSiteLink, layout::kBottomLeft, extra));
    // The notice panel stays where it was put, but inside the window.
    if (PanelInfo)
        PanelInfo->move(std::clamp(PanelInfo->x(), 0, std::max(0, width() - PanelInfo->width())),
                        std::clamp(PanelInfo->y(), 0, std::max(0, height() - PanelInfo->height())));
}

void TFormMain::ToggleMaximized()
{
    frameless::toggleMaximized(*this);
}

void TFormMain::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The title strip, as on a framed window: the window itself or its
    // product name, never a control standing in the strip.
    const QPoint at = event->position().toPoint();
    const QWidget *under = childAt(at);
    if (event->button() == Qt::LeftButton && at.y() < layout::kSongGrid.y() && (!under || under == Label2)) {
        ToggleMaximized();
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}

namespace {

// A size from the settings file, kept within the screen and no smaller than
// the window's design size.
QSize SizeWithinScreen(const QWidget &window, QSize asked, QSize smallest)
{
    QSize largest(kLargestSide, kLargestSide);
    if (const QScreen *display = window.screen())
        largest = largest.boundedTo(display->availableGeometry().size());
    return asked.boundedTo(largest).expandedTo(smallest);
}

// What a window's size comes back as: a maximised window's, the size it had
// before.
QSize UnmaximisedSize(const QWidget &window)
{
    return window.isMaximized() || window.isFullScreen() ? window.normalGeometry().size() : window.size();
}

} // namespace

void TFormMain::RestoreWindowSize(int width, int height, bool maximized)
{
    resize(SizeWithinScreen(*this, QSize(width, height), layout::kClientSize));
    StartMaximized = maximized;
}

void TFormMain::RestoreReportSize(int width, int height)
{
    const QSize design(TFormReport::kClientWidth, TFormReport::kClientHeight);
    FormReport->resize(SizeWithinScreen(*FormReport, QSize(width, height), design));
}

QSize TFormMain::ReportSize() const
{
    return UnmaximisedSize(*FormReport);
}

QSize TFormMain::NormalWindowSize() const
{
    return UnmaximisedSize(*this);
}
