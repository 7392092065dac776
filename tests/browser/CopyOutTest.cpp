#include <QAction>
#include <QAbstractItemView>
#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QRegularExpression>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "browser/DialogHooks.h"
#include "browser/FrmMain.h"
#include "browser/FrmReport.h"
#include "browser/MainWindowMessages.h"
#include "browser/RunningWindow.h"
#include "browser/SaveFolderDialog.h"
#include "controls/TCVKButton.h"
#include "controls/TCVKProgressBar.h"
#include "controls/TITunesStringGrid.h"
#include "controls/TXP_ButtonSmall.h"
#include "controls/TsPanel.h"
#include "core/TMessageThread.h"
#include "platform/LocalText.h"
#include "platform/ProfileFile.h"
#include "MessageTestSupport.h"
#include "channel/Channel.h"
#include "support/FileBytes.h"
#include "support/QtLoop.h"
#include "support/SimulatedIPad.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

constexpr const char *kSerial = "ipad-1";

struct Song {
    std::string title;
    std::string bytes;
};

// The main window offscreen in a program folder of its own, with the real
// connector beside it and a simulated iPad holding songs, its library read;
// every dialog answered through the hooks, the report answered at once.
class CopyOutTest : public testing::Test {
protected:
    CopyOutTest() : programFolder(root / "program"), outFolder(root / "out"), writer(programFolder) {}

    void SetUp() override
    {
        fs::create_directories(programFolder / "devices");
        fs::create_directories(outFolder);
        fs::copy_file(CONNECTOR_PROGRAM, programFolder / "corvisklink");
        fs::copy_file(SIM_DEVICE_LIBRARY, programFolder / "libcorviskdevice.so");
        ::setenv("CORVISK_RUNTIME_DIR", (root / "runtime").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
        DialogHooks::arm();
        DialogHooks::setAnswerReportAtOnce(true);
    }

    void TearDown() override
    {
        if (form)
            form->FormClose();
        form.reset();
        EXPECT_TRUE(core::TMessageThread::WaitForAll(std::chrono::seconds(60)));
        DialogHooks::disarm();
        ::unsetenv("XDG_CONFIG_HOME");
        ::unsetenv("CORVISK_RUNTIME_DIR");
    }

    static std::string location(std::size_t index) { return ":iTunes_Control:Music:F00:S" + std::to_string(index) + ".mp3"; }

    // Plugs in an iPad with these songs and opens the window on it.
    void open(const std::vector<Song> &deviceSongs, int readDelayMs = 0,
              std::vector<dbwriter::Playlist> playlists = {})
    {
        songs = deviceSongs;
        testsupport::LibrarySpec library;
        library.playlists = std::move(playlists);
        for (std::size_t i = 0; i < songs.size(); ++i) {
            library.songs.push_back({.id = static_cast<std::int32_t>(1000 + i),
                                     .title = platform::localToUtf16(songs[i].title),
                                     .location = platform::localToUtf16(location(i)),
                                     .details = {.FileSize = static_cast<std::uint32_t>(songs[i].bytes.size())}});
        }
        ASSERT_TRUE(testsupport::writeLibrary(writer, kSerial, library, testsupport::DatabaseForm::Plain,
                                              [&](std::size_t i) { return songs[i].bytes; }));
        ASSERT_TRUE(writer.plugIn(kSerial, testsupport::iPadSettings(readDelayMs)));

        TFormMain::Options options;
        options.programDir = programFolder.string() + "/";
        form = std::make_unique<TFormMain>(options);
        form->show();
        ASSERT_TRUE(waitFor([&] { return form->LibraryLoaded && form->iPad->GetSongCount() == int(songs.size()); }));
    }

    // Runs Qt's loop until done() holds; false after a minute.
    static bool waitFor(const std::function<bool()> &done)
    {
        return testsupport::serveQtUntil(done, std::chrono::seconds(60));
    }

    // Marks the grid rows of the songs with these indexes.
    void mark(const std::vector<std::size_t> &indexes)
    {
        TITunesStringGrid &grid = *form->AdvStringGridSong;
        for (const std::size_t index : indexes)
            for (int row = 1; row < grid.RowCount(); ++row)
                if (grid.Cell(TSongGridRows::kSongIdColumn, row).toInt() == static_cast<int>(1000 + index))
                    grid.SetRowSelected(row, true);
    }

    // Copy into the out folder (the dialog's name itself is not used).
    void clickCopy()
    {
        DialogHooks::setNextFileName(QString::fromStdString((outFolder / "any name.mp3").string()));
        form->ButtonCopyClick();
    }

    QString reportCell(int column, int row) const { return form->FormReport->Reporter->Cell(column, row); }
    // The report's path column, top to bottom.
    QStringList reportPaths() const
    {
        QStringList paths;
        for (int row = 1; row < form->FormReport->Reporter->RowCount(); ++row)
            paths << reportCell(1, row);
        return paths;
    }
    // Every entry of the error log, in file order.
    std::vector<std::string> logEntries() const
    {
        const platform::ProfileFile log(programFolder / "apcesp.cnt");
        std::vector<std::string> entries;
        for (const std::string &key : log.keys("Error Log"))
            entries.push_back(log.readString("Error Log", key, ""));
        return entries;
    }
    std::vector<std::string> outFiles() const { return testsupport::fileNamesIn(outFolder); }
    std::string out(const std::string &name) const { return (outFolder / name).string(); }
    QString status() const { return form->Notifier->Caption(); }
    bool outFolderEmpty() const { return fs::is_empty(outFolder); }

    testsupport::TempFolder root;
    const fs::path programFolder;
    const fs::path outFolder;
    devicelib::SimDeviceWriter writer;
    std::vector<Song> songs;
    std::unique_ptr<TFormMain> form;
};

TEST_F(CopyOutTest, CopyWithNothingMarkedShowsAMessageAndNoDialog)
{
    open({{"Yesterday", testsupport::patternBytes(100)}});
    clickCopy();
    EXPECT_EQ(DialogHooks::shownMessages(),
              QStringList{"You had not select any song to transfer. Please click on songs to select."});
    EXPECT_FALSE(form->CopyInProgress());
}

TEST_F(CopyOutTest, MarkedSongsLandInFilesNamedAfterTheirTitlesAndTheReportListsThem)
{
    open({{"Yesterday", testsupport::patternBytes(200000, 1)},
          {"Unmarked", testsupport::patternBytes(100, 2)},
          {"Yesterday", testsupport::patternBytes(1500000, 3)},
          {"Let It Be?", testsupport::patternBytes(300, 4)}});
    mark({0, 2, 3});
    clickCopy();
    // The first request is out at once.
    EXPECT_EQ(DialogHooks::shownMessages(), QStringList{"Select Directory..."});
    EXPECT_EQ(status(), "Copying 1 of 3 files:Yesterday");
    EXPECT_EQ(form->ButtonCopy->Caption(), "Stop");
    ASSERT_TRUE(waitFor([&] { return form->FormReport->Showings() == 1; }));

    EXPECT_EQ(status(), "Copy Finished");
    EXPECT_EQ(form->ButtonCopy->Caption(), "Copy");
    EXPECT_EQ(form->ProgressBarItunes->Position(), 0);
    const std::vector<std::string> expected = {out("Yesterday.mp3"), out("Yesterday(1).mp3"), out("Let It Be.mp3")};
    const std::vector<std::size_t> copied = {0, 2, 3};
    ASSERT_EQ(form->FormReport->Reporter->RowCount(), 4);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(reportCell(0, int(i) + 1).toStdString(), songs[copied[i]].title);
        EXPECT_EQ(reportCell(1, int(i) + 1).toStdString(), expected[i]);
        EXPECT_TRUE(testsupport::fileHolds(expected[i], songs[copied[i]].bytes));
    }
    EXPECT_FALSE(fs::exists(out("Unmarked.mp3")));
    // Emptied once the report has closed.
    EXPECT_TRUE(form->CopyRun().Entries().empty());
    // The report's help button opens the help page.
    form->FormReport->CVKButtonSmall3->click();
    EXPECT_EQ(DialogHooks::openedUrls().size(), 1);
}

// While a song is written the bar moves with its bytes, not only when the
// song is done, and the figures beside it say how far the run has come.
TEST_F(CopyOutTest, ProgressFollowsTheBytesWrittenAndShowsItsFigures)
{
    open({{"One", testsupport::patternBytes(6 << 20, 1)},
          {"Two", testsupport::patternBytes(6 << 20, 2)},
          {"Three", testsupport::patternBytes(6 << 20, 3)}},
         200);
    mark({0, 1, 2});
    DialogHooks::setNextFileName(QString::fromStdString(out("any name.mp3")));
    QTest::mouseClick(form->ButtonCopy, Qt::LeftButton);
    ASSERT_TRUE(form->CopyInProgress());
    EXPECT_TRUE(form->ProgressBarItunes->isVisible());
    EXPECT_TRUE(form->ProgressFigures->isVisible());

    // Songs done of all, bytes done of all (3 x 6 MiB), then the time left.
    const QRegularExpression figures(R"(^(\d) of 3, [\d.]+ [kM]?B of 18\.9 MB(, \d+:\d\d left)?$)");
    ASSERT_TRUE(waitFor([&] { return form->ProgressBarItunes->Position() > 0 || !form->CopyInProgress(); }));
    // The bar moved while the first song was still being written.
    EXPECT_EQ(status().toStdString(), "Copying 1 of 3 files:One");
    EXPECT_LT(form->ProgressBarItunes->Position(), 33);
    QRegularExpressionMatch match = figures.match(form->ProgressFigures->text());
    ASSERT_TRUE(match.hasMatch()) << form->ProgressFigures->text().toStdString();
    EXPECT_EQ(match.captured(1), "0");

    // Never backwards; once the rate says something, the time left.
    int lastPosition = 0;
    bool backwards = false;
    ASSERT_TRUE(waitFor([&] {
        if (!form->CopyInProgress())
            return true;
        backwards = backwards || form->ProgressBarItunes->Position() < lastPosition;
        lastPosition = form->ProgressBarItunes->Position();
        return form->ProgressFigures->text().endsWith(" left");
    }));
    match = figures.match(form->ProgressFigures->text());
    ASSERT_TRUE(match.hasMatch()) << form->ProgressFigures->text().toStdString();
    EXPECT_FALSE(match.captured(2).isEmpty());

    ASSERT_TRUE(waitFor([&] { return form->FormReport->Showings() == 1; }));
    EXPECT_FALSE(backwards);
    EXPECT_EQ(status(), "Copy Finished");
    EXPECT_FALSE(form->ProgressFigures->isVisible());
    EXPECT_FALSE(form->ProgressBarItunes->isVisible());
}

// The save dialog as a person meets it: Qt's own dialog, driven by keys and
// clicks while the run waits for it.
class CopyOutDialogTest : public CopyOutTest {
protected:
    // Copy, with drive working the real dialog.
    void clickCopyWith(std::function<void(QFileDialog &)> drive)
    {
        DialogHooks::setRealSaveDialog([this, drive](QFileDialog &dialog) {
            dialogFolderAtOpen = dialog.directory().absolutePath();
            // What a window manager does for a new modal dialog; the
            // offscreen platform leaves it to the test.
            QApplication::setActiveWindow(&dialog);
            drive(dialog);
            // A drive that failed half-way must not leave the test waiting.
            if (dialog.isVisible())
                dialog.reject();
        });
        QTest::mouseClick(form->ButtonCopy, Qt::LeftButton);
    }
    void rememberFolder(const fs::path &folder)
    {
        platform::ProfileFile settings(programFolder / "ipdesp.dll");
        ASSERT_TRUE(settings.writeString("CopyOut", "LastFolder", folder.string()));
    }
    std::string rememberedFolder() const
    {
        return platform::ProfileFile(programFolder / "ipdesp.dll").readString("CopyOut", "LastFolder", "");
    }
    static QLineEdit *nameBox(QFileDialog &dialog) { return dialog.findChild<QLineEdit *>("fileNameEdit"); }
    static QPushButton *saveButton(QFileDialog &dialog)
    {
        return dialog.findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::Save);
    }
    // Keys go where a person's typing goes: the focus of the active window.
    static QWidget *typingGoesTo()
    {
        QWidget *window = QApplication::activeWindow();
        return window ? window->focusWidget() : nullptr;
    }
    static void type(const QString &text) { QTest::keyClicks(typingGoesTo(), text); }
    static void press(Qt::Key key) { QTest::keyClick(typingGoesTo(), key); }
    QString q(const fs::path &path) const { return QString::fromStdString(path.string()); }

    QString dialogFolderAtOpen;
    bool overwriteAsked = false;
};

// A typed folder and Enter goes into the folder and gives the song's name
// back, selected: Enter again copies there (a file of that name is not
// replaced and not asked about), and the next letter would replace the name
// rather than lengthen the folder's.
TEST_F(CopyOutDialogTest, TypedFolderAndEnterGoesThereWithTheNameSelectedAndEnterAgainCopiesThere)
{
    open({{"Yesterday", testsupport::patternBytes(300, 1)}});
    std::ofstream(outFolder / "Yesterday.mp3") << "old";
    mark({0});
    clickCopyWith([&](QFileDialog &dialog) {
        // Typing replaces the proposed name: it opens selected.
        ASSERT_EQ(typingGoesTo(), nameBox(dialog));
        EXPECT_EQ(nameBox(dialog)->selectedText(), "Yesterday.mp3");
        type(q(outFolder));
        press(Qt::Key_Return);
        ASSERT_TRUE(waitFor([&] { return nameBox(dialog)->text() == "Yesterday.mp3"; })) << nameBox(dialog)->text().toStdString();
        EXPECT_EQ(dialog.directory().absolutePath(), q(outFolder));
        EXPECT_EQ(nameBox(dialog)->selectedText(), "Yesterday.mp3");
        EXPECT_TRUE(dialog.isVisible());
        // An overwrite question would come up modally over the dialog.
        QTimer::singleShot(0, &dialog, [this] {
            if (auto *question = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                overwriteAsked = true;
                question->reject();
            }
        });
        press(Qt::Key_Return);
        EXPECT_FALSE(dialog.isVisible());
    });
    EXPECT_FALSE(overwriteAsked);
    EXPECT_EQ(form->Notifier->Detail(), "into " + q(outFolder));
    ASSERT_TRUE(waitFor([&] { return form->FormReport->Showings() == 1; }));
    EXPECT_TRUE(testsupport::fileHolds(out("Yesterday(1).mp3"), songs[0].bytes));
    EXPECT_TRUE(testsupport::fileHolds(out("Yesterday.mp3"), "old"));
    EXPECT_EQ(form->Notifier->Detail(), "");
}

// A double click into a folder leaves Save enabled, with the name filled in,
// and Save copies into that folder.
TEST_F(CopyOutDialogTest, SaveInsideAFolderEnteredByDoubleClickCopiesThere)
{
    rememberFolder(root.path());
    open({{"Yesterday", testsupport::patternBytes(300, 1)}});
    mark({0});
    clickCopyWith([&](QFileDialog &dialog) {
        auto *list = dialog.findChild<QAbstractItemView *>("listView");
        auto *model = dialog.findChild<QFileSystemModel *>();
        ASSERT_TRUE(list && model);
        QModelIndex entry;
        ASSERT_TRUE(waitFor([&] {
            entry = model->index(q(outFolder));
            return entry.isValid() && list->visualRect(entry).isValid();
        }));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(entry).center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(entry).center());
        ASSERT_TRUE(waitFor([&] { return dialog.directory().absolutePath() == q(outFolder); }));
        EXPECT_EQ(nameBox(dialog)->text(), "Yesterday.mp3");
        ASSERT_TRUE(saveButton(dialog)->isEnabled());
        QTest::mouseClick(saveButton(dialog), Qt::LeftButton);
    });
    ASSERT_TRUE(waitFor([&] { return form->FormReport->Showings() == 1; }));
    EXPECT_TRUE(testsupport::fileHolds(out("Yesterday.mp3"), songs[0].bytes));
}

// The dialog opens where the last run went, so Enter on what it proposes
// copies there again; the folder is remembered only once a run starts into it.
TEST_F(CopyOutDialogTest, EnterOnTheDefaultsCopiesIntoTheFolderOfTheLastRun)
{
    const fs::path other = root / "other";
    fs::create_directories(other);
    rememberFolder(outFolder);
    open({{"Yesterday", testsupport::patternBytes(300, 1)}});
    mark({0});

    // Cancelled: nothing remembered.
    clickCopyWith([&](QFileDialog &dialog) {
        dialog.setDirectory(q(other));
        press(Qt::Key_Escape);
    });
    EXPECT_EQ(dialogFolderAtOpen, q(outFolder));
    EXPECT_FALSE(form->CopyInProgress());

    clickCopyWith([&](QFileDialog &) { press(Qt::Key_Return); });
    EXPECT_EQ(dialogFolderAtOpen, q(outFolder));
    ASSERT_TRUE(waitFor([&] { return form->FormReport->Showings() == 1; }));
    EXPECT_TRUE(testsupport::fileHolds(out("Yesterday.mp3"), songs[0].bytes));

    // The next run goes elsewhere; the window's close keeps that folder.
    mark({0});
    clickCopyWith([&](QFileDialog &) {
        type(q(other / "Yesterday.mp3"));
        press(Qt::Key_Return);
    });
    ASSERT_TRUE(waitFor([&] { return form->FormReport->Showings() == 2; }));
    EXPECT_TRUE(fs::exists(other / "Yesterday.mp3"));
    form->FormClose();
    EXPECT_EQ(rememberedFolder(), other.string());
}

// The dialog proposes the name the copy takes: a title that would hide the
// file, or end in what Windows drops, is cleaned alike in both.
TEST_F(CopyOutDialogTest, ProposedNameIsTheNameTheCopyTakes)
{
    rememberFolder(outFolder);
    open({{".Intro. ", testsupport::patternBytes(300, 1)}});
    mark({0});
    clickCopyWith([&](QFileDialog &dialog) {
        EXPECT_EQ(nameBox(dialog)->text(), "Intro.mp3");
        press(Qt::Key_Return);
    });
    ASSERT_TRUE(waitFor([&] { return form->FormReport->Showings() == 1; }));
    EXPECT_TRUE(testsupport::fileHolds(out("Intro.mp3"), songs[0].bytes));
    EXPECT_EQ(testsupport::fileNamesIn(outFolder), std::vector<std::string>{"Intro.mp3"});
}

// Where the dialog opens before any run, and when the remembered folder is gone.
TEST(SaveFolderDialogStart, IsTheLastFolderElseMusicElseHomeNeverTheProgramFolder)
{
    testsupport::TempFolder home;
    const QByteArray oldHome = qgetenv("HOME");
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", QByteArray::fromStdString(home.path().string()));
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString((home.path() / "config").string()));
    const auto q = [](const fs::path &path) { return QString::fromStdString(path.string()); };
    const fs::path last = home.path() / "songs";
    const fs::path music = home.path() / "Music";

    EXPECT_EQ(SaveFolderDialog::startFolder({}), q(home.path()));
    EXPECT_EQ(SaveFolderDialog::startFolder(q(last)), q(home.path())); // gone
    fs::create_directories(music);
    EXPECT_EQ(SaveFolderDialog::startFolder(q(last)), q(music));
    EXPECT_EQ(SaveFolderDialog::startFolder({}), q(music));
    fs::create_directories(last);
    EXPECT_EQ(SaveFolderDialog::startFolder(q(last)), q(last));

    qputenv("HOME", oldHome);
    if (oldConfig.isEmpty())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", oldConfig);
}

TEST_F(CopyOutTest, StopDuringTheFirstSongReportsEverySongTerminated)
{
    open({{"One", testsupport::patternBytes(4 << 20, 1)}, {"Two", testsupport::patternBytes(100, 2)}}, 100);
    mark({0, 1});
    clickCopy();
    ASSERT_TRUE(waitFor([&] { return testsupport::beingWritten(out("One.mp3")); }));

    // Copy during a run only resets the progress bar.
    form->ProgressBarItunes->setPosition(40);
    form->CopyoutSongClick();
    EXPECT_EQ(form->ProgressBarItunes->Position(), 0);
    EXPECT_EQ(DialogHooks::shownMessages().size(), 1); // the save dialog, once
    EXPECT_EQ(form->CopyRun().Entries().size(), 2u);

    DialogHooks::setNextAnswer(QMessageBox::Yes);
    form->ButtonCopyClick(); // it reads "Stop"
    EXPECT_EQ(DialogHooks::shownMessages().back(), "Stop copy file?");
    EXPECT_EQ(form->ButtonCopy->Caption(), "Copy");
    EXPECT_FALSE(form->CopyInProgress());
    ASSERT_TRUE(waitFor([&] { return form->FormReport->Showings() == 1; }));

    EXPECT_EQ(status(), "Copy Terminated");
    EXPECT_EQ(reportCell(1, 1), "Copy Terminated");
    EXPECT_EQ(reportCell(1, 2), "Copy Terminated");
    EXPECT_TRUE(outFolderEmpty());
}

TEST_F(CopyOutTest, StopAnsweredNoLeavesTheRunGoing)
{
    open({{"One", testsupport::patternBytes(2 << 20, 1)}}, 100);
    mark({0});
    clickCopy();
    DialogHooks::setNextAnswer(QMessageBox::No);
    form->ButtonCopyClick();
    EXPECT_TRUE(form->CopyInProgress());
    EXPECT_EQ(form->ButtonCopy->Caption(), "Stop");
    ASSERT_TRUE(waitFor([&] { return form->FormReport->Showings() == 1; }));
    EXPECT_EQ(reportCell(1, 1).toStdString(), out("One.mp3"));
}

TEST_F(CopyOutTest, UnpluggedDuringTheThirdOfFiveSongsTheReportIsShownOnce)
{
    std::vector<Song> five;
    for (int n = 1; n <= 5; ++n)
        five.push_back({"Song " + std::to_string(n), testsupport::patternBytes(3 << 20, n)});
    open(five, 100);
    mark({0, 1, 2, 3, 4});
    clickCopy();
    ASSERT_TRUE(waitFor([&] { return testsupport::beingWritten(out("Song 3.mp3")); }));
    ASSERT_TRUE(writer.unplug(kSerial));
    ASSERT_TRUE(waitFor([&] { return form->FormReport->Showings() == 1; }));
    // Late replies of the lost run change nothing.
    ASSERT_TRUE(waitFor([] { return core::TMessageThread::WaitForAll(std::chrono::milliseconds(0)); }));
    QCoreApplication::processEvents();

    EXPECT_EQ(form->FormReport->Showings(), 1);
    EXPECT_EQ(status(), "Lost iPad Connection");
    EXPECT_EQ(reportCell(1, 2).toStdString(), out("Song 2.mp3"));
    for (int row = 3; row <= 5; ++row)
        EXPECT_EQ(reportCell(1, row), "Lost iPad Connection.");
}

// A Copy right after a Stop must not start a run that would take the stopped
// run's late confirmation for its own: Copy waits until the connector has
// confirmed the Stop, and every song is then copied once.
TEST_F(CopyOutTest, CopyRightAfterStopWaitsForTheStopToBeConfirmed)
{
    open({{"One", testsupport::patternBytes(3 << 20, 1)},
          {"Two", testsupport::patternBytes(100, 2)},
          {"Three", testsupport::patternBytes(100, 3)}},
         300);
    mark({0, 1, 2});
    clickCopy();
    ASSERT_TRUE(waitFor([&] { return testsupport::beingWritten(out("One.mp3")); }));
    DialogHooks::setNextAnswer(QMessageBox::Yes);
    QTest::mouseClick(form->ButtonCopy, Qt::LeftButton); // it reads "Stop"
    // The Stop is taken in between two slow reads and confirmed right after;
    // on a machine loaded enough, the confirmation may come within the click.
    if (!form->CopyRun().StopPending())
        GTEST_SKIP() << "the connector confirmed the Stop within the click";

    // Copy at once, by the button and by the menu: nothing starts.
    EXPECT_FALSE(form->ButtonCopy->isEnabled());
    QTest::mouseClick(form->ButtonCopy, Qt::LeftButton);
    form->CopyoutSongClick();
    EXPECT_EQ(DialogHooks::shownMessages(), (QStringList{"Select Directory...", "Stop copy file?"}));
    EXPECT_EQ(status(), "Stopping the copy...");

    ASSERT_TRUE(waitFor([&] { return form->FormReport->Showings() == 1; }));
    EXPECT_EQ(status(), "Copy Terminated");
    EXPECT_EQ(reportPaths(), QStringList(3, "Copy Terminated"));
    EXPECT_TRUE(form->ButtonCopy->isEnabled());
    EXPECT_TRUE(outFolderEmpty());

    // Now Copy copies, each song once.
    mark({0, 1, 2});
    DialogHooks::setNextFileName(QString::fromStdString(out("any name.mp3")));
    QTest::mouseClick(form->ButtonCopy, Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return form->FormReport->Showings() == 2; }));
    EXPECT_EQ(status(), "Copy Finished");
    EXPECT_EQ(reportPaths(), (QStringList{QString::fromStdString(out("One.mp3")), QString::fromStdString(out("Two.mp3")),
                                          QString::fromStdString(out("Three.mp3"))}));
    EXPECT_EQ(outFiles(), (std::vector<std::string>{"One.mp3", "Three.mp3", "Two.mp3"}));
}

// "Finished" counts what finished, and the log says why the rest did not.
TEST_F(CopyOutTest, RunWithFailuresSaysSoInTheStatusAndLogsEachReason)
{
    open({{"One", testsupport::patternBytes(100, 1)}, {"Gone", ""}, {"Three", testsupport::patternBytes(100, 3)}});
    mark({0, 1, 2});
    clickCopy();
    ASSERT_TRUE(waitFor([&] { return form->FormReport->Showings() == 1; }));

    EXPECT_EQ(status(), "Copy Finished: 2 of 3 copied, 1 failed");
    EXPECT_EQ(reportCell(1, 2), "Copy Failed");
    const std::vector<std::string> log = logEntries();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log.front(), "RunEnded:1 of 3 songs not copied: Gone (the file on the iPad is empty)");
}

// Entries made in the same second share a key: a run's failures and its
// playlists that could not be written go into its one entry, so neither is
// lost.
TEST_F(CopyOutTest, ARunsFailuresAndItsPlaylistProblemsShareItsOneLogEntry)
{
    open({{"One", testsupport::patternBytes(100, 1)}, {"Gone", ""}, {"Three", testsupport::patternBytes(100, 3)}}, 0,
         {{.name = u"Mix", .items = {1000, 1002}}});
    form->CopySettings.WritePlaylists = true;
    fs::create_directory(outFolder / "Mix.m3u8");
    mark({0, 1, 2});
    clickCopy();
    ASSERT_TRUE(waitFor([&] { return form->FormReport->Showings() == 1; }));

    const std::vector<std::string> log = logEntries();
    ASSERT_EQ(log.size(), 1u);
    const std::string failures = "RunEnded:1 of 3 songs not copied: Gone (the file on the iPad is empty); "
                                 "playlists not written: ";
    EXPECT_TRUE(log.front().starts_with(failures)) << log.front();
    EXPECT_NE(log.front().find("Mix.m3u8"), std::string::npos) << log.front();
}

// A folder that cannot be written is said once, before the run, instead of
// every song failing for it.
TEST_F(CopyOutTest, FolderThatCannotBeWrittenIsSaidBeforeTheRun)
{
    open({{"One", testsupport::patternBytes(100, 1)}, {"Two", testsupport::patternBytes(100, 2)}});
    std::vector<std::pair<fs::path, std::string>> folders = {{outFolder / "gone", "No such file or directory"}};
    // Permissions bind everyone but the superuser.
    if (::geteuid() != 0) {
        fs::create_directories(outFolder / "locked");
        fs::permissions(outFolder / "locked", fs::perms::owner_read | fs::perms::owner_exec);
        folders.emplace_back(outFolder / "locked", "Permission denied");
    }
    for (const auto &[folder, reason] : folders) {
        SCOPED_TRACE(folder);
        mark({0, 1});
        DialogHooks::setNextFileName(QString::fromStdString((folder / "One.mp3").string()));
        form->ButtonCopyClick();
        EXPECT_EQ(DialogHooks::shownMessages().back().toStdString(),
                  "Cannot copy into " + folder.string() + ": " + reason);
        EXPECT_FALSE(form->CopyInProgress());
        EXPECT_EQ(form->ButtonCopy->Caption(), "Copy");
        EXPECT_EQ(form->FormReport->Showings(), 0);
    }
}

// A connector that goes away mid-run ends the run as lost within a second,
// also while a Stop waits for its confirmation: no connector started since
// takes the run's requests or its Stop.
TEST_F(CopyOutTest, ConnectorGoneDuringARunEndsItAsLostAndStopNeverWaitsForIt)
{
    for (const bool stopAfterwards : {false, true}) {
        SCOPED_TRACE(stopAfterwards ? "Stop pressed after it went" : "nothing pressed");
        const int showings = form ? form->FormReport->Showings() : 0;
        if (!form)
            open({{"One", testsupport::patternBytes(4 << 20, 1)}, {"Two", testsupport::patternBytes(100, 2)}}, 100);
        else
            ASSERT_TRUE(waitFor([&] { return form->LibraryLoaded; }));
        fs::remove_all(outFolder);
        fs::create_directories(outFolder);
        mark({0, 1});
        clickCopy();
        ASSERT_TRUE(waitFor([&] { return testsupport::beingWritten(out("One.mp3")); }));
        for (const int pid : form->Link().startedConnectorProcesses())
            ::kill(pid, SIGKILL);
        if (stopAfterwards) {
            DialogHooks::setNextAnswer(QMessageBox::Yes);
            QTest::mouseClick(form->ButtonCopy, Qt::LeftButton); // it reads "Stop"
        }
        ASSERT_TRUE(waitFor([&] { return form->FormReport->Showings() == showings + 1; }));
        // A Stop pressed after the watch has seen it go finds the run ended.
        if (stopAfterwards) {
            EXPECT_TRUE(status() == "Copy Terminated" || status() == "Lost iPad Connection") << status().toStdString();
        } else {
            EXPECT_EQ(status(), "Lost iPad Connection");
        }
        EXPECT_FALSE(form->CopyInProgress());
        EXPECT_TRUE(form->ButtonCopy->isEnabled());
        EXPECT_EQ(form->ButtonCopy->Caption(), "Copy");
        if (!stopAfterwards) {
            EXPECT_EQ(reportPaths(), QStringList(2, "Lost iPad Connection."));
        }
        const std::vector<std::string> log = logEntries();
        // The run's one entry says why.
        EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string &entry) {
            return entry.starts_with("RunEnded:") && entry.find(core::kConnectorGoneReason) != std::string::npos;
        })) << testing::PrintToString(log);
        // The next run has a connector again, which finds the iPad anew.
        form->LibraryLoaded = false;
        form->FindConnector();
    }
}

// The report opens once the connector's last answer has been taken, so what
// the connector says while it is open (an iPad unplugged) reaches the window.
TEST_F(CopyOutTest, AnIPadUnpluggedWhileTheReportIsOpenReachesTheWindow)
{
    open({{"One", testsupport::patternBytes(100, 1)}});
    DialogHooks::setAnswerReportAtOnce(false);
    bool unplugged = false;
    bool detachSeenWhileOpen = false;
    QElapsedTimer patience;
    QTimer look;
    look.setInterval(20);
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (!form->FormReport->isVisible())
            return;
        if (!unplugged) {
            unplugged = writer.unplug(kSerial);
            patience.start();
        } else if (!form->LibraryLoaded || patience.hasExpired(10'000)) {
            detachSeenWhileOpen = !form->LibraryLoaded;
            form->FormReport->close();
            look.stop();
        }
    });
    look.start();
    mark({0});
    clickCopy();
    ASSERT_TRUE(waitFor([&] { return form->FormReport->Showings() == 1 && !form->FormReport->isVisible(); }));
    EXPECT_TRUE(detachSeenWhileOpen);
    EXPECT_EQ(reportCell(1, 1).toStdString(), out("One.mp3"));
}

// A second iPad plugged in mid-run is served from then on; the run reads on
// only from the iPad its songs were chosen from, so no file holds the other
// iPad's bytes under a song of the first.
TEST_F(CopyOutTest, ASecondIPadPluggedInMidRunServesNoneOfTheRunsSongs)
{
    open({{"One", testsupport::patternBytes(3 << 20, 1)},
          {"Two", testsupport::patternBytes(100, 2)},
          {"Three", testsupport::patternBytes(100, 3)}},
         100);
    testsupport::LibrarySpec library;
    for (std::size_t i = 0; i < songs.size(); ++i)
        library.songs.push_back({.id = static_cast<std::int32_t>(2000 + i),
                                 .title = u"Other",
                                 .location = platform::localToUtf16(location(i)),
                                 .details = {.FileSize = 7}});
    ASSERT_TRUE(testsupport::writeLibrary(writer, "ipad-2", library, testsupport::DatabaseForm::Plain,
                                          [](std::size_t) { return std::string("other's"); }));
    mark({0, 1, 2});
    clickCopy();
    ASSERT_TRUE(waitFor([&] { return testsupport::beingWritten(out("One.mp3")); }));
    ASSERT_TRUE(writer.plugIn("ipad-2", testsupport::iPadSettings(0)));
    ASSERT_TRUE(waitFor([&] { return form->FormReport->Showings() == 1; }));

    // The song being copied ends by what happened to it: it was read whole.
    EXPECT_EQ(reportCell(1, 1).toStdString(), out("One.mp3"));
    EXPECT_TRUE(testsupport::fileHolds(outFolder / "One.mp3", songs[0].bytes));
    EXPECT_EQ(reportCell(1, 2), "Copy Failed");
    EXPECT_EQ(reportCell(1, 3), "Copy Failed");
    EXPECT_EQ(outFiles(), std::vector<std::string>{"One.mp3"});
}

// One window per user session: a second start shows the first; a program of
// ours that answers to the window's name without being one is told apart.
TEST_F(CopyOutTest, ASecondStartBringsTheFirstWindowToTheFront)
{
    EXPECT_EQ(BringRunningWindowToFront(), TRunningMainWindow::None);
    open({});
    form->showMinimized();
    EXPECT_EQ(BringRunningWindowToFront(), TRunningMainWindow::Window);
    EXPECT_FALSE(form->isMinimized());
    form->FormClose();
    form.reset();

    WindowThread copyCommand(channel::kMainWindowClass, channel::kMainWindowTitle,
                             [](platform::WindowHandle, std::uint32_t, std::uintptr_t, std::intptr_t) -> std::intptr_t {
                                 return 0;
                             });
    EXPECT_EQ(BringRunningWindowToFront(), TRunningMainWindow::OtherProgram);
}

} // namespace
