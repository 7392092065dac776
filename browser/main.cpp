// corvisk, the main window: creates TFormMain (which starts the connector)
// and runs Qt's loop until the window closes.
#include <QApplication>
#include <QMessageBox>
#include <QSocketNotifier>

#include "DesktopIdentity.h"
#include "FrmMain.h"
#include "RunningWindow.h"
#include "Version.h"
#include "platform/BrokenPipes.h"
#include "platform/TerminationSignals.h"

#include <cstdio>
#include <memory>
#include <optional>
#include <string_view>

namespace {

constexpr char kUsage[] =
    "Usage: corvisk [--help | --version]\n"
    "Shows the songs and videos on an attached iPad, narrows them by artist, album,\n"
    "playlist, file type or search words, and copies the marked ones into a folder.\n"
    "The user guide is help/index.html in the program folder; corvisk-copy does the\n"
    "same from the command line.\n"
    "\n"
    "  --help      print this text\n"
    "  --version   print the version\n";

// The exit status of a request that is answered on stdout instead of opening
// the window; nothing when the window is to open. Before Qt, so these work
// without a display. Qt's own options are left for Qt.
std::optional<int> AnswerWithoutWindow(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--version") {
            std::printf("corvisk %s\n", kVersion);
            return 0;
        }
        if (argument == "--help" || argument == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
    }
    return std::nullopt;
}

} // namespace

int main(int argc, char *argv[])
{
    if (const std::optional<int> status = AnswerWithoutWindow(argc, argv))
        return *status;
    // Started from a pipe whose reader goes (corvisk | head), we keep running
    // and still end the connector on close.
    platform::ignoreBrokenPipes();
    QApplication application(argc, argv);
    SetDesktopIdentity();
    // Before the end requests are taken in: until a window of ours exists,
    // a request to end ends the process as usual.
    switch (BringRunningWindowToFront()) {
    case TRunningMainWindow::Window:
        return 0;
    case TRunningMainWindow::OtherProgram:
        // Its connector talks to it alone; ours would stop it on closing.
        QMessageBox::information(nullptr, QStringLiteral("Olvarn Corvisk"),
                                 QStringLiteral("corvisk-copy is using the iPad. Open the window again when it has "
                                                "finished."));
        return 1;
    case TRunningMainWindow::None:
        break;
    }
    // A request to end from outside the window (the session ending, kill)
    // takes the road of the close button, so the connector ends with us.
    // Taken in from before the connector starts.
    const int endRequestDescriptor = platform::terminationSignalDescriptor();
    TFormMain form;
    std::unique_ptr<QSocketNotifier> endRequests;
    if (endRequestDescriptor >= 0) {
        endRequests = std::make_unique<QSocketNotifier>(endRequestDescriptor, QSocketNotifier::Read);
        QObject::connect(endRequests.get(), &QSocketNotifier::activated, &form, [&form] {
            if (platform::takeTerminationSignals())
                form.close();
        });
    }

    form.show();
    return QApplication::exec();
}
