// The copy options of TFormMain: the "Copy Options..." dialog, shown with
// an example from the grid. The settings file keeps them (FrmMainSettings.cpp).
#include "FrmMain.h"

#include "CopyOptionsDialog.h"
#include "SaveFolderDialog.h"
#include "SongGridRows.h"
#include "controls/TITunesStringGrid.h"
#include "platform/LocalText.h"

namespace {

// The row whose song the example shows: the first marked song, else the
// first song of the grid; -1 when the grid shows none.
int ExampleRow(const TITunesStringGrid &grid)
{
    const auto holdsSong = [&](int row) { return !grid.CellEmpty(TSongGridRows::kSongIdColumn, row); };
    for (const int row : grid.SelectedRows())
        if (holdsSong(row))
            return row;
    for (int row = grid.FixedRows(); row < grid.RowCount(); ++row)
        if (holdsSong(row))
            return row;
    return -1;
}

} // namespace

void TFormMain::CopyOptions1Click()
{
    TSong song;
    std::string title;
    const int row = ExampleRow(*AdvStringGridSong);
    const bool fromGrid =
        row >= 0 && iPad &&
        iPad->FindSongById(AdvStringGridSong->Cell(TSongGridRows::kSongIdColumn, row).toInt(), song);
    if (fromGrid) {
        title = AdvStringGridSong->Cell(TSongGridRows::kTitleColumn, row).toStdString();
    } else {
        song = CopyOptionsDialog::MadeUpExample();
        title = platform::utf16ToLocal(song.Title);
    }
    const QString folder = SaveFolderDialog::startFolder(QString::fromStdString(LastCopyFolder));

    auto *dialog = new CopyOptionsDialog(CopySettings, std::move(song), std::move(title), folder, this);
    connect(dialog, &QDialog::accepted, this, [this, dialog] { CopySettings = dialog->settings(); });
    connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
    // open, not exec: no loop of its own, so nothing of the window runs
    // nested inside this routine while the dialog is up.
    dialog->open();
}
