// The update check of TFormMain, its notice panel and the help page.
#include "FrmMain.h"

#include "DialogHooks.h"
#include "MainWindowLayout.h"
#include "MainWindowMessages.h"
#include "controls/SkinColors.h"
#include "controls/TXP_ButtonSmall.h"
#include "controls/TsPanel.h"
#include "core/UpdateCheck.h"
#include "core/UpdateCheckReply.h"
#include "core/UpdateCheckSettings.h"
#include "platform/WindowMessages.h"

#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QUrl>

#include <algorithm>

#include "platform/DataFolder.h"

namespace {

constexpr char kUserGuide[] = "help/index.html";
constexpr char kRequiredUpdate[] = "You Must Download New Version, Click Ok to Start.";
constexpr char kNoUpdateService[] =
    "No update service is configured.\n\nThe address of one goes into the value Domain of the section "
    "[Update] of the settings file ipdesp.dll.";

// The notice panel as designed: a light card with dark text.
constexpr int kPanelInfoColourValue = 13484731;      // red 187, green 194, blue 205
constexpr int kPanelInfoTitleColourValue = 5329233;  // red 81, green 81, blue 81

QString FromEightBit(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

core::UpdateSettings ReadSettings(const std::string &settingsDir)
{
    return core::ReadUpdateSettings(settingsDir + std::string(platform::kSettingsFileName));
}

// An address from the update service becomes a control's hint (tooltip)
// only when it is a web address: that is all a click may open, and the
// tooltip never renders the service's text as rich text.
void SetAddressHint(QWidget *control, std::string_view address)
{
    control->setToolTip(core::IsWebAddress(address) ? FromEightBit(address) : QString());
}

void OpenAddressHint(const QWidget *control)
{
    const QString address = control->toolTip();
    if (core::IsWebAddress(address.toStdString()))
        DialogHooks::openUrl(QUrl(address, QUrl::StrictMode));
}

} // namespace

void TFormMain::CreateUpdateControls()
{
    PanelInfo = new QFrame(this);
    PanelInfo->setGeometry(layout::kInfoPanel);
    QPalette card = PanelInfo->palette();
    card.setColor(QPalette::Window, skin::fromColourValue(kPanelInfoColourValue));
    card.setColor(QPalette::WindowText, skin::fromColourValue(kPanelInfoTitleColourValue));
    PanelInfo->setPalette(card);
    PanelInfo->setAutoFillBackground(true);

    PanelInfoTitle = new QLabel(PanelInfo);
    PanelInfoTitle->setGeometry(layout::kInfoTitle);
    PanelInfoTitle->setTextFormat(Qt::PlainText); // the service's text, never markup
    PanelInfoTitle->setAlignment(Qt::AlignCenter);
    PanelInfoTitle->setWordWrap(true);
    QFont titleFont(QStringLiteral("Arial"));
    titleFont.setPixelSize(12);
    titleFont.setBold(true);
    PanelInfoTitle->setFont(titleFont);
    PanelInfoTitle->setCursor(Qt::PointingHandCursor);

    // The strip's buttons "Ok" and "Remind Me Later" are made with the
    // window's texts when the window is created (FormCreate).
    sPanel2 = new TsPanel(PanelInfo);
    sPanel2->setGeometry(layout::kInfoStrip);
    for (QWidget *handle : {static_cast<QWidget *>(PanelInfo), static_cast<QWidget *>(PanelInfoTitle),
                            static_cast<QWidget *>(sPanel2)})
        handle->installEventFilter(this);
    PanelInfo->hide();

    Label3->setTextFormat(Qt::PlainText);
    Label3->setCursor(Qt::PointingHandCursor);
    Label3->installEventFilter(this);

    XP_ButtonSmall2 = new TXP_ButtonSmall(TXP_ButtonSmall::Glyph::Help, this);
    XP_ButtonSmall2->setGeometry(layout::kHelpButton);
    connect(XP_ButtonSmall2, &QAbstractButton::clicked, this, &TFormMain::XP_ButtonSmall2Click);
    if (CheckUpdate1)
        connect(CheckUpdate1, &QAction::triggered, this, &TFormMain::CheckUpdate1Click);
    if (Help1)
        connect(Help1, &QAction::triggered, this, &TFormMain::Help1Click);
}

void TFormMain::StartAutoUpdateCheck()
{
    try {
        // The site link names the maker's site of the settings; without one
        // there is nothing to link to.
        MakerDomain = ReadSettings(SettingsDir).domain;
        Label3->setText(MakerDomain.empty() ? QString() : FromEightBit(SitePrefix + MakerDomain + "/"));
        RunUpdateCheck(true);
    } catch (...) {
    }
}

void TFormMain::RunUpdateCheck(bool automatic)
{
    try {
        const core::UpdateSettings settings = ReadSettings(SettingsDir);
        if (settings.domain.empty()) {
            if (!automatic)
                DialogHooks::message(this, QString::fromLatin1(kNoUpdateService));
            return;
        }
        const auto kind = automatic ? core::UpdateCheckKind::Automatic : core::UpdateCheckKind::Manual;
        const std::string query = core::UpdateQueryText(kind, ProgramDir, LangCode);
        const std::string address =
            core::UpdateAddress(SitePrefix, settings.domain, core::ScrambleText(query, settings.key));
        if (!automatic) {
            DialogHooks::openUrl(QUrl(FromEightBit(address)));
            return;
        }
        if (UpdateThread || closed_)
            return; // one automatic request per run
        const platform::WindowHandle window = WindowHandle();
        UpdateThread = std::make_unique<core::TUpdateThread>(
            [window](const std::string &body) {
                // Synchronous: the thread waits until the window has handled the reply.
                platform::sendTextMessage(window, mainwindow::kUpdateReply, 0, 0, std::string_view(body.c_str()));
            },
            UpdateFetchLimits);
        UpdateThread->SetUrl(address);
        UpdateThread->start();
    } catch (...) {
    }
}

std::intptr_t TFormMain::UpdateReplyMessage(std::uintptr_t, std::intptr_t)
{
    try {
        const std::optional<std::string_view> text = platform::currentMessageText();
        const char *inFlight = UpdateThread ? UpdateThread->ReplyInFlight() : nullptr;
        // Only the reply our own thread is handing over now: another program
        // of this user cannot make the window open addresses or close.
        if (closed_ || !text || !inFlight || *text != std::string_view(inFlight))
            return 0;
        UpdateReply(*text);
    } catch (...) {
    }
    return 0;
}

void TFormMain::UpdateReply(std::string_view text)
{
    try {
        const std::optional<core::UpdateReplyLines> reply = core::ParseUpdateReply(text);
        if (!reply)
            return;
        Label3->setText(FromEightBit(reply->linkCaption));
        SetAddressHint(Label3, reply->linkAddress);
        if (reply->newVersion) {
            PanelInfoTitle->setText(FromEightBit(reply->noticeText));
            SetAddressHint(PanelInfoTitle, reply->noticeAddress);
            panelInfoTitleOpensDownload_ = true;
            PanelInfo->show();
            PanelInfo->raise();
        }
        if (reply->required) {
            DialogHooks::message(this, QString::fromLatin1(kRequiredUpdate));
            RunUpdateCheck(false);
            // The update thread waits until this reply is handled: the window
            // closes right after, not inside the handler.
            QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
        }
    } catch (...) {
    }
}

void TFormMain::ButtonInfoOKClick()
{
    try {
        OpenAddressHint(PanelInfoTitle);
        close();
    } catch (...) {
    }
}

void TFormMain::ButtonInfoCancelClick()
{
    PanelInfo->hide();
}

void TFormMain::Label3Click()
{
    try {
        OpenAddressHint(Label3);
    } catch (...) {
    }
}

void TFormMain::CheckUpdate1Click()
{
    RunUpdateCheck(false);
}

void TFormMain::Help1Click()
{
    OpenHelpPage();
}

void TFormMain::XP_ButtonSmall2Click()
{
    OpenHelpPage();
}

void TFormMain::OpenHelpPage()
{
    try {
        const core::UpdateSettings settings = ReadSettings(SettingsDir);
        const QUrl page = settings.domain.empty()
                              ? QUrl::fromLocalFile(FromEightBit(ProgramDir + kUserGuide))
                              : QUrl(FromEightBit(core::HelpPageAddress(SitePrefix, settings.domain)));
        DialogHooks::openUrlOrTell(this, page, GetLngText(text::CannotOpenHelp));
    } catch (...) {
    }
}

void TFormMain::PanelInfoMouseMove(QMouseEvent *event)
{
    const QPoint pointer = event->globalPosition().toPoint();
    if (event->type() == QEvent::MouseButtonPress) {
        panelInfoGrab_ = PanelInfo->mapFromGlobal(pointer);
        panelInfoDragged_ = false;
        return;
    }
    if (!(event->buttons() & Qt::LeftButton))
        return;
    // The panel moves with the mouse but never leaves the window.
    const QPoint wanted = mapFromGlobal(pointer) - panelInfoGrab_;
    const QPoint kept(std::clamp(wanted.x(), 0, width() - PanelInfo->width()),
                      std::clamp(wanted.y(), 0, height() - PanelInfo->height()));
    if (kept != PanelInfo->pos()) {
        PanelInfo->move(kept);
        panelInfoDragged_ = true;
    }
}

bool TFormMain::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    const bool press = type == QEvent::MouseButtonPress;
    const bool move = type == QEvent::MouseMove;
    const bool release = type == QEvent::MouseButtonRelease;
    if (!press && !move && !release)
        return QWidget::eventFilter(watched, event);
    auto *mouse = static_cast<QMouseEvent *>(event);
    const bool left = mouse->button() == Qt::LeftButton;

    if (watched == Label3) {
        if (release && left && Label3->rect().contains(mouse->position().toPoint()))
            Label3Click();
        return release;
    }
    if (watched == PanelInfo || watched == PanelInfoTitle || watched == sPanel2) {
        if (press || move)
            PanelInfoMouseMove(mouse);
        else if (left && watched == PanelInfoTitle && panelInfoTitleOpensDownload_ && !panelInfoDragged_)
            ButtonInfoOKClick();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
