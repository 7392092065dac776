// The song grid of TFormMain and its menu.
#include "FrmMain.h"

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

#include <exception>
#include <string>

#include "MainWindowLayout.h"
#include "SongGridRows.h"
#include "TLogClass.h"
#include "controls/TCVKProgressBar.h"
#include "controls/TITunesStringGrid.h"
#include "controls/TSunPopupMenu.h"
#include "core/Diagnostics.h"

namespace {

// Builds the song grid, fills it through a filter and serves its two popup menus.
// CreateSongGridControls has to run first, because the other methods use the pointers it sets. A
// fill goes from DisPlaySongs through library::ListedSongs to AddSongRow, which hands the grid
// song indices rather than texts; SongRows, the grid's row source, reaches the songs through iPad.
// SongColumns records which detail columns are shown and how wide they are, and the grid's column
// count follows from it. Handlers that change the marks mostly end in ShowSelectionSummary, which
// reports the count in the status line.
constexpr int kRowHeight = 16;
constexpr int kDefaultColumnWidth = 80;

// The header texts of columns 1 to 10.
constexpr LngText kHeadings[] = {text::Title,   text::FileSize, text::Album,     text::Artist,   text::Genre,
                                 text::Filetype, text::Comment, text::EQSetting, text::Composer, text::Grouping};

// The row picture: a small note, drawn by code.
QPixmap SongRowPicture()
{
    QPixmap picture(15, 15);
    // A new QPixmap has undefined pixels, so it is cleared before anything is painted on it.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ink(58, 96, 168);
    painter.setPen(QPen(ink, 1.4));
    painter.drawLine(QPointF(6.5, 11), QPointF(6.5, 2.5));
    painter.drawLine(QPointF(6.5, 2.5), QPointF(11.5, 4));
    // Without a pen the note head is filled only; the 1.4 wide outline would make it larger than
    // its rectangle.
    painter.setPen(Qt::NoPen);
    painter.setBrush(ink);
    painter.drawEllipse(QRectF(2.2, 9.2, 5, 4));
    return picture;
}

} // namespace

void TFormMain::CreateSongGridControls()
{
    // The callback asks iPad at each call instead of keeping a span, so the row source need not be
    // rebuilt when iPad changes. Without an iPad it yields no songs.
    SongRows = std::make_unique<TSongGridRows>(
        [this] { return iPad ? iPad->GetSongs() : std::span<const TSong>(); }, SongRowPicture());

    AdvStringGridSong = new TITunesStringGrid(this);
    TITunesStringGrid *grid = AdvStringGridSong;
    grid->setObjectName(QStringLiteral("AdvStringGridSong"));
    grid->setGeometry(layout::kSongGrid);
    grid->SetColCount(SongGridColumnCount());
    grid->SetFixedRows(1);
    grid->SetRowHeight(kRowHeight);
    // The grid gets a bare pointer while SongRows keeps ownership, so whoever replaces SongRows
    // must set the row source again.
    grid->SetRowSource(SongRows.get());
    grid->setIconSize(QSize(15, 15));
    const QFont cellFont(QStringLiteral("Tahoma"), 8);
    grid->setFont(cellFont);
    QFont headerFont = cellFont;
    headerFont.setBold(true);
    grid->SetHeaderLook(QColor(166, 202, 240), headerFont);
    grid->SetBandColors(Qt::white, QColor(251, 254, 204));
    grid->SetMarkColors(QColor(197, 212, 242), Qt::black);
    grid->SetSortable(true);
    grid->SetCanSort([this](int column) { return AdvStringGridSongCanSort(column); });
    connect(grid, &TITunesStringGrid::KeyDown, this, &TFormMain::AdvStringGridSongKeyDown);
    connect(grid, &TITunesStringGrid::KeyUp, this, &TFormMain::AdvStringGridSongKeyUp);
    connect(grid, &TITunesStringGrid::MouseUp, this, &TFormMain::AdvStringGridSongMouseUp);
    connect(grid, &TITunesStringGrid::RightClickCell, this, &TFormMain::AdvStringGridSongRightClickCell);
    // The signal's point is relative to the viewport, but popup needs a screen position. The menu
    // is looked up when the signal arrives, which is why it can be created further down.
    connect(grid, &QWidget::customContextMenuRequested, this,
            [this](QPoint point) { SunPopupMenuSongs->popup(AdvStringGridSong->viewport()->mapToGlobal(point)); });
    grid->SetHeaderHasOwnMenu(true);
    connect(grid, &TITunesStringGrid::HeaderMenuRequested, this,
            [this](QPoint point) { SunPopupMenuColumns->popup(point); });
    for (const TSongGridColumns::Column &column : TSongGridColumns::kColumns)
        grid->SetColAlignment(column.column, Qt::AlignRight | Qt::AlignVCenter);

    SunPopupMenuSongs = new TSunPopupMenu(this);
    TSunPopupMenu *menu = SunPopupMenuSongs;
    CopyoutSong = menu->addItem(GetLngText(text::Copy), {});
    StopCopyOut = menu->addItem(GetLngText(text::Stop), {});
    SelectAllSong = menu->addItem(GetLngText(text::SelectAll), [this] { SelectAllSongClick(); });
    InvertSelectSong = menu->addItem(GetLngText(text::InvertSelect), [this] { InvertSelectSongClick(); });
    ClearSelectSong = menu->addItem(GetLngText(text::ClearSelect), [this] { ClearSelectSongClick(); });
    CopyOptions1 = menu->addItem(GetLngText(text::CopyOptions), [this] { CopyOptions1Click(); });
    // Made without a handler: CreateUpdateControls connects this item and Help1, and passes over a
    // null one, so these controls have to be made before it runs.
    CheckUpdate1 = menu->addItem(GetLngText(text::CheckUpdate), {});
    menu->addSeparator(); // the column break before Help
    Help1 = menu->addItem(GetLngText(text::Help), {});
    connect(menu, &TSunPopupMenu::Popup, this, &TFormMain::SunPopupMenuSongsPopup);

    SunPopupMenuColumns = new TSunPopupMenu(this);
    for (std::size_t n = 0; n < TSongGridColumns::kColumns.size(); ++n) {
        const TSongGridColumns::Column &column = TSongGridColumns::kColumns[n];
        QAction *item = SunPopupMenuColumns->addItem(GetLngText(column.heading), {});
        item->setCheckable(true);
        // QAction emits triggered for a user's choice but not for setChecked, so
        // SunPopupMenuColumnsPopup can refresh the check marks without calling ShowSongGridColumn.
        connect(item, &QAction::triggered, this,
                [this, shows = column.column](bool checked) { ShowSongGridColumn(shows, checked); });
        // Item n belongs to kColumns[n]; SunPopupMenuColumnsPopup and ApplyLngTexts rely on this
        // shared order.
        SongColumnItems[n] = item;
    }
    connect(SunPopupMenuColumns, &TSunPopupMenu::Popup, this, &TFormMain::SunPopupMenuColumnsPopup);
}

// Brings the grid to its empty state: headings, widths, one header row and one blank row.
// DisPlaySongs calls it right after ClearCells, so the headings are written anew for each fill.
void TFormMain::DisPlaySongsInit()
{
    try {
        TITunesStringGrid *grid = AdvStringGridSong;
        PlaceSongGridDetailColumns();
        grid->SetColWidth(0, 16);
        for (int column = 1; column < TSongGridRows::kFirstDetailColumn; ++column)
            grid->SetColWidth(column, SavedColumnWidth(column));
        grid->SetRowCount(2);
        grid->SetRowHeight(kRowHeight);
        // Column 0 has no entry in kHeadings, hence the shift by one: column 1 takes kHeadings[0],
        // Title, and column 10 takes kHeadings[9], Grouping.
        for (int column = 1; column <= 10; ++column)
            grid->SetCell(column, 0, GetLngText(kHeadings[column - 1]));
        grid->SetCell(TSongGridRows::kSongIdColumn, 0, QStringLiteral("songid"));
        // Width 0 hides the column, but its cells stay readable: ShowSelectionSummary uses them to
        // tell a song row from the blank one.
        grid->SetColWidth(TSongGridRows::kSongIdColumn, 0);
        // Has to follow the loop above, which has just given column 2, the file size, its saved
        // width.
        grid->SetColWidth(2, 0);
    } catch (const std::exception &error) {
        TLogClass::WriteLog(std::string("DisPlaySongsInit:") + error.what());
    }
}

// One shown detail column is enough to bring them all into the count; those not shown are then
// hidden by width 0. With none shown, the grid ends before the first of them.
int TFormMain::SongGridColumnCount() const
{
    return SongColumns.AnyShown() ? TSongGridRows::kColumnCount : TSongGridRows::kFirstDetailColumn;
}

void TFormMain::PlaceSongGridDetailColumns()
{
    TITunesStringGrid *grid = AdvStringGridSong;
    grid->SetColCount(SongGridColumnCount());
    // Beyond the count these change nothing.
    for (const TSongGridColumns::Column &column : TSongGridColumns::kColumns) {
        grid->SetCell(column.column, 0, GetLngText(column.heading));
        grid->SetColWidth(column.column, SongColumns.Shown(column.column) ? SongColumns.Width(column.column) : 0);
    }
}

// Stores the widths the user dragged. Call it before PlaceSongGridDetailColumns, which writes the
// stored widths back to the grid. Hidden columns are skipped, since their grid width of 0 would
// replace the width they should come back at.
void TFormMain::KeepSongGridDetailWidths()
{
    for (const TSongGridColumns::Column &column : TSongGridColumns::kColumns)
        if (SongColumns.Shown(column.column))
            SongColumns.SetWidth(column.column, AdvStringGridSong->ColWidth(column.column));
}

void TFormMain::ShowSongGridColumn(int column, bool shown)
{
    if (SongColumns.Shown(column) == shown)
        return;
    TITunesStringGrid *grid = AdvStringGridSong;
    if (!shown)
        SongColumns.SetWidth(column, grid->ColWidth(column)); // it comes back at this width
    // Must come before the count is compared, because SongGridColumnCount reads this state.
    // Showing the first detail column raises the count to kColumnCount; hiding the last one lowers
    // it to kFirstDetailColumn.
    SongColumns.SetShown(column, shown);
    // No other detail column is shown when the count changes; otherwise the
    // others keep the widths the user gave them.
    if (SongGridColumnCount() != grid->ColCount())
        PlaceSongGridDetailColumns();
    else
        grid->SetColWidth(column, shown ? SongColumns.Width(column) : 0);
}

void TFormMain::SunPopupMenuColumnsPopup()
{
    for (std::size_t n = 0; n < TSongGridColumns::kColumns.size(); ++n)
        SongColumnItems[n]->setChecked(SongColumns.Shown(TSongGridColumns::kColumns[n].column));
}

int TFormMain::SavedColumnWidth(int column) const
{
    // A list cut short by a damaged settings file gives the default width.
    bool number = false;
    // A missing or unreadable entry leaves number false and gives 80. A saved "0" is a valid
    // number and gives a column of width 0.
    const int width = SavedColWidths.value(column).toInt(&number);
    return number ? width : kDefaultColumnWidth;
}

namespace {

// Puts a bare comma between names, so "A" and "B" become "A,B".
std::string Joined(const std::vector<std::string> &names)
{
    std::string joined;
    for (const std::string &name : names) {
        if (!joined.empty())
            joined += ',';
        joined += name;
    }
    return joined;
}

} // namespace

void TFormMain::DisPlaySongs(TSongFilterKind kind, const std::vector<std::string> &list)
{
    QElapsedTimer clock;
    clock.start();
    TITunesStringGrid *grid = AdvStringGridSong;
    grid->BeginUpdate();
    ++SongGridFills;
    try {
        const std::span<const TSong> songs = iPad ? iPad->GetSongs() : std::span<const TSong>();
        // Worked out before the grid is cleared, so an exception here leaves the old rows
        // standing. The catch below lets EndUpdate still run after a std::exception.
        const std::vector<std::int32_t> listed = library::ListedSongs(songs, kind, list);
        grid->ClearCells();
        DisPlaySongsInit();
        if (!songs.empty())
            ShowSongsStatus(kind, list, songs.size());
        // AddSongRow uses this counter as a row count, so each fill has to start it at 0.
        SongRowsAdded = 0;
        for (const std::int32_t index : listed)
            AddSongRow(index);
    } catch (const std::exception &error) {
        TLogClass::WriteLog(std::string("DisPlaySongs:") + error.what());
    }
    grid->EndUpdate();
    qCDebug(lcTiming) << "DisPlaySongs kind" << int(kind) << ":" << SongRowsAdded << "rows in" << clock.elapsed()
                      << "ms";
}

void TFormMain::ShowSongsStatus(TSongFilterKind kind, const std::vector<std::string> &list, std::size_t songCount)
{
    // Only sfAll uses songCount, which is the number of songs on the iPad, not of rows listed.
    // sfClear and sfSearch leave the status line as it was.
    switch (kind) {
    case sfAll:
        ShowStatus(std::to_string(songCount) + ' ' + GetLngText8(text::FilesFound));
        break;
    case sfAlbums:
        ShowStatus("Files in album " + Joined(list));
        break;
    case sfArtists:
        ShowStatus("Files by artist " + Joined(list));
        break;
    case sfSongIds:
        ShowStatus(std::string_view("Files in playlist"));
        break;
    case sfFileTypes:
        // A blank type would read " Files".
        if (list.empty() || list.front().empty())
            ShowStatus(std::string_view("Files without a file type"));
        else
            ShowStatus(list.front() + " Files");
        break;
    case sfClear:
    case sfSearch:
        break;
    }
}

// Before each add the row count equals SongRowsAdded, header included. For the first song the 2
// rows of the empty state are cut to 1 and the add makes 2 again; for the second the count is
// already 2 and the add makes 3.
void TFormMain::AddSongRow(std::int32_t songIndex)
{
    ++SongRowsAdded;
    // The first song takes the place of the blank row of the empty state.
    AdvStringGridSong->SetRowCount(SongRowsAdded);
    AdvStringGridSong->AddSourcedRow(songIndex);
}

void TFormMain::ShowSelectionSummary()
{
    if (!LibraryLoaded)
        return;
    // Rows that hold a song, as Copy counts them: a song without a title is
    // one, the blank row of an empty grid is none.
    int marked = 0;
    for (const int row : AdvStringGridSong->SelectedRows())
        marked += !AdvStringGridSong->CellEmpty(TSongGridRows::kSongIdColumn, row);
    // Zero takes the singular too: "0 file Selected", "1 file Selected", "2 files Selected".
    ShowStatus(std::to_string(marked) + (marked <= 1 ? " file" : " files") + " Selected");
}

int TFormMain::SongGridColumnWidth(int column) const
{
    return AdvStringGridSong->ColWidth(column);
}

bool TFormMain::AdvStringGridSongCanSort(int)
{
    return true;
}

void TFormMain::AdvStringGridSongKeyDown(QKeyEvent *event)
{
    // The modifier is tested as a mask, so Ctrl+Shift+A selects everything as well.
    if (event->key() == Qt::Key_A && (event->modifiers() & Qt::ControlModifier))
        SelectAllSongClick();
    else if (SongGridKeyCopies(event))
        CopyoutSongClick();
}

void TFormMain::AdvStringGridSongKeyUp(QKeyEvent *)
{
    ShowSelectionSummary();
}

void TFormMain::AdvStringGridSongMouseUp(QMouseEvent *event)
{
    if (CopyInProgress()) {
        // The run copies what was marked when it began; the row under the
        // pointer shows no mark meanwhile.
        const int row = AdvStringGridSong->RowAtPoint(event->position().toPoint());
        if (row >= AdvStringGridSong->FixedRows())
            AdvStringGridSong->SetRowSelected(row, false);
    } else if (LibraryLoaded) {
        ProgressBarItunes->setPosition(0);
        ShowSelectionSummary();
    }
}

void TFormMain::AdvStringGridSongRightClickCell(int row, int)
{
    // Adds the clicked row to the marks and leaves the others alone; the header row is excluded.
    if (row >= AdvStringGridSong->FixedRows())
        AdvStringGridSong->SetRowSelected(row, true);
    ShowSelectionSummary();
}

void TFormMain::SelectAllSongClick()
{
    // Row 0 is the header, so five songs give a RowCount of 6 and the range 1 to 5. In an empty
    // grid this marks the blank row, which the summary does not count.
    AdvStringGridSong->SetRowsSelected(1, AdvStringGridSong->RowCount() - 1, true);
    ShowSelectionSummary();
}

void TFormMain::InvertSelectSongClick()
{
    AdvStringGridSong->InvertRowsSelected(1, AdvStringGridSong->RowCount() - 1);
    ShowSelectionSummary();
}

void TFormMain::ClearSelectSongClick()
{
    AdvStringGridSong->SetRowsSelected(1, AdvStringGridSong->RowCount() - 1, false);
    ShowSelectionSummary();
}

void TFormMain::SunPopupMenuSongsPopup()
{
    // Worked out each time the menu opens. The select items go grey together with Copy during a
    // run.
    const bool canCopy = LibraryLoaded && !CopyInProgress();
    for (QAction *item : {CopyoutSong, SelectAllSong, InvertSelectSong, ClearSelectSong})
        item->setEnabled(canCopy);
    StopCopyOut->setEnabled(!canCopy);
    // A run keeps the options it started with.
    CopyOptions1->setEnabled(!CopyInProgress());
}
