// The category lists of TFormMain, their tab buttons and the "File" panel.
#include "FrmMain.h"

#include <QElapsedTimer>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>

#include <exception>
#include <string>

#include "MainWindowLayout.h"
#include "TLogClass.h"
#include "controls/TCVKButtonList.h"
#include "controls/TITunesStringGrid.h"
#include "controls/TSunPopupMenu.h"
#include "controls/TsPanel.h"
#include "core/Diagnostics.h"

namespace {

// Builds the four one-column lists that choose which songs the grid shows, fills them from the
// library and switches between them by tabs. Code shared by the lists takes a TCategory and finds
// that list and its menu items through CategoryParts, so the create routine must have run first. A
// mouse press unmarks the other lists, and its release turns the marks into a choice that refills
// the song grid; Enter does both at once. Tab positions are kept relative to the list area, so a
// resize can move the tabs without laying them out again.
constexpr int kRowHeight = 16;
constexpr int kTextColumnWidth = 200;
const QString kAllRow = QStringLiteral("All ...");

// Tab geometry: inactive widths; the active tab is 6 wider, higher and taller.
constexpr int kTabLeft = 7;
// In tab order Artist, Album, Playlist, File Type; together 176 pixels, so with one tab widened
// the row is 182 wide and runs from 7 to 189 inside the list area.
constexpr int kTabInactiveWidths[] = {45, 40, 44, 47};
constexpr int kActiveExtraWidth = 6;

// Runs onClick when the left button goes down on a widget (the "File" panel,
// which is a panel and no button).
class TPressFilter : public QObject {
public:
    // The parent owns the filter, so it lives as long as the widget it is given to and needs no
    // delete.
    TPressFilter(QObject *parent, std::function<void()> onClick) : QObject(parent), OnClick(std::move(onClick)) {}
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
            OnClick();
        // The base class returns false, so the press still reaches the watched widget after
        // OnClick has run.
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> OnClick;
};

} // namespace

// The one place that ties a category to its members. It returns the pointers as they are at the
// time of the call, so they are null until CreateCategoryListControls has set them.
TFormMain::TCategoryListParts TFormMain::CategoryParts(TCategory category)
{
    switch (category) {
    case TCategory::Artist:
        return {ArtistList, SelectAllArtist, InvertSelectArtist, ClearSelectArtist, "DisPlayCurrentArtistSongs:"};
    case TCategory::Album:
        return {AlbumList, SelectAllAlbum, InvertSelectAlbum, ClearSelectAlbum, "DisPlayCurrentAlbumSongs:"};
    case TCategory::Playlist:
        return {PlaylistList, SelectAllPlaylist, InvertSelectPlaylist, ClearSelectPlaylist,
                "DisPlayCurrentPlaylistSongs:"};
    // Leaves the switch for the return below it, which gives the function a result on every path;
    // a category added without a case of its own would be handled as the File Type list.
    case TCategory::FileType:
        break;
    }
    return {FileTypeList, SelectAllFileType, InvertSelectFileType, ClearSelectFileType, "DisPlayCurrentFileTypeSongs:"};
}

// Makes each list with its menu and handlers in one loop, then the tabs, then the panel. The
// handlers capture the category rather than the members, which are assigned only at the end of
// each pass and looked up when an event arrives.
void TFormMain::CreateCategoryListControls()
{
    const QFont listFont(QStringLiteral("Tahoma"), 8);
    for (const TCategory category : kCategories) {
        auto *list = new TITunesStringGrid(this);
        list->SetFixedRows(0);
        list->SetColCount(2);
        list->SetRowHeight(kRowHeight);
        // Column 0 stays in the grid at width zero; the visible texts are all in column 1, which
        // is where filling and applying write and read them.
        list->SetColWidth(0, 0);
        list->SetColWidth(1, kTextColumnWidth);
        list->SetRowCount(1);
        list->setShowGrid(false);
        // The entries take the list's whole width, however wide the window.
        list->horizontalHeader()->setStretchLastSection(true);
        list->setFont(listFont);
        list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        list->SetBandColors(Qt::white, QColor(251, 254, 204));
        list->SetMarkColors(QColor(197, 212, 242), Qt::black);

        auto *menu = new TSunPopupMenu(this);
        QAction *selectAll = menu->addItem(GetLngText(text::SelectAll), [this, category] { SelectAllClick(category); });
        QAction *invert = menu->addItem(GetLngText(text::InvertSelect), [this, category] { InvertSelectClick(category); });
        QAction *clear = menu->addItem(GetLngText(text::ClearSelect), [this, category] { ClearSelectClick(category); });
        connect(menu, &TSunPopupMenu::Popup, this, [this, category] { CategoryMenuPopup(category); });

        connect(list, &TITunesStringGrid::Click, this, [this, category] { CategoryListClick(category); });
        connect(list, &TITunesStringGrid::MouseUp, this, [this, category] { ApplyCategoryList(category); });
        // Ctrl+A does what the menu's Select All does. Return and the keypad's Enter are separate
        // key codes in Qt, so both are tested.
        connect(list, &TITunesStringGrid::KeyDown, this, [this, category](QKeyEvent *event) {
            if (event->key() == Qt::Key_A && (event->modifiers() & Qt::ControlModifier))
                SelectAllClick(category);
            else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
                CategoryListEnter(category);
        });
        connect(list, &TITunesStringGrid::RightClickCell, this,
                [this, category](int row, int) { CategoryListRightClickCell(category, row); });
        // For a scroll area Qt reports this point in viewport coordinates, so it is the viewport
        // that must map it to the screen.
        connect(list, &QWidget::customContextMenuRequested, this,
                [list, menu](QPoint point) { menu->popup(list->viewport()->mapToGlobal(point)); });

        switch (category) {
        case TCategory::Artist:
            ArtistList = list, SelectAllArtist = selectAll, InvertSelectArtist = invert, ClearSelectArtist = clear;
            list->setObjectName(QStringLiteral("ArtistList"));
            break;
        case TCategory::Album:
            AlbumList = list, SelectAllAlbum = selectAll, InvertSelectAlbum = invert, ClearSelectAlbum = clear;
            list->setObjectName(QStringLiteral("AlbumList"));
            break;
        case TCategory::Playlist:
            PlaylistList = list, SelectAllPlaylist = selectAll, InvertSelectPlaylist = invert,
            ClearSelectPlaylist = clear;
            list->setObjectName(QStringLiteral("PlaylistList"));
            // A child widget appears with its parent unless it was hidden. SetCategoryListsVisible
            // does not touch this list, so it has to start hidden here.
            list->hide();
            break;
        case TCategory::FileType:
            FileTypeList = list, SelectAllFileType = selectAll, InvertSelectFileType = invert,
            ClearSelectFileType = clear;
            list->setObjectName(QStringLiteral("FileTypeList"));
            break;
        }
    }

    // The order fixes the tab numbers 0 to 3 that TabClick compares against, and must match
    // kTabInactiveWidths.
    const LngText captions[] = {text::Artist, text::Album, text::Playlist, text::FileType};
    for (int tab = 0; tab < 4; ++tab) {
        auto *button = new TCVKButtonList(this);
        button->setCaption(GetLngText(captions[tab]));
        connect(button, &QAbstractButton::clicked, this, [this, tab] { TabClick(tab); });
        TabButtons[tab] = button;
    }
    TabArtist = TabButtons[0], TabAlbum = TabButtons[1], TabPlaylist = TabButtons[2], TabFileType = TabButtons[3];
    // The start look: Artist active; the first click lays the row out by the widths above.
    LayOutTab(0, true, kTabLeft, kTabInactiveWidths[0]);
    // Each left edge is the one before plus its width: 7 + 45 = 52, 52 + 40 = 92, 92 + 44 = 136.
    // Artist has no extra width yet, so a click on it later makes it 51 wide and moves the other
    // three 6 to the right.
    LayOutTab(1, false, 52, 40);
    LayOutTab(2, false, 92, 44);
    LayOutTab(3, false, 136, 50);
    // Must follow the LayOutTab calls, as it uses the left edges and the vertical positions they
    // set.
    PlaceCategoryLists();

    PanelSelect = new TsPanel(this);
    PanelSelect->setObjectName(QStringLiteral("PanelSelect"));
    PanelSelect->setGeometry(layout::kFilePanel);
    PanelSelect->setCaption(GetLngText(text::File));
    PanelSelect->setCursor(Qt::PointingHandCursor);
    // The panel has no click signal connected here; the filter opens the menu on the press itself,
    // not on the release.
    PanelSelect->installEventFilter(new TPressFilter(PanelSelect, [this] { PanelSelectClick(); }));
}

QRect TFormMain::ListArea() const
{
    // The size difference is zero at the design size; beyond it, kListAreaFollow tells how the
    // area takes up the growth.
    return layout::placed(layout::kListArea, layout::kListAreaFollow, size() - layout::kClientSize);
}

// Safe to repeat at any size, since it works from ListArea() and the stored left edges and not
// from the present positions. Only the top edge of the area is moved for the lists, which leaves
// the strip above them to the tabs. The tabs change only horizontally and keep the y that
// LayOutTab gave them.
void TFormMain::PlaceCategoryLists()
{
    const QRect area = ListArea();
    for (const TCategory category : kCategories)
        CategoryParts(category).list->setGeometry(area.adjusted(0, layout::kLists.y() - layout::kListArea.y(), 0, 0));
    for (int tab = 0; tab < 4; ++tab)
        TabButtons[tab]->move(area.x() + TabLefts[tab], TabButtons[tab]->y());
}

void TFormMain::LayOutTab(int tab, bool active, int left, int width)
{
    TCVKButtonList *button = TabButtons[tab];
    const QRect area = ListArea();
    // Both looks end at the same line, 26 pixels below the area's top: 6 + 20 for the active tab,
    // 8 + 18 for the others.
    const int top = area.y() + (active ? 6 : 8);
    // Kept without area.x(), so that PlaceCategoryLists can add the area's current left edge after
    // a resize.
    TabLefts[tab] = left;
    button->setGeometry(area.x() + left, top, width, active ? 20 : 18);
    // Set on every pass for each tab, so exactly the one laid out as active ends up checked,
    // whatever the click did to the button's own state.
    button->setChecked(active);
    // Small type: the captions must fit tabs 40 to 53 pixels wide.
    QFont font = button->font();
    font.setPixelSize(10);
    font.setBold(active);
    button->setFont(font);
}

// Lays out the whole row, because the active tab's 6 extra pixels push every tab to its right.
// With tab 1 active the left edges are 7, 52, 98 and 142; with tab 3 they are 7, 52, 92 and 136.
// Only the visible list changes: marks and the song grid stay as they are.
void TFormMain::TabClick(int tab)
{
    int left = kTabLeft;
    for (int each = 0; each < 4; ++each) {
        const bool active = each == tab;
        const int width = kTabInactiveWidths[each] + (active ? kActiveExtraWidth : 0);
        LayOutTab(each, active, left, width);
        left += width;
    }
    ArtistList->setVisible(tab == 0);
    AlbumList->setVisible(tab == 1);
    PlaylistList->setVisible(tab == 2);
    FileTypeList->setVisible(tab == 3);
}

// Leaves the Playlist list and the look of the tabs alone; TabClick is the routine that keeps tabs
// and lists in step.
void TFormMain::SetCategoryListsVisible(bool artist, bool album, bool fileType)
{
    ArtistList->setVisible(artist);
    AlbumList->setVisible(album);
    FileTypeList->setVisible(fileType);
}

void TFormMain::PanelSelectClick()
{
    // Just below the panel; the menu's enabling runs as it opens.
    SunPopupMenuSongs->popup(mapToGlobal(QPoint(PanelSelect->x(), PanelSelect->y() + PanelSelect->height())));
}

void TFormMain::DisPlayOtherInit()
{
    try {
        for (const TCategory category : kCategories) {
            TITunesStringGrid *list = CategoryParts(category).list;
            list->SetColWidth(0, 0);
            list->SetColWidth(1, kTextColumnWidth);
            list->SetRowCount(1);
            list->SetRowHeight(kRowHeight);
        }
    } catch (const std::exception &error) {
        TLogClass::WriteLog(std::string("DisPlayOtherInit:") + error.what());
    }
}

// Does nothing without a library object. Errors are logged and not passed on, so a caller cannot
// tell from the call whether the lists were filled.
void TFormMain::DisPlayOther()
{
    QElapsedTimer clock;
    clock.start();
    try {
        if (!iPad)
            return;
        for (const TCategory category : kCategories) {
            // Read before the list is touched, so an error here leaves this list's old contents in
            // place.
            const std::vector<std::string> entries = library::CategoryEntries(*iPad, category);
            TITunesStringGrid *list = CategoryParts(category).list;
            list->BeginUpdate();
            list->ClearCells();
            // One row more than the entries, for the All row: three entries give four rows, with
            // entry i in row i + 1.
            list->SetRowCount(static_cast<int>(entries.size()) + 1);
            for (std::size_t i = 0; i < entries.size(); ++i)
                list->SetCell(1, static_cast<int>(i) + 1, QString::fromStdString(entries[i]));
            list->SetCell(1, 0, kAllRow);
            list->EndUpdate();
        }
    } catch (const std::exception &error) {
        TLogClass::WriteLog(std::string("DisPlayOther:") + error.what());
    }
    qCDebug(lcTiming) << "DisPlayOther:" << clock.elapsed() << "ms";
}

// Turns one list's marks into a song choice and refills the grid with it. It does nothing during a
// copy run, as a refill would take away the rows and marks in the grid, and nothing before a
// library is loaded. Other lists' marks are not looked at.
void TFormMain::ApplyCategoryList(TCategory category)
{
    const TCategoryListParts parts = CategoryParts(category);
    try {
        if (!LibraryLoaded || CopyInProgress() || !iPad)
            return;
        // Row 0 is the All row; its text is never taken for an entry.
        bool allRowMarked = false;
        // With rows 0 and 2 marked, allRowMarked is true and entries holds only the text of row 2;
        // how the two combine is decided by ChoiceOfMarkedEntries.
        std::vector<std::string> entries;
        for (const int row : parts.list->SelectedRows()) {
            if (row == 0)
                allRowMarked = true;
            else
                entries.push_back(parts.list->Cell(1, row).toStdString());
        }
        // Without a choice the grid keeps the songs it shows.
        if (const auto choice = library::ChoiceOfMarkedEntries(*iPad, category, allRowMarked, entries))
            DisPlaySongs(choice->kind, choice->list);
    } catch (const std::exception &error) {
        // The prefix names the apply routine of the category concerned, so the log tells the four
        // lists apart although they share this code.
        TLogClass::WriteLog(std::string(parts.logPrefix) + error.what());
    }
}

void TFormMain::DisPlayCurrentArtistSongs()
{
    ApplyCategoryList(TCategory::Artist);
}

void TFormMain::DisPlayCurrentAlbumSongs()
{
    ApplyCategoryList(TCategory::Album);
}

void TFormMain::DisPlayCurrentPlaylistSongs()
{
    ApplyCategoryList(TCategory::Playlist);
}

void TFormMain::DisPlayCurrentFileTypeSongs()
{
    ApplyCategoryList(TCategory::FileType);
}

void TFormMain::CategoryListClick(TCategory category)
{
    // Only the list in use drives the grid; the Playlist list keeps its
    // marks when another list is used.
    for (const TCategory other : {TCategory::Artist, TCategory::Album, TCategory::FileType})
        if (other != category)
            CategoryParts(other).list->clearSelection();
}

void TFormMain::CategoryListEnter(TCategory category)
{
    // Moving through a list with the keys only marks; Enter applies the
    // marks as a click's press and release do.
    CategoryListClick(category);
    // Comes second so that the other lists are already unmarked when the grid is refilled.
    ApplyCategoryList(category);
}

void TFormMain::CategoryListRightClickCell(TCategory category, int row)
{
    TITunesStringGrid *list = CategoryParts(category).list;
    // Turns away the All row and a position that is no row of the list; the context menu is opened
    // by a separate signal and does not depend on this test.
    if (row < 1 || row >= list->RowCount())
        return;
    list->SetRowSelected(row, true);
    list->viewport()->update();
    ApplyCategoryList(category);
}

void TFormMain::SelectAllClick(TCategory category)
{
    TITunesStringGrid *list = CategoryParts(category).list;
    // Here the All row alone is marked and stands for the whole list, where the other lists mark
    // their entries one by one from row 1.
    if (category == TCategory::Playlist) {
        list->SetRowSelected(0, true);
        ApplyCategoryList(category);
        list->viewport()->update();
        return;
    }
    list->SetRowsSelected(1, list->RowCount() - 1, true);
    ApplyCategoryList(category);
}

void TFormMain::InvertSelectClick(TCategory category)
{
    TITunesStringGrid *list = CategoryParts(category).list;
    // Starts at row 1, so the All row keeps its mark or lack of one.
    list->InvertRowsSelected(1, list->RowCount() - 1);
    ApplyCategoryList(category);
}

// Unlike the other two menu commands it does not apply the marks, so the grid goes on showing the
// songs it had. The All row is not unmarked.
void TFormMain::ClearSelectClick(TCategory category)
{
    TITunesStringGrid *list = CategoryParts(category).list;
    list->SetRowsSelected(1, list->RowCount() - 1, false);
}

void TFormMain::CategoryMenuPopup(TCategory category)
{
    // Without a library the Playlist list's commands do nothing anyway.
    if (category == TCategory::Playlist)
        return;
    // Runs each time the menu opens, so the items follow the library's present state and need no
    // update when a device comes or goes.
    const TCategoryListParts parts = CategoryParts(category);
    for (QAction *item : {parts.selectAll, parts.invertSelect, parts.clearSelect})
        item->setEnabled(LibraryLoaded);
}
