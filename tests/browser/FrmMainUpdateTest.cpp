/*
 * Runs the main window's update check from the request to what the user sees, against a loopback
 * server that plays the proxy. A test first writes the settings file and sets the server's answer,
 * then calls Show(), which builds the window and normally waits for the automatic check to end.
 * The results are read from the window's widgets, from the server's request lines and from the
 * messages and addresses that DialogHooks records instead of showing or opening them. A reply has
 * six lines: a flag for a new version, a flag that makes it required, the link label's text and
 * address, and the notice's title and address.
 */
#include "browser/DialogHooks.h"
#include "browser/FrmMain.h"
#include "browser/FrmReport.h"
#include "controls/TButton2.h"
#include "controls/TXP_ButtonSmall.h"
#include "core/UpdateCheck.h"
#include "platform/RegistryKey.h"
#include "platform/WindowMessages.h"
#include "support/LoopbackHttpServer.h"
#include "support/TempFolder.h"

#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QTcpServer>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <optional>
#include <thread>

// Readable texts in failure messages.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

using testsupport::LoopbackHttpServer;
using namespace std::chrono_literals;

constexpr char kDomain[] = "example.test";
// The same eight bytes as kKeyHex, which goes into the settings file; change both together or
// QueryOf() yields garbage.
const core::ScrambleKey kKey{0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80};
constexpr char kKeyHex[] = "0102040810204080";
constexpr char kRequiredUpdate[] = "You Must Download New Version, Click Ok to Start.";

// The query text inside an update address, unscrambled with the test key.
std::string QueryOf(const QByteArray &address)
{
    // The backslash keeps the compiler from reading two question marks and an equals sign as a
    // trigraph. The marker itself is three characters long, hence the 3.
    const QByteArray hex = address.mid(address.indexOf("?\?=") + 3);
    const QByteArray bytes = QByteArray::fromHex(hex);
    std::string query;
    // XOR undoes itself, so the key that scrambled the query also restores it, starting again
    // after every eighth byte. A query that begins with "a" (0x61) travels as 0x60, and 0x60 ^
    // 0x01 is 0x61 again.
    for (qsizetype i = 0; i < bytes.size(); ++i)
        query += static_cast<char>(bytes[i] ^ kKey[i % 8]);
    return query;
}

// A main window on a program folder of its own, with its endpoint and
// registry apart from other tests, every dialog answered by the hooks, and
// the update requests going through a loopback server standing in as proxy.
class UpdateCheckWindow : public testing::Test {
protected:
    void SetUp() override
    {
        // Both variables must be set before a test touches the registry or builds the window, so
        // that neither reaches the user's own settings.
        qputenv("CORVISK_RUNTIME_DIR", QByteArray::fromStdString((home / "run").string()));
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString((home / "config").string()));
        DialogHooks::arm();
    }

    void TearDown() override
    {
        // The window goes first, while the hooks still catch whatever it says or opens on its way
        // out.
        form.reset();
        DialogHooks::disarm();
    }

    void SetDomain(const std::string &domain)
    {
        // Despite its name the file is plain ini text. It is written whole each time and has to be
        // in place before Show(); a test that never calls this runs without a settings file.
        std::ofstream(program / "ipdesp.dll") << "[Update]\nDomain=" << domain << "\nKey=" << kKeyHex << "\n";
    }

    void SetLanguage(const std::string &code)
    {
        platform::RegistryKey::openCurrentUser("Software\\Olvarn Corvisk")->writeString("LA", code);
    }

    // Makes and shows the window, then waits until its automatic check has ended.
    void Show(bool waitForCheck = true)
    {
        // Options are needed by the constructor, while the fetch limits are set on the finished
        // window. They have to be in place before show(), because the automatic check runs from
        // there.
        TFormMain::Options options;
        options.programDir = program.withSeparator();
        options.stopLimit = 200ms;
        form = std::make_unique<TFormMain>(options);
        form->UpdateFetchLimits = {fetchTimeout, 32 * 1024};
        DialogHooks::clearRecords(); // what the start said about the missing device support
        form->show();
        if (waitForCheck)
            WaitForCheck();
    }

    // Shows the window and waits until its check has asked; the server holds
    // its answer (a new version) until releaseHeld. False when no request came.
    [[nodiscard]] bool ShowWithTheReplyHeld()
    {
        SetDomain(kDomain);
        server.setAnswer(200, "1\n1\nc\nhttp://www.example.test/\nt\nhttp://www.example.test/get\n");
        server.setBehaviour(LoopbackHttpServer::Behaviour::Held);
        // The usual 300 ms would let the request time out while the server still holds its answer.
        // Set before Show(), which copies the value into the window, and Show(false) because the
        // check cannot end before the release.
        fetchTimeout = 10s;
        Show(false);
        return QTest::qWaitFor([&] { return !server.requestLines().isEmpty(); }, 10000);
    }

    // A failed ASSERT leaves only this helper, not the test that called it. The wait serves
    // events, which the window needs to take in a reply.
    void WaitForCheck() { ASSERT_TRUE(QTest::qWaitFor([&] { return !form->UpdateCheckRunning(); }, 10000)); }

    // The window closes by a queued call; let it run.
    bool ClosesSoon() { return QTest::qWaitFor([&] { return !form->isVisible(); }, 2000); }

    // The state of a window whose check brought nothing: the label still links to the site, no
    // notice, no message, nothing opened. It expects the domain kDomain and no language, as the
    // label's text depends on them.
    void ExpectUntouched()
    {
        EXPECT_EQ(form->Label3->text(), QString::fromStdString(form->SitePrefix) + "example.test/"); // the site link
        EXPECT_EQ(form->Label3->toolTip(), QString());
        EXPECT_FALSE(form->PanelInfo->isVisible());
        EXPECT_TRUE(form->isVisible());
        EXPECT_TRUE(DialogHooks::shownMessages().isEmpty());
        EXPECT_TRUE(DialogHooks::openedUrls().isEmpty());
    }

    testsupport::TempFolder home;
    testsupport::TempFolder program;
    // Must stay above proxy, whose initialiser asks the server for its address. Members go in
    // reverse order, so the proxy setting ends before the server does.
    LoopbackHttpServer server;
    testsupport::ProxyEnvironment proxy{server.address()};
    std::unique_ptr<TFormMain> form;
    std::chrono::milliseconds fetchTimeout = 300ms; // the slow server's test waits this long
};

TEST_F(UpdateCheckWindow, WithoutDomainNothingIsSentAndHelpOpensTheGuide)
{
    // A required update is on offer, so a request sent by mistake would also show up as a message
    // and an opened page.
    server.setAnswer(200, "1\n1\nc\nhttp://a.test/\nt\nhttp://a.test/\n");
    Show();
    EXPECT_TRUE(server.requestLines().isEmpty());
    EXPECT_FALSE(form->UpdateCheckRunning());
    EXPECT_EQ(form->Label3->text(), ""); // no site to link to

    form->CheckUpdate1->trigger();
    ASSERT_EQ(DialogHooks::shownMessages().size(), 1);
    EXPECT_TRUE(DialogHooks::shownMessages()[0].startsWith("No update service is configured."));

    // Three ways to the same guide: the title bar button, the menu item and the report window's
    // help button. Without a domain all of them open the local file.
    form->XP_ButtonSmall2->click();
    form->Help1->trigger();
    form->FormReport->CVKButtonSmall3Click();
    const QUrl guide = QUrl::fromLocalFile(QString::fromStdString(program.withSeparator() + "help/index.html"));
    EXPECT_EQ(DialogHooks::openedUrls(), (QList<QUrl>{guide, guide, guide}));
    EXPECT_TRUE(server.requestLines().isEmpty());
    EXPECT_TRUE(form->isVisible());
}

// With no program set to open pages, each help button says where the page
// is, so it can be opened by hand.
TEST_F(UpdateCheckWindow, HelpThatNothingOpensNamesThePage)
{
    struct Case {
        const char *domain;
        QString page; // empty: the guide in the program folder
    };
    // The case without a domain has to come first: the settings file that SetDomain() writes stays
    // in the program folder for the passes after it.
    const Case cases[] = {
        {"", {}},
        {kDomain, "http://www.example.test/how-to-transfer-song-from-ipad-to-computer.html"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.domain);
        server.setAnswer(200, "");
        if (*c.domain)
            SetDomain(c.domain);
        Show();
        // Comes after Show(), so that only the help pages are refused. The main window's button
        // and the report's button are each clicked once, which gives the two equal messages below.
        DialogHooks::setUrlsOpen(false);
        QTest::mouseClick(form->XP_ButtonSmall2, Qt::LeftButton);
        form->FormReport->ShowModeless();
        QTest::mouseClick(form->FormReport->CVKButtonSmall3, Qt::LeftButton);
        form->FormReport->close();
        const QString page =
            c.page.isEmpty() ? QString::fromStdString(program.withSeparator() + "help/index.html") : c.page;
        const QString said = "No program could open the help page; please open it yourself:\n" + page;
        EXPECT_EQ(DialogHooks::shownMessages(), (QStringList{said, said}));
        form->FormClose();
        // The old window has to be gone before the next pass builds another on the same folders.
        form.reset();
        DialogHooks::arm();
    }
}

TEST_F(UpdateCheckWindow, AutomaticRequestNamesTheSettingsFileAndTheLanguage)
{
    SetDomain(kDomain);
    SetLanguage("de");
    server.setAnswer(200, "");
    Show();
    ASSERT_EQ(server.requestLines().size(), 1);
    const QByteArray line = server.requestLines()[0];
    // The language code becomes the host's first label in place of "www", and is sent again as a8
    // in the query.
    EXPECT_TRUE(line.startsWith("GET http://de.example.test/update.php?\?=")) << line.toStdString();
    // Cuts the address out of "GET <address> HTTP/...": 4 skips "GET ", and the last blank ends
    // it. If that blank is at position 50, the address is the 46 characters from position 4.
    const QByteArray address = line.mid(4, line.lastIndexOf(' ') - 4);
    EXPECT_EQ(QueryOf(address),
              "a1=a&a2=t&a3=9&a4=ipdesp.dll*" + core::FileDigestHex(program / "ipdesp.dll") + "?&a8=de");
    ExpectUntouched(); // an empty body is no reply
}

TEST_F(UpdateCheckWindow, SixLinesWithNoNewsSetTheLinkLabelOnly)
{
    SetDomain(kDomain);
    // The first flag is 0, so the fifth and sixth lines are ignored, while the label still takes
    // its text and address from the third and fourth.
    server.setAnswer(200, "0\n0\nVisit us\nhttp://www.example.test/visit\nx\ny\n");
    Show();
    EXPECT_EQ(form->Label3->text(), "Visit us");
    EXPECT_FALSE(form->PanelInfo->isVisible());
    EXPECT_TRUE(form->isVisible());

    // A click on the label opens its address.
    const QPoint inside(5, 5);
    QTest::mouseClick(form->Label3, Qt::LeftButton, {}, inside);
    EXPECT_EQ(DialogHooks::openedUrls(), (QList<QUrl>{QUrl("http://www.example.test/visit")}));
    EXPECT_TRUE(DialogHooks::shownMessages().isEmpty());
}

TEST_F(UpdateCheckWindow, NewVersionShowsTheNoticeUntilRemindMeLaterOrOk)
{
    SetDomain(kDomain);
    const QByteArray reply = "1\n0\nVisit us\nhttp://www.example.test/\nVersion 2 is out\nhttps://www.example.test/get\n";
    server.setAnswer(200, reply);
    Show();
    ASSERT_TRUE(form->PanelInfo->isVisible());
    EXPECT_EQ(form->PanelInfoTitle->text(), "Version 2 is out");

    form->ButtonInfoCancel->click();
    EXPECT_FALSE(form->PanelInfo->isVisible());
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(DialogHooks::openedUrls().isEmpty());

    // Hands the same text straight to the window instead of asking the server again; the notice
    // must come back after having been put off.
    form->UpdateReply(reply.toStdString());
    ASSERT_TRUE(form->PanelInfo->isVisible());
    form->ButtonInfoOK->click();
    EXPECT_EQ(DialogHooks::openedUrls(), (QList<QUrl>{QUrl("https://www.example.test/get")}));
    EXPECT_TRUE(ClosesSoon());
}

// With both flags at 1 there is no notice to put off: the window shows the message, opens the
// request page in the browser and closes by itself.
TEST_F(UpdateCheckWindow, RequiredUpdateTellsOpensTheManualRequestAndCloses)
{
    SetDomain(kDomain);
    server.setAnswer(200, "1\n1\nc\nhttp://www.example.test/\nt\nhttp://www.example.test/get\n");
    Show();
    EXPECT_EQ(DialogHooks::shownMessages(), QStringList{kRequiredUpdate});
    ASSERT_EQ(DialogHooks::openedUrls().size(), 1);
    const QByteArray manual = DialogHooks::openedUrls()[0].toEncoded();
    EXPECT_TRUE(manual.startsWith("http://www.example.test/update.php?\?=")) << manual.toStdString();
    // a2 is "w" in the request meant for the browser and "t" in the automatic one; the rest of the
    // beginning is the same.
    EXPECT_TRUE(QueryOf(manual).starts_with("a1=a&a2=w&a3=9&a4=ipdesp.dll*")) << QueryOf(manual);
    EXPECT_TRUE(ClosesSoon());
    EXPECT_EQ(server.requestLines().size(), 1); // the manual request goes to the browser only
}

class UnsafeAddress : public UpdateCheckWindow, public testing::WithParamInterface<const char *> {};

TEST_P(UnsafeAddress, IsNeverOpened)
{
    // The address stands in both places of the reply, so the click on the label and the click on
    // the notice each get their chance to open it.
    const std::string address = GetParam();
    SetDomain(kDomain);
    server.setAnswer(200, QByteArray::fromStdString("1\n0\nVisit us\n" + address + "\nNews\n" + address + "\n"));
    Show();
    ASSERT_TRUE(form->PanelInfo->isVisible());
    form->Label3Click();
    QTest::mouseClick(form->PanelInfoTitle, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(DialogHooks::openedUrls().isEmpty());
    EXPECT_TRUE(ClosesSoon()); // "Ok" still closes
}

INSTANTIATE_TEST_SUITE_P(Replies, UnsafeAddress,
                         testing::Values("file:///etc/passwd", "/usr/bin/xterm", "xterm -e sh", "smb://host/share",
                                         "javascript:alert(1)"),
                         [](const testing::TestParamInfo<const char *> &info) {
                             // Test names may hold only letters, digits and underscores, so the
                             // index has to stand for the address.
                             return std::to_string(info.index);
                         });

enum class Failure { NoServer, HttpError, Slow, FiveLines };

class FailedCheck : public UpdateCheckWindow, public testing::WithParamInterface<Failure> {};

TEST_P(FailedCheck, LeavesEverythingAsItWas)
{
    SetDomain(kDomain);
    // Declared outside the switch so that the dead proxy is still set when Show() sends the
    // request.
    std::optional<testsupport::ProxyEnvironment> nowhere;
    switch (GetParam()) {
    case Failure::NoServer: {
        // Listening on port 0 makes the system pick a free port. Once closed, nobody answers there
        // and the connection is refused at once.
        QTcpServer closed;
        closed.listen(QHostAddress::LocalHost, 0);
        const QByteArray address = "http://127.0.0.1:" + QByteArray::number(closed.serverPort());
        closed.close();
        nowhere.emplace(address);
        break;
    }
    case Failure::HttpError:
        // The body is a complete required update, so the status 500 alone has to make the window
        // ignore it.
        server.setAnswer(500, "1\n1\nc\nhttp://a.test/\nt\nhttp://a.test/\n");
        break;
    case Failure::Slow:
        // No answer ever comes, so the check ends only when the 300 ms of fetchTimeout are over.
        server.setBehaviour(LoopbackHttpServer::Behaviour::Silent);
        break;
    case Failure::FiveLines:
        // Complete but for the sixth line. A reply that is cut short must be dropped whole, even
        // though its two flags ask for an update.
        server.setAnswer(200, "1\n1\nc\nhttp://a.test/\nt\n");
        break;
    }
    Show();
    ExpectUntouched();
}

INSTANTIATE_TEST_SUITE_P(Checks, FailedCheck,
                         testing::Values(Failure::NoServer, Failure::HttpError, Failure::Slow, Failure::FiveLines),
                         [](const testing::TestParamInfo<Failure> &info) {
                             switch (info.param) {
                             case Failure::NoServer: return "NoServer";
                             case Failure::HttpError: return "HttpError";
                             case Failure::Slow: return "Slow";
                             case Failure::FiveLines: return "FiveLines";
                             }
                             return "";
                         });

TEST_F(UpdateCheckWindow, ReplyAfterTheWindowClosedIsDropped)
{
    ASSERT_TRUE(ShowWithTheReplyHeld());
    // The window is closed but not destroyed, so the check can still finish and its widgets can
    // still be read. The held reply is a required update, which would show a message if it were
    // taken in.
    form->close();
    server.releaseHeld();
    WaitForCheck();
    EXPECT_FALSE(form->PanelInfo->isVisible());
    EXPECT_TRUE(DialogHooks::shownMessages().isEmpty());
    EXPECT_TRUE(DialogHooks::openedUrls().isEmpty());
}

TEST_F(UpdateCheckWindow, WindowDestroyedWhileAReplyIsHandedOverDoesNotWaitForIt)
{
    ASSERT_TRUE(ShowWithTheReplyHeld());
    server.releaseHeld();
    // The thread now waits in its send for this thread, which serves no events.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    // Sleeps instead of using qWaitFor, which would serve events and so deliver the reply; the
    // test needs it stuck halfway. The deadline keeps a lost reply from looping for good.
    while (!form->UpdateThread->ReplyInFlight() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    ASSERT_TRUE(form->UpdateThread->ReplyInFlight());
    form.reset(); // a hang here is the fault
    EXPECT_TRUE(DialogHooks::shownMessages().isEmpty());
}

TEST_F(UpdateCheckWindow, ReplyMessageFromAnyoneElseIsIgnored)
{
    SetDomain(kDomain);
    server.setAnswer(200, "");
    Show();
    std::atomic<bool> sent = false;
    std::thread other([&] {
        // The text is a required update in perfect form, sent to the real window, so only its
        // sender can be the reason to ignore it.
        platform::sendTextMessage(form->WindowHandle(), 0x0500, 0, 0, "1\n1\nc\nhttp://a.test/\nt\nhttp://a.test/\n");
        sent = true;
    });
    // The sender waits until this thread handles its message, so events are served first and
    // join() comes after; joining at once would leave both waiting for each other. The join also
    // precedes the ASSERT, because destroying a joinable std::thread ends the program.
    const bool answered = QTest::qWaitFor([&] { return sent.load(); }, 10000);
    other.join();
    ASSERT_TRUE(answered);
    ExpectUntouched();
}

TEST_F(UpdateCheckWindow, NoticePanelIsDraggedWithinTheWindowOnly)
{
    SetDomain(kDomain);
    server.setAnswer(200, "");
    Show();
    form->UpdateReply("1\n0\nc\nhttp://www.example.test/\nNews\nhttps://www.example.test/get\n");
    ASSERT_TRUE(form->PanelInfo->isVisible());
    QWidget *title = form->PanelInfoTitle;
    // Positions are given on the screen and mapped anew for each event, because the title moves
    // with the panel. As in real Qt events, a move names no button of its own and carries the held
    // one in buttons.
    const auto send = [&](QEvent::Type type, QPoint global, Qt::MouseButtons buttons) {
        QMouseEvent event(type, title->mapFromGlobal(global), global,
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(title, &event);
    };
    const QPoint grab = title->mapToGlobal(QPoint(10, 10));
    send(QEvent::MouseButtonPress, grab, Qt::LeftButton);
    // Far outside the window, so the panel has to stop with its lower right corner in the
    // window's; the opposite move then has to stop at (0, 0).
    send(QEvent::MouseMove, grab + QPoint(5000, 5000), Qt::LeftButton);
    EXPECT_EQ(form->PanelInfo->pos(),
              QPoint(form->width() - form->PanelInfo->width(), form->height() - form->PanelInfo->height()));
    send(QEvent::MouseMove, grab - QPoint(5000, 5000), Qt::LeftButton);
    EXPECT_EQ(form->PanelInfo->pos(), QPoint(0, 0));
    send(QEvent::MouseButtonRelease, grab - QPoint(5000, 5000), Qt::NoButton);
    // A drag is no click: nothing opened, still open.
    EXPECT_TRUE(DialogHooks::openedUrls().isEmpty());
    EXPECT_TRUE(form->isVisible());
}

} // namespace
