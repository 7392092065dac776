#include "FrmMain.h"

#include <QCloseEvent>
#include <QElapsedTimer>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QWindow>

#include <exception>

#include "DialogHooks.h"
#include "MainWindowLayout.h"
#include "MainWindowMessages.h"
#include "SiteAddresses.h"
#include "TLogClass.h"
#include "channel/Channel.h"
#include "controls/SkinColors.h"
#include "controls/FramelessWindow.h"
#include "controls/TButton2.h"
#include "controls/TCVKButton.h"
#include "controls/TCVKProgressBar.h"
#include "controls/TITunesStringGrid.h"
#include "controls/TSunImage.h"
#include "controls/TXP_ButtonSmall.h"
#include "controls/TsPanel.h"
#include "core/DeviceSupport.h"
#include "core/Diagnostics.h"
#include "core/LibraryLoad.h"
#include "platform/LocalText.h"

namespace {

constexpr std::size_t kStatusBytes = 46;
// The window's colour as a colour value: red in the low byte, then green, then blue.
constexpr int kWindowColourValue = 3615529;

// "prefix" and the message of the exception being handled, for the error log.
std::string logEntry(std::string_view prefix, const std::exception &error)
{
    return std::string(prefix) + error.what();
}

// The picture beside the Copy button: an arrow down into a tray, from the
// iPad into a folder.
void drawCopyGlyph(QPainter &painter, const QRect &area)
{
    const QRectF box = QRectF(area).adjusted(5, 4, -5, -4);
    painter.setPen(QPen(skin::kAccent, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const qreal middle = box.center().x();
    painter.drawLine(QPointF(middle, box.top()), QPointF(middle, box.bottom() - 6));
    painter.drawPolyline(QPolygonF{{middle - 4, box.bottom() - 10}, {middle, box.bottom() - 6},
                                   {middle + 4, box.bottom() - 10}});
    painter.drawPolyline(QPolygonF{{box.left(), box.bottom() - 5}, {box.left(), box.bottom()},
                                   {box.right(), box.bottom()}, {box.right(), box.bottom() - 5}});
}

} // namespace

TFormMain::TFormMain(Options options, QWidget *parent) : QWidget(parent), options_(std::move(options))
{
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    resize(layout::kClientSize);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, skin::fromColourValue(kWindowColourValue));
    colours.setColor(QPalette::WindowText, skin::kText);
    setPalette(colours);
    setAutoFillBackground(true);

    // Each subject makes its widgets inside its own rectangle.
    CreateFrameControls();
    CreateSongGridControls();
    CreateCategoryListControls();
    CreateSearchControls();
    CreateCopyOutControls();
    CreateUpdateControls();
    CreateSizeControls();
    CreateKeyboardControls();

    try {
        setWindowTitle(QString::fromUtf8(channel::kMainWindowTitle.data(),
                                         qsizetype(channel::kMainWindowTitle.size())));
        SitePrefix = "http://www.";
        ProgramDir.clear();
        SavedColWidths.clear();
        LibraryLoaded = false;
        ReadRegistry();
        ReadIniFile();
    } catch (const std::exception &error) {
        TLogClass::WriteLog(logEntry("FormCreate:", error));
    }
    FormCreate();
}

TFormMain::~TFormMain()
{
    if (LngTexts::current() == Texts.get())
        LngTexts::setCurrent(nullptr);
}

void TFormMain::CreateFrameControls()
{
    Label2 = new QLabel(this);
    Label2->setGeometry(layout::kProductName);
    QFont title = Label2->font();
    title.setPointSize(13);
    title.setBold(true);
    Label2->setFont(title);

    XP_ButtonSmall1 = new TXP_ButtonSmall(TXP_ButtonSmall::Glyph::Minimize, this);
    XP_ButtonSmall1->setGeometry(layout::kMinimizeButton);
    connect(XP_ButtonSmall1, &QAbstractButton::clicked, this, &TFormMain::XP_ButtonSmall1Click);
    XP_ButtonSmall3 = new TXP_ButtonSmall(TXP_ButtonSmall::Glyph::Close, this);
    XP_ButtonSmall3->setGeometry(layout::kCloseButton);
    connect(XP_ButtonSmall3, &QAbstractButton::clicked, this, &TFormMain::XP_ButtonSmall3Click);

    Notifier = new TsPanel(this);
    Notifier->setGeometry(layout::kStatusLine);
    Notifier->setCaption(QStringLiteral("Waiting For iPad"));
    connect(Notifier, &TsPanel::mouseMoved, this, &TFormMain::APPMoesemove);

    ProgressBarItunes = new TCVKProgressBar(this);
    ProgressBarItunes->setGeometry(layout::kProgressBar);
    ProgressBarItunes->setMin(0);
    ProgressBarItunes->setMax(100);
    ProgressBarItunes->hide();

    ButtonCopy = new TCVKButton(this);
    ButtonCopy->setGeometry(layout::kCopyButton);

    Image19 = new TSunImage(this);
    Image19->resize(layout::kCopyImage);
    Image19->move(layout::kCopyButton.x() - layout::kCopyImage.width(), layout::kCopyButton.y());
    Image19->setPicture(drawCopyGlyph);
    connect(Image19, &TSunImage::mouseMoved, this, &TFormMain::APPMoesemove);

    Label3 = new QLabel(this);
    Label3->setGeometry(layout::kSiteLink);
    QPalette dim = Label3->palette();
    dim.setColor(QPalette::WindowText, skin::kTextDim);
    Label3->setPalette(dim);
}

void TFormMain::FormCreate()
{
    // The toolkit would show an escaping error and go on; we log it instead
    // and go on, since an exception must not leave the Qt loop.
    try {
        iPad = std::make_unique<TiPad>();
        Texts = std::make_unique<LngTexts>();
        LngTexts::setCurrent(Texts.get());
        LoadLngFile();
        ApplyLngTexts();
        // Qt scales by the screen's pixel density itself; the window keeps its design size.
        ApplyRoundedShape();

        if (PanelInfo && sPanel2) {
            const int top = sPanel2->y() + 6;
            ButtonInfoOK = new TButton2(PanelInfo);
            ButtonInfoOK->setCaption(GetLngText(text::Ok));
            ButtonInfoOK->setGeometry(98, top, 75, 24);
            connect(ButtonInfoOK, &QAbstractButton::clicked, this, &TFormMain::ButtonInfoOKClick);
            ButtonInfoCancel = new TButton2(PanelInfo);
            ButtonInfoCancel->setCaption(GetLngText(text::RemindMeLater));
            ButtonInfoCancel->setGeometry(190, top, 118, 24);
            connect(ButtonInfoCancel, &QAbstractButton::clicked, this, &TFormMain::ButtonInfoCancelClick);
        }

        // Before the connector starts, which looks the window up once.
        if (!Session.Open(ProgramDir, ConnectorLink::WindowConnectorStreams()))
            TLogClass::WriteLog("FormCreate:the window endpoint could not be made");
        CheckDeviceSupport();
    } catch (const std::exception &error) {
        TLogClass::WriteLog(logEntry("FormCreate:", error));
    }
}

void TFormMain::CheckDeviceSupport()
{
    // On Linux the device support is whatever the program folder's device
    // library needs (usbmuxd for real iPads); there is no vendor folder, so
    // the connector always starts in our own working folder.
    ConnectorWorkDir.clear();
    if (deviceSupportPresent(ProgramDir)) {
        Session.Link().startConnector(ProgramDir, ConnectorWorkDir);
        iPad->SetDataFolder(CacheDir);
        return;
    }
    DialogHooks::message(this, QString::fromLatin1(kDeviceSupportMissing));
    DialogHooks::openUrl(QUrl(QString::fromLatin1(kDeviceSupportPage)));
}

void TFormMain::ApplyRoundedShape()
{
    frameless::applyRoundedCorners(*this, layout::kCornerEllipse);
}

void TFormMain::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    ApplyRoundedShape();
    PlaceControls();
}

void TFormMain::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        ApplyRoundedShape();
}

void TFormMain::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

void TFormMain::FormShow()
{
    try {
        Label2->setText(QStringLiteral("Olvarn Corvisk"));
        Label3->setText(QString::fromStdString(SitePrefix + MakerDomain + "/"));
        Image19->move(ButtonCopy->x() - Image19->width(), ButtonCopy->y());
        if (const QScreen *display = screen()) {
            const QRect area = display->geometry();
            move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
        }
        if (StartMaximized)
            setWindowState(windowState() | Qt::WindowMaximized);
        SetCategoryListsVisible(true, false, false);
        DisPlaySongsInit();
        DisPlayOtherInit();
        // Keys work at once, and Tab goes on from a place the user can see.
        AdvStringGridSong->setFocus(Qt::OtherFocusReason);
        StartAutoUpdateCheck();
        CheckSettingsCanBeSaved();
    } catch (const std::exception &error) {
        TLogClass::WriteLog(logEntry("FormShow:", error));
    }
}

std::string TFormMain::StatusText(std::string_view text)
{
    if (text.size() <= kStatusBytes)
        return std::string(text);
    return std::string(platform::cutAtCharacterBoundary(text, kStatusBytes)) + "...";
}

void TFormMain::ShowStatus(std::string_view text)
{
    const std::string shown = StatusText(text);
    qCDebug(lcStatus).noquote() << QString::fromStdString(shown);
    Notifier->setCaption(QString::fromStdString(shown));
}

void TFormMain::ShowStatus(const QString &text)
{
    ShowStatus(text.toStdString());
}

std::intptr_t TFormMain::OtherMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam)
{
    switch (message) {
    case mainwindow::kSetProgressPosition:
        qCDebug(lcChannel) << "message 0x406" << wParam;
        ProgressBarItunes->setPosition(static_cast<int>(wParam));
        return 0;
    case mainwindow::kSetProgressMax:
        qCDebug(lcChannel) << "message 0x408" << wParam;
        ProgressBarItunes->setMax(static_cast<int>(wParam));
        return 0;
    case mainwindow::kShowStatusText: {
        // The text travels with the message; a bare number from another
        // process is never taken for a pointer.
        const std::optional<std::string_view> text = platform::currentMessageText();
        qCDebug(lcChannel).noquote() << "message 0x412"
                                     << (text ? QString::fromUtf8(text->data(), qsizetype(text->size()))
                                              : QStringLiteral("(no text)"));
        if (text)
            ShowStatus(*text);
        return 0;
    }
    case mainwindow::kUpdateReply:
        qCDebug(lcChannel) << "message 0x500" << wParam;
        return UpdateReplyMessage(wParam, lParam);
    case mainwindow::kBringToFront:
        // The one window of the session is shown instead of a second.
        qCDebug(lcChannel) << "message 0x501";
        if (isMinimized())
            showNormal();
        show();
        raise();
        activateWindow();
        return 1;
    default:
        qCDebug(lcChannel) << "message" << Qt::hex << message << "ignored";
        return 0;
    }
}

void TFormMain::MessageFailed(const std::exception &error)
{
    TLogClass::WriteLog(logEntry("WindowProc:", error));
}

void TFormMain::DeviceConnected()
{
    ShowStatus(GetLngText8(text::IPadConnected));
}

void TFormMain::DatabaseCopied(bool compressed)
{
    if (!iPad)
        return; // the window is closing
    LibraryLoaded = true;
    QElapsedTimer clock;
    clock.start();
    std::string failure;
    iPad = core::LoadDatabaseCopy(CacheDir, compressed, failure);
    if (!failure.empty())
        TLogClass::WriteLog(failure);
    else if (iPad->GetSongsLeftOut() != 0)
        TLogClass::WriteLog(std::string(compressed ? "LoadCompressedDatabase:" : "LoadDatabase:") +
                            SongsLeftOutNote(iPad->GetSongsLeftOut()));
    qCDebug(lcTiming) << (compressed ? "load icdba.ant:" : "load idba.ant:") << iPad->GetSongCount() << "songs in"
                      << clock.elapsed() << "ms";
    DisPlaySongs(sfAll);
    DisPlayOther();
    // "0 files found" would say the iPad is empty.
    if (!failure.empty())
        ShowStatus(GetLngText8(text::LibraryUnreadable));
}

void TFormMain::LibraryUnavailable(const channel::LibraryUnavailable &notice)
{
    if (!iPad)
        return; // the window is closing
    // Whatever is shown is not this iPad's library.
    LibraryLoaded = false;
    iPad = std::make_unique<TiPad>();
    iPad->SetDataFolder(CacheDir);
    DisPlaySongs(sfClear);
    DisPlayOtherInit();
    const bool cannotSave = notice.problem == channel::LibraryProblem::CannotSave;
    TLogClass::WriteLog(std::string(cannotSave ? "CannotSaveLibrary:" : "LibraryUnreadable:") + notice.reason);
    ShowStatus(cannotSave ? GetLngText(text::CannotSaveLibrary).arg(QString::fromStdString(notice.reason))
                          : GetLngText(text::LibraryUnreadable));
}

void TFormMain::DeviceDetached()
{
    LibraryLoaded = false;
    DisPlaySongs(sfClear);
    DisPlayOtherInit();
}

void TFormMain::XP_ButtonSmall1Click()
{
    showMinimized();
}

void TFormMain::XP_ButtonSmall3Click()
{
    close();
}

void TFormMain::closeEvent(QCloseEvent *event)
{
    // The close button and a close from the window system (the session
    // ending, a close sent to the window) take this one road.
    if (!closed_ && CopyInProgress() &&
        DialogHooks::question(this, QStringLiteral("Ignore copying file and quit (keep already copied file)?"),
                              QMessageBox::Information) != QMessageBox::Yes) {
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
}

void TFormMain::FormClose()
{
    if (closed_)
        return;
    closed_ = true;
    // Replies that arrive meanwhile may still start the next song, so the
    // library, the texts and the queue stay until the loop has ended.
    if (!Session.Link().stopConnector(options_.stopLimit))
        TLogClass::WriteLog("FormClose:the connector did not end in time");
    WriteIniFile();
    WriteRegistry();
    iPad.reset();
    LngTexts::setCurrent(nullptr);
    Texts.reset();
}

void TFormMain::mousePressEvent(QMouseEvent *event)
{
    APPMoesemove(event);
}

void TFormMain::mouseMoveEvent(QMouseEvent *event)
{
    APPMoesemove(event);
}

void TFormMain::APPMoesemove(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    // The window system moves the borderless window with the mouse.
    if (QWindow *handle = windowHandle())
        handle->startSystemMove();
    update();
}
