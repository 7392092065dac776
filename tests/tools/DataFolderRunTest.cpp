// The programs in a program folder that their user cannot write, as an
// installed program is: the window and corvisk-copy show the iPad's songs,
// and every file a run writes lands in the user's own folders.
#include <QProcess>
#include <QProcessEnvironment>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/LocalText.h"
#include "platform/ProfileFile.h"
#include "support/SimulatedIPad.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

constexpr const char *kSerial = "ipad-1";
// The limit for each wait, not for a whole test: runWindowUntil may spend it once on the text and
// again on the ending.
constexpr int kPatienceMs = 60000;
// Who runs the programs when the test runs as the superuser, who can write
// any folder.
constexpr int kOtherUser = 65534;

// Permission bits do not stop the superuser, so a read-only program folder would prove nothing;
// the fixture then gives the user folder to kOtherUser and runs the programs as that user.
bool runsAsSuperuser() { return ::geteuid() == 0; }

// Every file below folder, relative to it.
std::vector<std::string> filesBelow(const fs::path &folder)
{
    std::vector<std::string> files;
    for (const auto &entry : fs::recursive_directory_iterator(folder))
        files.push_back(fs::relative(entry.path(), folder).string());
    // The iterator's order is unspecified; sorted, two listings of the same tree compare equal.
    // Folders are listed too, and names only, so changed content does not show.
    std::sort(files.begin(), files.end());
    return files;
}

// Builds a program folder that the programs' user cannot write and a user folder beside it, then
// runs the programs with HOME and the XDG folders pointing into the latter. The tests compare
// filesBelow(programFolder) with shipped to see that no run added or removed a file there.
class DataFolderRun : public testing::Test {
protected:
    DataFolderRun()
        : programFolder(root / "program"), user(root / "user"), config(user / "config"), cache(user / "cache"),
          writer(programFolder)
    {
    }

    void SetUp() override
    {
        fs::create_directories(programFolder / "devices");
        for (const auto &[from, name] : {std::pair{WINDOW_PROGRAM, "corvisk"}, {COPY_PROGRAM, "corvisk-copy"},
                                         {CONNECTOR_PROGRAM, "corvisklink"}, {SIM_DEVICE_LIBRARY, "libcorviskdevice.so"}})
            fs::copy_file(from, programFolder / name);
        testsupport::LibrarySpec library;
        // Ids 100 to 102; for i = 1 the song is 101, "Song B", at
        // :iTunes_Control:Music:F00:SB.mp3. The tests expect this count of three in the listing
        // and in the window's status.
        for (int i = 0; i < 3; ++i)
            library.songs.push_back({.id = 100 + i,
                                     .title = u"Song " + std::u16string(1, char16_t(u'A' + i)),
                                     .location = u":iTunes_Control:Music:F00:S" + std::u16string(1, char16_t(u'A' + i)) +
                                                 u".mp3"});
        ASSERT_TRUE(testsupport::writeLibrary(writer, kSerial, library, testsupport::DatabaseForm::Plain,
                                              [](std::size_t) { return std::string("song"); }));
        ASSERT_TRUE(writer.plugIn(kSerial, testsupport::iPadSettings(0)));
        fs::create_directories(user / "runtime");
        fs::permissions(user / "runtime", fs::perms::owner_all);
        if (runsAsSuperuser()) {
            // The other user may pass through our folder and owns its own.
            fs::permissions(root.path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
            // The iterator does not yield user itself, hence the separate chown after the loop.
            // The program folder stays the superuser's.
            for (const auto &entry : fs::recursive_directory_iterator(user))
                ASSERT_EQ(::chown(entry.path().c_str(), kOtherUser, kOtherUser), 0);
            ASSERT_EQ(::chown(user.c_str(), kOtherUser, kOtherUser), 0);
        } else {
            fs::permissions(programFolder, fs::perms::owner_read | fs::perms::owner_exec, fs::perm_options::replace);
        }
        // Taken last, once the programs and the simulated iPad are in place, so that a later
        // difference comes from a run.
        shipped = filesBelow(programFolder);
    }

    void TearDown() override
    {
        // Entries of a folder without write permission cannot be deleted, so it is given back
        // before root goes.
        if (!runsAsSuperuser())
            fs::permissions(programFolder, fs::perms::owner_all, fs::perm_options::replace);
    }

    // Starts program of the program folder as a user who cannot write it.
    void start(QProcess &process, const std::string &program, const QStringList &arguments,
               const QProcessEnvironment &extra = {})
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", QString::fromStdString(user.string()));
        environment.insert("XDG_CONFIG_HOME", QString::fromStdString(config.string()));
        environment.insert("XDG_CACHE_HOME", QString::fromStdString(cache.string()));
        environment.insert("CORVISK_RUNTIME_DIR", QString::fromStdString((user / "runtime").string()));
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("QT_LOGGING_RULES", "corvisk.status=true");
        // Applied last, so that a test can replace one of the settings above, such as
        // XDG_CACHE_HOME.
        for (const QString &name : extra.keys())
            environment.insert(name, extra.value(name));
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(QString::fromStdString(user.string()));
        const QString file = QString::fromStdString((programFolder / program).string());
        if (runsAsSuperuser()) {
            // setpriv replaces itself with the program, so processId() is the program's own and
            // SIGTERM reaches it. --clear-groups drops the superuser's supplementary groups, and
            // -- keeps arguments such as --list from being read as setpriv's own.
            process.start("setpriv", QStringList{"--reuid=" + QString::number(kOtherUser),
                                                 "--regid=" + QString::number(kOtherUser), "--clear-groups", "--",
                                                 file} +
                                         arguments);
        } else {
            process.start(file, arguments);
        }
        ASSERT_TRUE(process.waitForStarted());
    }

    // Runs the window until its status line says text, then ends it as the
    // session does; what it wrote to stderr.
    std::string runWindowUntil(const std::string &text, const QProcessEnvironment &extra = {})
    {
        QProcess window;
        start(window, "corvisk", {}, extra);
        std::string err;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPatienceMs);
        // Ends on the text, the deadline or the window's own exit. err keeps growing, so a text
        // split between two reads is still found, and the short wait below lets the other two
        // conditions be checked about every 100 ms.
        while (err.find(text) == std::string::npos && std::chrono::steady_clock::now() < deadline &&
               window.state() == QProcess::Running) {
            window.waitForReadyRead(100);
            err += window.readAllStandardError().toStdString();
        }
        ::kill(static_cast<pid_t>(window.processId()), SIGTERM);
        const bool ended = window.waitForFinished(kPatienceMs);
        err += window.readAllStandardError().toStdString();
        // EXPECT, as gtest's ASSERT macros need a function that returns void.
        EXPECT_TRUE(ended) << err;
        EXPECT_NE(err.find(text), std::string::npos) << err;
        return err;
    }

    testsupport::TempFolder root;
    const fs::path programFolder;
    const fs::path user;
    const fs::path config;
    const fs::path cache;
    devicelib::SimDeviceWriter writer;
    std::vector<std::string> shipped;
};

TEST_F(DataFolderRun, AProgramFolderTheUserCannotWriteStaysAsShipped)
{
    QProcess copy;
    start(copy, "corvisk-copy", {"--list"});
    ASSERT_TRUE(copy.waitForFinished(kPatienceMs));
    EXPECT_EQ(copy.exitCode(), 0) << copy.readAllStandardError().toStdString();
    const std::string listed = copy.readAllStandardOutput().toStdString();
    // One record a line, and EscapeField leaves no raw newline in a title, so three newlines mean
    // three songs.
    EXPECT_EQ(std::count(listed.begin(), listed.end(), '\n'), 3) << listed;

    // An unusable language code is logged: the log shows where it goes.
    {
        platform::ProfileFile registry(config / "olvarn-corvisk" / "registry.ini");
        ASSERT_TRUE(registry.writeString("Software\\Olvarn Corvisk", "LA", "no code!"));
        if (runsAsSuperuser()) {
            // Made by this process, both belong to the superuser; without the chown the window
            // could not write its settings into the folder.
            for (const fs::path &made : {config / "olvarn-corvisk", config / "olvarn-corvisk" / "registry.ini"})
                ASSERT_EQ(::chown(made.c_str(), kOtherUser, kOtherUser), 0);
        }
    }
    runWindowUntil("3 files found in your iPad.");

    EXPECT_EQ(filesBelow(programFolder), shipped);
    // Despite its name a settings file, which ProfileFile opens just as it does registry.ini.
    const fs::path settings = config / "olvarn-corvisk" / "ipdesp.dll";
    EXPECT_TRUE(fs::exists(settings));
    EXPECT_TRUE(fs::exists(config / "olvarn-corvisk" / "apcesp.cnt"));
    EXPECT_TRUE(fs::exists(cache / "olvarn-corvisk" / "idba.ant"));

    // A second start reads the saved settings (and saves what it read).
    {
        platform::ProfileFile saved(settings);
        ASSERT_TRUE(saved.writeInteger("COLWIDTH", "1", 123));
        if (runsAsSuperuser()) {
            ASSERT_EQ(::chown(settings.c_str(), kOtherUser, kOtherUser), 0);
        }
    }
    runWindowUntil("3 files found in your iPad.");
    // The default 0 would show a missing key, so 123 means that the value outlived the window's
    // start and end. The lambda runs only on failure, to show the file.
    EXPECT_EQ(platform::ProfileFile(settings).readInteger("COLWIDTH", "1", 0), 123) << [&] {
        std::ifstream in(settings);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    EXPECT_EQ(filesBelow(programFolder), shipped);
}

// No success without the data: a copy that cannot be written is said, and no
// library is announced for it.
TEST_F(DataFolderRun, ADataFolderThatCannotBeWrittenIsSaid)
{
    // A plain file where the cache folder should be: making olvarn-corvisk below it fails with
    // ENOTDIR for whichever user runs the program, which gives the "Not a directory" expected
    // below.
    std::ofstream(user / "not a folder") << "x";
    if (runsAsSuperuser()) {
        ASSERT_EQ(::chown((user / "not a folder").c_str(), kOtherUser, kOtherUser), 0);
    }
    QProcessEnvironment unusableCache;
    unusableCache.insert("XDG_CACHE_HOME", QString::fromStdString((user / "not a folder").string()));

    QProcess copy;
    start(copy, "corvisk-copy", {"--list"}, unusableCache);
    ASSERT_TRUE(copy.waitForFinished(kPatienceMs));
    const std::string err = copy.readAllStandardError().toStdString();
    // TCopyCommand::LibraryUnavailable says the reason and finishes with csNoIPad before ListSongs
    // is reached, hence the empty stdout checked below.
    EXPECT_EQ(copy.exitCode(), 3) << err;
    EXPECT_NE(err.find("cannot save the iPad's music library: " + (user / "not a folder").string() +
                       "/olvarn-corvisk/idba.ant: Not a directory"),
              std::string::npos)
        << err;
    EXPECT_EQ(copy.readAllStandardOutput().toStdString(), "");

    runWindowUntil("Cannot save the iPad's library: ", unusableCache);
    EXPECT_EQ(filesBelow(programFolder), shipped);
}

} // namespace
