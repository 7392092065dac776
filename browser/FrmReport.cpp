#include "FrmReport.h"

#include <QApplication>
#include <QFileInfo>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>
#include <QWindow>

#include <exception>

#include "DesktopIdentity.h"
#include "DialogHooks.h"
#include "LngTexts.h"
#include "TLogClass.h"
#include "controls/SkinColors.h"
#include "controls/TITunesStringGrid.h"
#include "controls/TSunPopupMenu.h"
#include "controls/TXP_Button.h"
#include "controls/TXP_ButtonSmall.h"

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
    setFixedSize(kClientWidth, kClientHeight);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, skin::fromColourValue(kBackgroundValue));
    setPalette(colours);
    setAutoFillBackground(true);

    Reporter = new TITunesStringGrid(this);
    Reporter->setGeometry(8, 40, 409, 169);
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
    Reporter->setFocusPolicy(Qt::NoFocus);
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
    OpenDir->setGeometry(120, 221, 96, 29);
    connect(OpenDir, &QAbstractButton::clicked, this, &TFormReport::OpenDirClick);
    CloseButton = new TXP_Button(this);
    CloseButton->setGeometry(247, 221, 92, 29);
    connect(CloseButton, &QAbstractButton::clicked, this, &TFormReport::CloseButtonClick);

    CVKButtonSmall3 = new TXP_ButtonSmall(TXP_ButtonSmall::Glyph::Help, this);
    CVKButtonSmall3->setGeometry(kClientWidth - 96, 4, 26, 24);
    connect(CVKButtonSmall3, &QAbstractButton::clicked, this, &TFormReport::CVKButtonSmall3Click);
    CVKButtonSmall1 = new TXP_ButtonSmall(TXP_ButtonSmall::Glyph::Minimize, this);
    CVKButtonSmall1->setGeometry(kClientWidth - 64, 4, 26, 24);
    connect(CVKButtonSmall1, &QAbstractButton::clicked, this, &TFormReport::CVKButtonSmall1Click);
    CVKButtonSmall2 = new TXP_ButtonSmall(TXP_ButtonSmall::Glyph::Close, this);
    CVKButtonSmall2->setGeometry(kClientWidth - 34, 4, 26, 24);
    connect(CVKButtonSmall2, &QAbstractButton::clicked, this, &TFormReport::CVKButtonSmall2Click);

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
    static const std::vector<std::string> none;
    const auto &titles = Titles ? *Titles : none;
    const auto &paths = Paths ? *Paths : none;

    Reporter->BeginUpdate();
    Reporter->ClearCells();
    Reporter->SetRowCount(static_cast<int>(titles.size()) + 1);
    Reporter->SetCell(0, 0, QStringLiteral("Title"));
    Reporter->SetCell(1, 0, QStringLiteral("Copy path"));
    for (std::size_t i = 0; i < titles.size(); ++i) {
        const int row = static_cast<int>(i) + 1;
        Reporter->SetCell(0, row, local(titles[i]));
        Reporter->SetCell(1, row, i < paths.size() ? local(paths[i]) : QString());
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
    if (!Paths)
        return {};
    // Every copied song went into the same folder; an entry that holds an
    // outcome text instead of a path has none.
    for (const auto &entry : *Paths)
        if (entry.starts_with('/'))
            return QFileInfo(local(entry)).absolutePath();
    return {};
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
    QPainterPath outline;
    outline.addRoundedRect(QRectF(0, 0, width(), height()), kCornerEllipse / 2.0, kCornerEllipse / 2.0);
    setMask(QRegion(outline.toFillPolygon().toPolygon()));
}
