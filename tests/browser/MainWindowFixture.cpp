/*
 * Builds a complete program folder around the main window and clears it up afterwards. The
 * constructor lays out files, environment, dialog hooks and log handler before openWindow makes
 * the window that starts the connector. The destructor closes the window first, then kills
 * leftover connectors and only then takes the handler and hooks away. Status texts reach the tests
 * through Qt's message handler, which collects them in one list for the whole process, so two
 * fixtures must not be alive at once.
 */
#include "MainWindowFixture.h"

#include <signal.h>
#include <unistd.h>

#include <QLoggingCategory>

#include <cstdlib>
#include <mutex>
#include <system_error>

#include "browser/DialogHooks.h"
#include "channel/Channel.h"
#include "platform/WindowMessages.h"
#include "support/QtLoop.h"

namespace fs = std::filesystem;

namespace {

// Qt calls the message handler on whichever thread logs, so the list is touched only under this
// lock.
std::mutex statusMutex;
QStringList recordedStatus;
QtMessageHandler previousHandler = nullptr;

void recordStatus(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // Status texts are recorded and go no further; messages of other categories pass on to the
    // handler that was installed before.
    if (context.category && std::string_view(context.category) == "corvisk.status") {
        const std::lock_guard lock(statusMutex);
        recordedStatus << message;
        return;
    }
    if (previousHandler)
        previousHandler(type, context, message);
}

// The process ids whose program file is file.
std::vector<pid_t> processesOf(const fs::path &file)
{
    std::vector<pid_t> found;
    std::error_code error;
    for (const auto &entry : fs::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        // A process may end during the loop or belong to another user. Its link then cannot be
        // read, the path comes back empty and matches nothing.
        std::error_code ignored;
        if (fs::read_symlink(entry.path() / "exe", ignored) == file)
            found.push_back(static_cast<pid_t>(std::stoi(name)));
    }
    return found;
}

} // namespace

MainWindowFixture::MainWindowFixture() : programFolder(root / "program"), writer(programFolder)
{
    // Creates the program folder along with devices, so the copies below have a place to go.
    fs::create_directories(programFolder / "devices");
    fs::copy_file(CONNECTOR_PROGRAM, programFolder / "corvisklink");
    fs::copy_file(SIM_DEVICE_LIBRARY, programFolder / "libcorviskdevice.so");
    // Inherited by the connector; set before any window is made.
    ::setenv("CORVISK_RUNTIME_DIR", (root / "runtime").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    DialogHooks::arm();
    {
        const std::lock_guard lock(statusMutex);
        recordedStatus.clear();
    }
    QLoggingCategory::setFilterRules(QStringLiteral("corvisk.status.debug=true"));
    previousHandler = qInstallMessageHandler(recordStatus);
}

MainWindowFixture::~MainWindowFixture()
{
    // There is no form if the test never opened one. A test may also have closed it already, so
    // close has to bear a second call.
    if (form)
        form->close();
    form.reset();
    // A connector the close could not end is not left behind.
    for (const pid_t pid : processesOf(programFolder / "corvisklink")) {
        ADD_FAILURE() << "a connector was left running";
        ::kill(pid, SIGKILL);
    }
    // Restored only after the form is gone, so that status texts set during its close are still
    // recorded.
    qInstallMessageHandler(previousHandler);
    QLoggingCategory::setFilterRules({});
    DialogHooks::disarm();
}

TFormMain &MainWindowFixture::openWindow()
{
    TFormMain::Options options;
    options.programDir = programFolder.string() + "/";
    form = std::make_unique<TFormMain>(options);
    form->show();
    return *form;
}

bool MainWindowFixture::waitUntil(const std::function<bool()> &done, std::chrono::milliseconds patience)
{
    return testsupport::serveQtUntil(done, patience);
}

void MainWindowFixture::plugIn(const std::string &serial, const testsupport::LibrarySpec &library,
                               std::size_t songBytes, int readDelayMs)
{
    // The library is written before the device is announced; otherwise the connector could look
    // for a database that is not there yet.
    if (!library.songs.empty()) {
        ASSERT_TRUE(testsupport::writeLibrary(writer, serial, library, testsupport::DatabaseForm::Compressed,
                                              [&](std::size_t) { return std::string(songBytes, 's'); }));
    }
    ASSERT_TRUE(writer.plugIn(serial, testsupport::iPadSettings(readDelayMs)));
}

void MainWindowFixture::unplug(const std::string &serial)
{
    ASSERT_TRUE(writer.unplug(serial));
}

testsupport::LibrarySpec MainWindowFixture::songs(int count)
{
    testsupport::LibrarySpec library;
    // Letters repeat after 26 songs: song 26 has id 126 but is "Song A" again, with the same
    // location as song 0. Only the ids stay distinct.
    for (int i = 0; i < count; ++i) {
        testsupport::SongSpec song;
        song.id = 100 + i;
        song.title = u"Song " + std::u16string(1, char16_t(u'A' + i % 26));
        song.location = u":iTunes_Control:Music:F00:S" + std::u16string(1, char16_t(u'A' + i % 26)) + u".mp3";
        song.artist = i % 2 ? u"Ann" : u"Bo";
        library.songs.push_back(song);
    }
    return library;
}

QStringList MainWindowFixture::statusTexts()
{
    const std::lock_guard lock(statusMutex);
    return recordedStatus;
}

int MainWindowFixture::connectorProcesses() const
{
    return static_cast<int>(processesOf(programFolder / "corvisklink").size());
}

bool MainWindowFixture::connectorWindowExists() const
{
    return platform::findWindow(channel::kConnectorClass, channel::kConnectorTitle) != 0;
}
