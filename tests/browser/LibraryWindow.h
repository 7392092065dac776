#pragma once

#include "browser/FrmMain.h"
#include "support/DatabaseBuilder.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

// The real main window on a program folder of its own (no connector, no
// device library: dialogs are answered by the hooks), with a library loaded
// the way message "1" loads one: from a database file built by the test.
class LibraryWindow : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The window's options: the test's folder as program folder.
    TFormMainOptions Options() const;
    // Shows the window, active, and waits until it is on the screen.
    void Show();
    // Closes the window the way the close button does, and opens it again
    // on the same program folder; whileClosed runs in between.
    void Reopen(const std::function<void()> &whileClosed = {});
    std::string SettingsFile() const { return (folder / "ipdesp.dll").string(); }

    // Writes the library as the plain database copy and lets the window read it.
    void Load(const testsupport::LibrarySpec &library);
    // The device went away (message "4").
    void Detach();

    QString Status() const;
    // Column texts of the grid's data rows, top to bottom.
    std::vector<std::string> GridColumn(int column) const;
    std::vector<std::string> Titles() const { return GridColumn(1); }
    // The song ids (column 11) of the marked rows, in grid order.
    std::vector<std::string> MarkedSongIds() const;

    testsupport::TempFolder folder;
    std::unique_ptr<TFormMain> window;
};

// A song of a test library.
testsupport::SongSpec Song(std::int32_t id, std::u16string title, std::u16string album = {},
                           std::u16string artist = {}, std::u16string fileType = u"MPEG audio file");
// Four songs whose albums and artists repeat in other case ("Blue" and
// "blue", "Ann" and "ann"), over two file types and one without a type.
std::vector<testsupport::SongSpec> CaseVariedSongs();
