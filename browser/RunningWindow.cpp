#include "RunningWindow.h"

#include <chrono>

#include "MainWindowMessages.h"
#include "channel/Channel.h"
#include "platform/WindowMessages.h"

namespace {

// A window answers at once; one that does not within this is hung, and is
// still not to be shared.
constexpr std::chrono::seconds kAnswerLimit{5};

} // namespace

TRunningMainWindow BringRunningWindowToFront()
{
    const platform::WindowHandle running = platform::findWindow(channel::kMainWindowClass, channel::kMainWindowTitle);
    if (running == 0)
        return TRunningMainWindow::None;
    // Only a window answers 1; corvisk-copy answers what it does not know with 0.
    const auto answer = platform::sendMessageWithin(running, mainwindow::kBringToFront, 0, 0, kAnswerLimit);
    if (!answer)
        return platform::windowExists(running) ? TRunningMainWindow::OtherProgram : TRunningMainWindow::None;
    return *answer == 1 ? TRunningMainWindow::Window : TRunningMainWindow::OtherProgram;
}
