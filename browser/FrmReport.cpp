#include "FrmReport.h"

#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcut>
#include <QUrl>
#include <QWindow>

#include <algorithm>
#include <exception>

#include "DesktopIdentity.h"
#include "DialogHooks.h"
#include "LngTexts.h"
#include "TLogClass.h"
#include "controls/SkinColors.h"
#include "controls/TITunesStringGrid.h"
#include "controls/FramelessWindow.h"
#include "controls/TSunPopupMenu.h"
#include "controls/TXP_Button.h"
#include "controls/TXP_ButtonSmall.h"
#include "controls/WindowEdgeResize.h"

namespace {

constexpr int kRowHeight = 16;
constexpr int kFirstColumnWidth = 166;
constexpr int kCornerEllipse = 25;
// The strip along the top that holds the three small buttons and is the
// handle for dragging the window.
constexpr int kTopStripHeight = 32;

QString local(const std::string &text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

} // namespace

TFormReport::TFormReport(QWidget *mainWindow) : QDialog(mainWindow)
{
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    // Never drawn (no title bar), but a window list shows it.
    setWindowTitle(QString::fromUtf8(kProgramName));
    // The design size is the default and the smallest; larger, the grid grows.
    resize(kClientWidth, kClientHeight);
    setMinimumSize(kClientWidth, kClientHeight);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, skin::fromColourValue(kBackgroundValue));
    setPalette(colours);
    setAutoFillBackground(true);

    Reporter = new TITunesStringGrid(this);
    Reporter->SetColCount(2);
    Reporter->SetFixedRows(1);
    Reporter->SetRowHeight(kRowHeight);
    Reporter->SetColWidth(0, kFirstColumnWidth);
    Reporter->SetColWidth(1, 223);
    Reporter->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Reporter->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    Reporter->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    Reporter->SetBandColors(skin::fromColourValue(kBandValue), QColor(Qt::white));
    // A path cut short keeps its file name in view.
    Reporter->setTextElideMode(Qt::ElideMiddle);
    Reporter->setAccessibleName(QStringLiteral("Copy report"));
    // The vertical scroll bar comes and goes with the rows only once the grid
    // is laid out; the viewport's resize is when the path column can fit.
    Reporter->viewport()->installEventFilter(this);
    QFont gridFont(QStringLiteral("Tahoma"));
    gridFont.setPointSize(8);
    Reporter->setFont(gridFont);
    connect(Reporter, &TITunesStringGrid::DblClick, this, &TFormReport::OpenDirClick);

    SunPopupreport = new TSunPopupMenu(this);
    SelectAllAlbum = SunPopupreport->addItem(QString(), [this] { OpenDirClick(); });
    Reporter->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Reporter, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { SunPopupreport->popup(Reporter->viewport()->mapToGlobal(at)); });

    OpenDir = new TXP_Button(this);
    connect(OpenDir, &QAbstractButton::clicked, this, &TFormReport::OpenDirClick);
    CloseButton = new TXP_Button(this);
    connect(CloseButton, &QAbstractButton::clicked, this, &TFormReport::CloseButtonClick);

    CVKButtonSmall3 = new TXP_ButtonSmall(TXP_ButtonSmall::Glyph::Help, this);
    connect(CVKButtonSmall3, &QAbstractButton::clicked, this, &TFormReport::CVKButtonSmall3Click);
    CVKButtonSmall1 = new TXP_ButtonSmall(TXP_ButtonSmall::Glyph::Minimize, this);
    connect(CVKButtonSmall1, &QAbstractButton::clicked, this, &TFormReport::CVKButtonSmall1Click);
    CVKButtonSmall2 = new TXP_ButtonSmall(TXP_ButtonSmall::Glyph::Close, this);
    connect(CVKButtonSmall2, &QAbstractButton::clicked, this, &TFormReport::CVKButtonSmall2Click);

    // Escape closes it (QDialog's own); Tab walks the list, the two buttons,
    // help and minimise. The title bar's close is left to the mouse, as in
    // the main window; the Close button beside Open Directory does the same.
    setTabOrder(Reporter, OpenDir);
    setTabOrder(OpenDir, CloseButton);
    setTabOrder(CloseButton, CVKButtonSmall3);
    setTabOrder(CVKButtonSmall3, CVKButtonSmall1);
    CVKButtonSmall2->setFocusPolicy(Qt::NoFocus);
    connect(new QShortcut(QKeySequence::HelpContents, this), &QShortcut::activated, this,
            &TFormReport::CVKButtonSmall3Click);
    new WindowEdgeResize(this);
    PlaceControls();

    FormCreate();
}

void TFormReport::FormCreate()
{
    ApplyLngTexts();
    // Qt scales by the screen's pixel density itself.
}

void TFormReport::ApplyLngTexts()
{
    const QString openDirectory = GetLngText(text::OpenDirectory);
    SelectAllAlbum->setText(openDirectory);
    OpenDir->setCaption(openDirectory);
    CloseButton->setCaption(GetLngText(text::Close));
}

void TFormReport::FormShow()
{
    static const std::vector<core::TCopyEntry> none;
    const auto &entries = Entries ? *Entries : none;

    Reporter->BeginUpdate();
    Reporter->ClearCells();
    Reporter->SetRowCount(static_cast<int>(entries.size()) + 1);
    Reporter->SetCell(0, 0, QStringLiteral("Title"));
    Reporter->SetCell(1, 0, QStringLiteral("Copy path"));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const int row = static_cast<int>(i) + 1;
        Reporter->SetCell(0, row, local(entries[i].Title));
        Reporter->SetCell(1, row, local(std::string(core::ResultText(entries[i]))));
    }
    Reporter->EndUpdate();
    Reporter->SetRowHeight(kRowHeight);
    Reporter->SetColWidth(0, kFirstColumnWidth);
    FitPathColumn();

    // Nothing to open when no song was copied.
    const bool hasFolder = !ReportFolder().isEmpty();
    OpenDir->setEnabled(hasFolder);
    SelectAllAlbum->setEnabled(hasFolder);

    if (const QWidget *main = parentWidget()) {
        const QRect frame = main->geometry();
        move(frame.left() + (frame.width() - width()) / 2, frame.top() + (frame.height() - height()) / 2);
    }
    ApplyRoundedShape();
}

void TFormReport::ShowModal()
{
    FormShow();
    ++ShowingCount;
    exec();
}

void TFormReport::ShowModeless()
{
    FormShow();
    ++ShowingCount;
    show();
}

QString TFormReport::ReportFolder() const
{
    if (!Entries)
        return {};
    const bool songThere = std::any_of(Entries->begin(), Entries->end(), [](const core::TCopyEntry &entry) {
        return entry.Outcome == core::TCopyOutcome::Copied || entry.Outcome == core::TCopyOutcome::AlreadyThere;
    });
    return songThere ? local(RunFolder) : QString();
}

void TFormReport::OpenDirClick()
{
    const QString folder = ReportFolder();
    if (folder.isEmpty())
        return;
    try {
        // Said, so the user can open it by hand; the report stays open.
        if (!DialogHooks::openUrlOrTell(this, QUrl::fromLocalFile(folder), GetLngText(text::CannotOpenFolder)))
            throw std::runtime_error("cannot open " + folder.toStdString());
        close();
    } catch (const std::exception &error) {
        TLogClass::WriteLog(std::string("Button2Click:") + error.what());
    }
}

void TFormReport::CloseButtonClick()
{
    // Its background goes first, so nothing of the report lingers on screen.
    repaint();
    close();
}

void TFormReport::CVKButtonSmall1Click()
{
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window->isVisible())
            window->showMinimized();
}

void TFormReport::CVKButtonSmall2Click()
{
    CloseButtonClick();
}

void TFormReport::CVKButtonSmall3Click()
{
    emit HelpRequested();
}

void TFormReport::SunImage3MouseMove()
{
    // The window system moves the borderless window with the mouse.
    if (QWindow *handle = windowHandle())
        handle->startSystemMove();
}

void TFormReport::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        SunImage3MouseMove();
    QDialog::mousePressEvent(event);
}

void TFormReport::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The top strip is the title bar: a double click maximises or restores.
    if (event->button() == Qt::LeftButton && event->position().y() < kTopStripHeight) {
        frameless::toggleMaximized(*this);
        return;
    }
    QDialog::mouseDoubleClickEvent(event);
}

void TFormReport::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        ApplyRoundedShape();
}

void TFormReport::paintEvent(QPaintEvent *event)
{
    QDialog::paintEvent(event);
    // The top strip in the skin's window colour: the report's title bar.
    QPainter painter(this);
    painter.fillRect(QRect(0, 0, width(), kTopStripHeight), skin::kWindow);
    painter.setPen(skin::kText);
    QFont bold = font();
    bold.setBold(true);
    painter.setFont(bold);
    painter.drawText(QRect(14, 0, width() - 120, kTopStripHeight), Qt::AlignVCenter | Qt::AlignLeft,
                     QStringLiteral("Olvarn Corvisk"));
}

void TFormReport::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    ApplyRoundedShape();
    PlaceControls();
}

void TFormReport::PlaceControls()
{
    if (!CVKButtonSmall2)
        return; // still making the controls
    // At the design size: the list at (8, 40, 409 x 169), the two buttons
    // below it, the small buttons at the top right.
    const int extraWidth = width() - kClientWidth;
    const int extraHeight = height() - kClientHeight;
    Reporter->setGeometry(8, 40, 409 + extraWidth, 169 + extraHeight);
    OpenDir->setGeometry(120 + extraWidth / 2, 221 + extraHeight, 96, 29);
    CloseButton->setGeometry(247 + extraWidth / 2, 221 + extraHeight, 92, 29);
    CVKButtonSmall3->setGeometry(width() - 96, 4, 26, 24);
    CVKButtonSmall1->setGeometry(width() - 64, 4, 26, 24);
    CVKButtonSmall2->setGeometry(width() - 34, 4, 26, 24);
}

bool TFormReport::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Reporter->viewport() && event->type() == QEvent::Resize)
        FitPathColumn();
    return QDialog::eventFilter(watched, event);
}

void TFormReport::FitPathColumn()
{
    // The two columns fill the grid.
    Reporter->SetColWidth(1, Reporter->viewport()->width() - Reporter->ColWidth(0));
}

void TFormReport::ApplyRoundedShape()
{
    frameless::applyRoundedCorners(*this, kCornerEllipse);
}
