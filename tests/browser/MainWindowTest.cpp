// The main window with the real connector and simulated iPads: the road of
// a device attach, the messages from outside, the device-support check and
// the close.
#include "MainWindowFixture.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QWindow>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>

#include "MessageTestSupport.h"
#include "browser/DialogHooks.h"
#include "browser/MainWindowMessages.h"
#include "controls/TCVKProgressBar.h"
#include "controls/TITunesStringGrid.h"
#include "controls/TXP_ButtonSmall.h"
#include "controls/TsPanel.h"
#include "platform/ProfileFile.h"

namespace {

const QString kConnected = QStringLiteral("iPad connected, reading data...");

// Sends from a thread without windows and serves the window meanwhile.
std::optional<std::intptr_t> sendFromOutside(const std::function<std::optional<std::intptr_t>()> &send)
{
    // The send blocks until the window answers, and the window answers only while this thread runs
    // its loop, hence the second thread. If the wait runs out of patience, the failure is noted,
    // but get() still blocks until the send returns.
    auto answer = std::async(std::launch::async, send);
    EXPECT_TRUE(MainWindowFixture::waitUntil(
        [&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    return answer.get();
}

} // namespace

using DeviceAttach = MainWindowFixture;

TEST_F(DeviceAttach, ShowsTheConnectTextThenTheSongCountAndADetachKeepsTheStatus)
{
    TFormMain &window = openWindow();
    EXPECT_EQ(window.Notifier->Caption(), QStringLiteral("Waiting For iPad"));
    // Waits for the connector before the iPad appears, so the attach is seen by a running
    // connector.
    ASSERT_TRUE(waitUntil([&] { return connectorWindowExists(); }));

    plugIn("ipad-1", songs(12));
    ASSERT_TRUE(waitUntil([&] { return window.Notifier->Caption() == "12 files found in your iPad."; }))
        << window.Notifier->Caption().toStdString();
    const QStringList shown = statusTexts();
    ASSERT_TRUE(shown.contains(kConnected));
    // Compares the first connect text with the last song count, so the order holds even if either
    // text was set more than once.
    EXPECT_LT(shown.indexOf(kConnected), shown.lastIndexOf("12 files found in your iPad."));
    EXPECT_TRUE(window.LibraryLoaded);
    EXPECT_EQ(window.iPad->GetSongCount(), 12);

    unplug("ipad-1");
    ASSERT_TRUE(waitUntil([&] { return !window.LibraryLoaded; }));
    // The detach clears LibraryLoaded but leaves the caption, so the old count is still expected
    // here.
    EXPECT_EQ(window.Notifier->Caption(), "12 files found in your iPad.");
}

// The connector's trace is for whoever traces the channel, not for the
// terminal that started the window.
TEST_F(DeviceAttach, TheConnectorsTraceStaysOutOfOurOutput)
{
    const std::filesystem::path captured = root / "stdout";
    // Empties the buffer into the real output first, or earlier test output would land in the
    // captured file and fail the comparison at the end.
    std::fflush(stdout);
    const int ours = ::dup(STDOUT_FILENO);
    // Close-on-exec applies to this descriptor only. The copy that dup2 makes on standard output
    // does not carry the flag, so the connector inherits that one.
    const int file = ::open(captured.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(file, 0);
    ::dup2(file, STDOUT_FILENO); // what the connector started now inherits
    TFormMain &window = openWindow();
    // What this process itself buffered while the window was made goes into the file too, before
    // standard output is turned back.
    std::fflush(stdout);
    ::dup2(ours, STDOUT_FILENO);
    ::close(ours);
    ::close(file);
    EXPECT_EQ(window.Link().ConnectorStreams, platform::ChildStreams::ErrorsOnly);

    plugIn("ipad-1", songs(2)); // its database fetch is traced
    ASSERT_TRUE(waitUntil([&] { return window.LibraryLoaded; }));
    std::ifstream in(captured);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "");
}

TEST_F(DeviceAttach, AMissingDatabaseCopyEmptiesTheLibraryInsteadOfShowingTheLastDevice)
{
    TFormMain &window = openWindow();
    plugIn("ipad-1", songs(5));
    ASSERT_TRUE(waitUntil([&] { return window.LibraryLoaded && window.iPad->GetSongCount() == 5; }));
    unplug("ipad-1");
    ASSERT_TRUE(waitUntil([&] { return !window.LibraryLoaded; }));

    plugIn("ipad-2", {}); // no database on it: the fetch fails
    // A device without a database still ends with LibraryLoaded set, so the flag alone proves
    // nothing. The count does: 5 would mean that the first iPad's songs are still shown.
    ASSERT_TRUE(waitUntil([&] { return window.LibraryLoaded; }));
    EXPECT_EQ(window.iPad->GetSongCount(), 0);
}

// An empty library and one that cannot be read are told apart: the status
// line says which, and the log why.
TEST_F(DeviceAttach, ALibraryThatCannotBeReadIsSaidNotShownAsEmpty)
{
    TFormMain &window = openWindow();
    // One way to spoil a library. The serial also names the device's folder, and damage receives
    // the path where iTunesDB belongs, with its folder already created.
    struct Case {
        const char *serial;
        std::function<void(const std::filesystem::path &database)> damage;
        const char *logged; // the start of the log entry
    };
    const Case cases[] = {
        {"refused by the connector",
         [](const std::filesystem::path &database) { std::filesystem::create_symlink("/etc/passwd", database); },
         "LibraryUnreadable:/iTunes_Control/iTunes/iTunesDB: "},
        {"refused by the loader",
         [](const std::filesystem::path &database) {
             // A compressed database whose remainder does not inflate.
             std::string bytes = "mhbd";
             // The 4 tag bytes, 4 bytes holding 0x20 and 24 zeros add up to 32 bytes, which is
             // 0x20. The text that cannot be inflated starts right behind them. The length 4 is
             // passed because the literal contains NULs.
             bytes += std::string("\x20\0\0\0", 4) + std::string(24, '\0') + "not deflate data";
             std::ofstream(database.parent_path() / "iTunesCDB", std::ios::binary) << bytes;
         },
         "LoadCompressedDatabase:"},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.serial);
        // Each case starts from a good iPad with five songs, so the count of 0 expected later
        // cannot simply be left over from the start.
        plugIn("ipad-1", songs(5));
        ASSERT_TRUE(waitUntil([&] { return window.LibraryLoaded && window.iPad->GetSongCount() == 5; }));
        unplug("ipad-1");
        ASSERT_TRUE(waitUntil([&] { return !window.LibraryLoaded; }));

        // The damage is done before the device is plugged in, so the first read already meets it.
        const std::filesystem::path database = writer.rootFolder(test.serial) / "iTunes_Control/iTunes/iTunesDB";
        std::filesystem::create_directories(database.parent_path());
        test.damage(database);
        ASSERT_TRUE(writer.plugIn(test.serial, testsupport::iPadSettings(0)));
        ASSERT_TRUE(waitUntil([&] { return window.Notifier->Caption() == "The iPad's library could not be read."; }))
            << window.Notifier->Caption().toStdString();
        EXPECT_EQ(window.iPad->GetSongCount(), 0);
        const platform::ProfileFile log(programFolder / "apcesp.cnt");
        const std::vector<std::string> keys = log.keys("Error Log");
        ASSERT_FALSE(keys.empty());
        // The second case finds the first one's entry in the same log, so only the last key is
        // looked at. Just the beginning is compared, as the rest of the entry gives the reason.
        EXPECT_TRUE(log.readString("Error Log", keys.back(), "").starts_with(test.logged))
            << log.readString("Error Log", keys.back(), "");
        unplug(test.serial);
        ASSERT_TRUE(waitUntil([&] { return !window.LibraryLoaded; }));
    }
}

using OutsideMessages = MainWindowFixture;

TEST_F(OutsideMessages, SetTheProgressAndTheStatusButABareNumberIsNeverTakenForText)
{
    TFormMain &window = openWindow();
    const platform::WindowHandle target = window.WindowHandle();
    ASSERT_NE(target, 0u);

    // The maximum is sent before the position, so 40 is set within a range that already reaches
    // 250.
    sendFromOutside([&] { return platform::sendMessage(target, mainwindow::kSetProgressMax, 250, 0); });
    sendFromOutside([&] { return platform::sendMessage(target, mainwindow::kSetProgressPosition, 40, 0); });
    EXPECT_EQ(window.ProgressBarItunes->Max(), 250);
    EXPECT_EQ(window.ProgressBarItunes->Position(), 40);

    sendFromOutside([&] {
        return platform::sendTextMessage(target, mainwindow::kShowStatusText, 0, 0, "Hello from outside");
    });
    EXPECT_EQ(window.Notifier->Caption(), "Hello from outside");
    // Another program's pointer means nothing here.
    const auto answer = sendFromOutside(
        [&] { return platform::sendMessage(target, mainwindow::kShowStatusText, 0xDEADBEEF, 0); });
    // The message has to be answered even though its number is ignored: an empty answer would mean
    // that the send failed.
    EXPECT_TRUE(answer.has_value());
    EXPECT_EQ(window.Notifier->Caption(), "Hello from outside");
}

// The window sends to a peer, and the peer sends back before it answers. Each side then waits for
// the other, so the window must handle incoming messages during its own send or neither would get
// on.
TEST_F(OutsideMessages, ArriveNestedWhileTheWindowWaitsInASendOfItsOwn)
{
    TFormMain &window = openWindow();
    const platform::WindowHandle self = window.WindowHandle();
    // A peer that, while it handles our message, sends "6" back to us.
    WindowThread peer("Peer", "peer", [self](auto, std::uint32_t, auto, auto) {
        // The literal holds the digit, the written NUL and the terminator the language adds, which
        // makes the 3 bytes passed here.
        platform::sendCopyData(self, 0, 0, std::string_view("6\0", 3));
        return std::intptr_t{0};
    });
    ASSERT_TRUE(window.Link().send(peer.handle(), "ping"));
    // The loop is not run in between: the nested "6" must have been handled by the time send
    // returned.
    EXPECT_EQ(window.Notifier->Caption(), kConnected);
}

using DeviceSupport = MainWindowFixture;

TEST_F(DeviceSupport, MissingSupportNamesUsbmuxdOpensItsPageAndStartsNoConnector)
{
    // Removed before the window is made, because the check belongs to its start.
    std::filesystem::remove(programFolder / "libcorviskdevice.so");
    openWindow();
    ASSERT_EQ(DialogHooks::shownMessages().size(), 1);
    EXPECT_TRUE(DialogHooks::shownMessages().front().contains("usbmuxd"));
    ASSERT_EQ(DialogHooks::openedUrls().size(), 1);
    EXPECT_TRUE(DialogHooks::openedUrls().front().toString().contains("usbmuxd"));
    // The condition is never true, so this just serves the loop for 300 ms and gives a wrongly
    // started connector time to show up. The result is ignored on purpose.
    waitUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_EQ(connectorProcesses(), 0);
}

// How the close is asked for.
struct CloseRoad {
    const char *name;
    std::function<void(TFormMain &)> close;
};

void PrintTo(const CloseRoad &c, std::ostream *os)
{
    *os << c.name;
}


// MainWindowFixture already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class Close : public MainWindowFixture, public testing::WithParamInterface<CloseRoad> {};

TEST_P(Close, EndsTheRealConnectorWithinSecondsAndWritesTheSettings)
{
    TFormMain &window = openWindow();
    ASSERT_TRUE(waitUntil([&] { return connectorWindowExists() && connectorProcesses() == 1; }));
    // The widths are read while the window is still open, to be compared with what the close
    // writes.
    std::vector<int> widths;
    for (int n = 0; n < 12; ++n)
        widths.push_back(window.SongGridColumnWidth(n));

    // Once the close returns, the window is hidden and the connector's own window is gone, while
    // its process may take up to five seconds more to end. The form still owns the closed window,
    // so its members can be read.
    GetParam().close(window);
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(connectorWindowExists());
    EXPECT_TRUE(waitUntil([&] { return connectorProcesses() == 0; }, std::chrono::seconds(5)));
    EXPECT_EQ(window.iPad, nullptr);

    const platform::ProfileFile settings(programFolder / "ipdesp.dll");
    // The default of -1 makes a missing key fail instead of passing as some width.
    for (int n = 0; n < 12; ++n)
        EXPECT_EQ(settings.readInteger("COLWIDTH", std::to_string(n), -1), widths[n]) << "column " << n;
}

INSTANTIATE_TEST_SUITE_P(
    Roads, Close,
    testing::Values(CloseRoad{"CloseButton", [](TFormMain &window) { window.XP_ButtonSmall3->click(); }},
                    CloseRoad{"WindowSystem",
                              [](TFormMain &window) {
                                  // What the platform delivers for a close request
                                  // of the window system (the window's close box, a
                                  // session ending).
                                  QCloseEvent request;
                                  // The event goes to the QWindow, as it would from the platform,
                                  // and Qt carries it on to the widget. This is Qt's
                                  // windowHandle(), not the WindowHandle() to which the message
                                  // tests send.
                                  QCoreApplication::sendEvent(window.windowHandle(), &request);
                              }}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(DeviceAttach, ACloseRightAfterTheStartStillEndsTheConnectorThatIsStartingUp)
{
    // Nothing waits for the connector here, so the close may meet it half started. The process
    // count is checked without any patience: close itself must have seen to its end.
    openWindow().close();
    EXPECT_EQ(connectorProcesses(), 0);
}

TEST_F(DeviceAttach, TheCloseButtonDuringARunAsksAndNoLeavesTheRunGoing)
{
    TFormMain &window = openWindow();
    // Each file holds 3 << 20 = 3,145,728 bytes and every chunk read pauses 300 ms, which keeps
    // the copy running while the button is clicked twice.
    plugIn("ipad-1", songs(2), 3 << 20, 300);
    ASSERT_TRUE(waitUntil([&] { return window.LibraryLoaded && window.iPad->GetSongCount() == 2; }));
    for (int row = 1; row < window.AdvStringGridSong->RowCount(); ++row)
        window.AdvStringGridSong->SetRowSelected(row, true);
    // The answer to the file dialog is set before the copy starts, since the dialog comes up
    // inside the click handler.
    DialogHooks::setNextFileName(QString::fromStdString((root / "out.mp3").string()));
    window.ButtonCopyClick();
    ASSERT_TRUE(window.CopyInProgress());

    // Set before the click, because the question is asked and answered while the click is handled.
    DialogHooks::setNextAnswer(QMessageBox::No);
    window.XP_ButtonSmall3->click();
    EXPECT_EQ(DialogHooks::shownMessages().last(), "Ignore copying file and quit (keep already copied file)?");
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.CopyInProgress());
    EXPECT_EQ(connectorProcesses(), 1);

    DialogHooks::setNextAnswer(QMessageBox::Yes);
    window.XP_ButtonSmall3->click();
    EXPECT_FALSE(window.isVisible());
    // After Yes the connector must be gone when the click returns, even with a copy under way.
    EXPECT_EQ(connectorProcesses(), 0);
}
