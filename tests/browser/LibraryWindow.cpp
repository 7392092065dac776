/*
 * Runs a real main window for tests that need a library but no device. SetUp arms the dialog hooks
 * before the window is constructed, and Load then writes a database file into the test's folder
 * and has the window read it. The remaining helpers read back what the window shows. All windows
 * of one test share that folder, so settings survive a Reopen.
 */
#include "LibraryWindow.h"

#include "browser/DialogHooks.h"
#include "controls/TITunesStringGrid.h"
#include "controls/TsPanel.h"

#include <QApplication>
#include <QTest>

using namespace testsupport;

void LibraryWindow::SetUp()
{
    DialogHooks::arm();
    window = std::make_unique<TFormMain>(Options());
}

TFormMainOptions LibraryWindow::Options() const
{
    TFormMainOptions options;
    options.programDir = folder.withSeparator();
    return options;
}

void LibraryWindow::Show()
{
    window->show();
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
}

void LibraryWindow::Reopen(const std::function<void()> &whileClosed)
{
    // The closed window is still alive while whileClosed runs, and it is destroyed only after its
    // successor has been constructed. What the new window should find on disk must therefore be
    // written by close, not by the destructor.
    window->close();
    if (whileClosed)
        whileClosed();
    window = std::make_unique<TFormMain>(Options());
    Show();
}

void LibraryWindow::TearDown()
{
    // The window goes first, so a dialog raised during its destruction still meets armed hooks.
    window.reset();
    DialogHooks::disarm();
}

void LibraryWindow::Load(const LibrarySpec &library)
{
    writeFile((folder / "idba.ant").string(), plainDatabase(library));
    // Without a device library the window never learnt its data folder.
    window->iPad->SetDataFolder(folder.withSeparator());
    window->DatabaseCopied(false);
}

void LibraryWindow::Detach()
{
    window->DeviceDetached();
}

QString LibraryWindow::Status() const
{
    return window->Notifier->Caption();
}

std::vector<std::string> LibraryWindow::GridColumn(int column) const
{
    std::vector<std::string> texts;
    const TITunesStringGrid *grid = window->AdvStringGridSong;
    // Row 0 is the header: a RowCount of 3 yields the texts of rows 1 and 2.
    for (int row = 1; row < grid->RowCount(); ++row)
        texts.push_back(grid->Cell(column, row).toStdString());
    return texts;
}

std::vector<std::string> LibraryWindow::MarkedSongIds() const
{
    std::vector<std::string> ids;
    const TITunesStringGrid *grid = window->AdvStringGridSong;
    for (const int row : grid->SelectedRows())
        ids.push_back(grid->Cell(11, row).toStdString());
    return ids;
}

SongSpec Song(std::int32_t id, std::u16string title, std::u16string album, std::u16string artist,
              std::u16string fileType)
{
    return songSpec(id, std::move(title), std::move(album), std::move(artist), std::move(fileType));
}

std::vector<SongSpec> CaseVariedSongs()
{
    return {
        Song(10, u"Yesterday", u"Blue", u"Ann", u"MPEG audio file"),
        Song(11, u"Abba Song", u"Red", u"Bob", u"AAC audio file"),
        Song(12, u"Moon", u"blue", u"ann", u""),
        Song(13, u"Cloud", u"Green", u"Cy", u"MPEG audio file"),
    };
}
