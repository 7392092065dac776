#pragma once

#include <QStringList>
#include <QWidget>

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "LngTexts.h"
#include "SongGridColumns.h"
#include "SongGridRows.h"
#include "core/ConnectorLink.h"
#include "core/CopyRun.h"
#include "core/CopySession.h"
#include "core/CopySettings.h"
#include "core/RunProgress.h"
#include "core/UpdateCheckFetch.h"
#include "core/UpdateCheckThread.h"
#include "library/SongFilter.h"
#include "library/iPadcomponent.h"

class QAction;
class QTimer;
class QFrame;
class QLabel;
class TButton2;
class TCVKButton;
class TCVKButtonList;
class TCVKProgressBar;
class TFormReport;
class TITunesStringGrid;
class TSunImage;
class TSunPopupMenu;
class TSunSafeEdit;
class QKeyEvent;
class TXP_ButtonSmall;
class TsPanel;
namespace platform {
class ProfileFile;
}

// How a TFormMain is set up beyond its defaults.
struct TFormMainOptions {
    // The program folder; empty: the folder of the running program (tests
    // give one of their own).
    std::string programDir;
    // How long the close waits for the connector to go.
    std::chrono::milliseconds stopLimit{5000};
};

// The main window: a borderless, rounded 706 x 476 window that shows the
// songs of the attached iPad, launches and supervises the connector, and
// copies marked songs out.
//
// It is implemented across files, one per subject, each marked below:
//   FrmMain.cpp              start-up, frame, status line, receiver, close
//   FrmMainSettings.cpp      settings file and registry
//   FrmMainTexts.cpp         the interface texts put into the controls
//   FrmMainSongGrid.cpp      the song grid and its menu
//   FrmMainCategoryLists.cpp the four category lists, their tabs, the "File" panel
//   FrmMainSearch.cpp        the search box
//   FrmMainCopyOut.cpp       the copy-out run, the Copy/Stop button, the report
//   FrmMainCopyOptions.cpp   the copy options and their dialog
//   FrmMainUpdate.cpp        the update check, the notice panel, the help page
// The widgets of each subject are made by its Create...Controls() routine,
// called from the constructor, inside its rectangle of MainWindowLayout.h.
//
// Threading: UI thread only. Messages from the connector arrive on the UI
// thread, also nested inside the window's own sends (close, terminate), so
// every handler must tolerate being entered from there.
// Ownership: owns its controls (Qt children), the library, the text table,
// and its session (the endpoint and the copy run).
class TFormMain : public QWidget, public core::TCopySessionHost {
    Q_OBJECT
public:
    using Options = TFormMainOptions;

    explicit TFormMain(Options options = {}, QWidget *parent = nullptr);
    ~TFormMain() override;

    // ===== Start-up, frame, status, connector, receiver (FrmMain.cpp) =====
    std::string ProgramDir;       // with exactly one trailing "/"
    // Where this run writes (platform::dataFolders): the settings file and
    // the error log; the database copies. Each with one trailing "/".
    std::string SettingsDir;
    std::string CacheDir;
    std::string ConnectorWorkDir; // working folder given to the connector at start-up
    bool LibraryLoaded = false;
    QStringList SavedColWidths;   // 12 decimal widths of the grid columns, entry 0 always "0"
    std::unique_ptr<TiPad> iPad;  // the library; made in FormCreate, freed in FormClose
    std::unique_ptr<LngTexts> Texts; // the text table LngTexts; made in FormCreate, freed in FormClose
    std::string LangCode = "en";
    std::string SitePrefix = "http://www.";
    std::string MakerDomain; // the maker's site without its first label; empty: none (setting)

    // The connector's window, started when none is found (see ConnectorLink).
    platform::WindowHandle FindConnector() { return Session.FindConnector(); }
    platform::WindowHandle ConnectorHandle() { return Session.Link().ConnectorHandle; }
    // The window's own endpoint.
    platform::WindowHandle WindowHandle() const { return Session.OwnWindow(); }
    ConnectorLink &Link() { return Session.Link(); }

    // Sets the status line: 8-bit text; over 46 bytes it shows the first 46
    // (cut back to a character boundary) and "...".
    void ShowStatus(std::string_view text);
    void ShowStatus(const QString &text);
    static std::string StatusText(std::string_view text);

    // The connector's codes and the window's own messages, through Session.
    std::intptr_t OtherMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) override;
    void MessageFailed(const std::exception &error) override;
    void DeviceConnected() override;
    void DatabaseCopied(bool compressed) override;
    // "4": the view is cleared; a run in progress then ends as lost.
    void DeviceDetached() override;
    void LibraryUnavailable(const channel::LibraryUnavailable &notice) override; // "8"
    bool LibraryIsLoaded() const override { return LibraryLoaded; }

    void FormCreate();
    void FormShow();
    // The orderly end: stops the connector, writes the settings, frees the
    // library and the texts. Runs once; later calls do nothing.
    void FormClose();
    void APPMoesemove(QMouseEvent *event);
    void XP_ButtonSmall1Click();
    void XP_ButtonSmall3Click();

    TsPanel *Notifier = nullptr;
    TCVKProgressBar *ProgressBarItunes = nullptr;
    TCVKButton *ButtonCopy = nullptr;
    TSunImage *Image19 = nullptr;
    TXP_ButtonSmall *XP_ButtonSmall1 = nullptr; // Minimize
    TXP_ButtonSmall *XP_ButtonSmall3 = nullptr; // Close
    QLabel *Label2 = nullptr;                   // product name
    QLabel *Label3 = nullptr;                   // the maker's web address

    // ===== Keyboard (FrmMainKeyboard.cpp) =====
    // Tab order, shortcuts (Ctrl+F search, Ctrl+Shift+C copy, F1 help).
    void CreateKeyboardControls();
    // The names a screen reader gives the grid, the lists and the search box.
    void ApplyAccessibleNames();
    // Enter in the song grid copies the marked songs.
    static bool SongGridKeyCopies(const QKeyEvent *event);

    // ===== Size (FrmMainSize.cpp) =====
    // The design size is the default and the smallest; beyond it the grid
    // and the lists grow, the right and bottom controls move along.
    void CreateSizeControls(); // the edge resize; from now on PlaceControls follows the size
    void PlaceControls();
    void ToggleMaximized(); // a double click on the title strip
    // A size from the settings file, kept within the screen and the design
    // size; maximized is applied when the window shows.
    void RestoreWindowSize(int width, int height, bool maximized);
    // The size to keep in the settings file: the unmaximised one.
    QSize NormalWindowSize() const;
    // The report's size likewise; it is not kept maximised.
    void RestoreReportSize(int width, int height);
    QSize ReportSize() const;
    bool StartMaximized = false;

    // ===== Settings (FrmMainSettings.cpp) =====
    void ReadRegistry();
    void ReadIniFile();
    void WriteIniFile();
    // Says once, when the window is shown, that the settings file cannot be written.
    void CheckSettingsCanBeSaved();
    void WriteRegistry();

    // ===== Interface texts (FrmMainTexts.cpp) =====
    void LoadLngFile();
    void ApplyLngTexts();

    // ===== Song grid (FrmMainSongGrid.cpp) =====
    void CreateSongGridControls();
    // The empty state: the header row with its texts and one blank row; the
    // columns at their saved widths, the size and song id columns hidden,
    // the detail columns as SongColumns says.
    void DisPlaySongsInit();
    // Refills the grid with the songs the kind lists (library::ListedSongs)
    // in library order, unmarked and unsorted, and shows the kind's status.
    // list: 8-bit texts (names, decimal song ids, or the search text).
    void DisPlaySongs(TSongFilterKind kind, const std::vector<std::string> &list = {});
    // Appends the row of the song at songIndex (a step of DisPlaySongs).
    void AddSongRow(std::int32_t songIndex);
    // "N file(s) Selected": the marked rows that hold a title.
    void ShowSelectionSummary();
    // The current width of grid column n (0 to 11), for the settings file.
    int SongGridColumnWidth(int column) const;
    bool AdvStringGridSongCanSort(int column);
    void AdvStringGridSongKeyDown(QKeyEvent *event);
    void AdvStringGridSongKeyUp(QKeyEvent *event);
    void AdvStringGridSongMouseUp(QMouseEvent *event);
    void AdvStringGridSongRightClickCell(int row, int column);
    void SelectAllSongClick();
    void InvertSelectSongClick();
    void ClearSelectSongClick();
    void SunPopupMenuSongsPopup();
    // The detail columns (Time, Track, Year, Size): shown and hidden from the
    // header's menu, hidden by default. The grid has columns 12 to 15 only
    // while one of them is shown, so by default it is as it always was. A
    // column shown again comes back at the width it had; a refill puts the
    // shown ones back at their kept widths, as it does the other columns.
    void ShowSongGridColumn(int column, bool shown);
    // Columns 12 to 15 of the grid as SongColumns says: count, headings, widths.
    void PlaceSongGridDetailColumns();
    // The widths the shown detail columns have now, into SongColumns.
    void KeepSongGridDetailWidths();
    void SunPopupMenuColumnsPopup();
    TSongGridColumns SongColumns;
    TSunPopupMenu *SunPopupMenuColumns = nullptr;
    // The items of the header's menu, in the order of TSongGridColumns::kColumns.
    std::array<QAction *, TSongGridColumns::kColumns.size()> SongColumnItems{};
    TITunesStringGrid *AdvStringGridSong = nullptr;
    TSunPopupMenu *SunPopupMenuSongs = nullptr;
    // Copy, Stop, Check Update and Help run routines of the copy-out and the
    // update check; those sections connect them.
    QAction *CopyoutSong = nullptr;   // menu item Copy
    QAction *StopCopyOut = nullptr;   // menu item Stop
    QAction *SelectAllSong = nullptr;
    QAction *InvertSelectSong = nullptr;
    QAction *ClearSelectSong = nullptr;
    QAction *CopyOptions1 = nullptr;  // menu item Copy Options...
    QAction *CheckUpdate1 = nullptr;  // menu item Check Update
    QAction *Help1 = nullptr;         // menu item Help

    // ===== Category lists (FrmMainCategoryLists.cpp) =====
    void CreateCategoryListControls();
    // Each list cut to one row (its marks and texts stay).
    void DisPlayOtherInit();
    // Each list filled from the library: "All ..." and then its entries, unmarked.
    void DisPlayOther();
    // Visibility of the lists (settings switches; showing the window shows
    // the Artist list alone).
    void SetCategoryListsVisible(bool artist, bool album, bool fileType);
    // The apply routines: the grid shows what the list's marks choose.
    void DisPlayCurrentArtistSongs();
    void DisPlayCurrentAlbumSongs();
    void DisPlayCurrentPlaylistSongs();
    void DisPlayCurrentFileTypeSongs();
    void ApplyCategoryList(TCategory category);
    // The handlers each list shares: a left press, a right click on a row,
    // and its menu's commands.
    void CategoryListClick(TCategory category);
    // Enter in a list: the grid shows what its marks choose.
    void CategoryListEnter(TCategory category);
    void CategoryListRightClickCell(TCategory category, int row);
    void SelectAllClick(TCategory category);
    void InvertSelectClick(TCategory category);
    void ClearSelectClick(TCategory category);
    void CategoryMenuPopup(TCategory category);
    // Tab 0 to 3: Artist, Album, Playlist, File Type.
    void TabClick(int tab);
    void PanelSelectClick();
    TITunesStringGrid *ArtistList = nullptr;
    TITunesStringGrid *AlbumList = nullptr;
    TITunesStringGrid *PlaylistList = nullptr;
    TITunesStringGrid *FileTypeList = nullptr;
    TsPanel *PanelSelect = nullptr; // the "File" panel
    TCVKButtonList *TabArtist = nullptr;
    TCVKButtonList *TabAlbum = nullptr;
    TCVKButtonList *TabPlaylist = nullptr;
    TCVKButtonList *TabFileType = nullptr;
    // Menu items of the four list menus, in the order Artist, Album, FileType, Playlist.
    QAction *SelectAllArtist = nullptr, *InvertSelectArtist = nullptr, *ClearSelectArtist = nullptr;
    QAction *SelectAllAlbum = nullptr, *InvertSelectAlbum = nullptr, *ClearSelectAlbum = nullptr;
    QAction *SelectAllFileType = nullptr, *InvertSelectFileType = nullptr, *ClearSelectFileType = nullptr;
    QAction *SelectAllPlaylist = nullptr, *InvertSelectPlaylist = nullptr, *ClearSelectPlaylist = nullptr;

    // ===== Search (FrmMainSearch.cpp) =====
    void CreateSearchControls();
    void SetSearchBoxVisible(bool visible); // Edit1 and its frame Image4 together
    // Enter (Return or keypad Enter) searches the library for the box's text.
    void Edit1KeyDown(int key);
    TSunSafeEdit *Edit1 = nullptr;
    TSunImage *Image4 = nullptr;

    // ===== Copy-out (FrmMainCopyOut.cpp) =====
    // The run itself (queue, requests, replies, ends) is CopyRun(); the window
    // adds the dialogs, the status line, the progress bar and the report.
    void CreateCopyOutControls(); // the report window and what the run needs
    // Copy or Stop, by the button's caption.
    void ButtonCopyClick();
    // Starts a run: the marked rows in grid order, a folder from the save dialog.
    void CopyoutSongClick();
    // Stops a run after a question.
    void StopCopyOutClick();
    // Issues the next copy request of the run and advances the copy index.
    void CopyOneSong();
    bool CopyInProgress() const;
    // What the run tells (through Session).
    void SongRequested(int index) override;
    void SongAnswered(int index, core::TCopyOutcome outcome) override;
    void RunEnded(core::TCopyRunEnd end) override;
    // The playlists of the songs now in the run's folder, beside them; what
    // could not be written is said.
    // Writes the run's playlists; what could not be written is kept for the
    // run's log entry and for ShowRunReport to say.
    void WriteRunPlaylists();
    // The end of a run as the user sees it: what went wrong with its
    // playlists, then the report. Queued by RunEnded, so that no dialog
    // waits inside the connector's send: its notices keep arriving.
    void ShowRunReport();
    // The ended run as the report shows it: a copy, as the run's own
    // entries are emptied when RunEnded returns.
    std::vector<core::TCopyEntry> ReportedRun;
    std::string ReportedFolder;
    QStringList PlaylistProblems;
    core::TCopyRun &CopyRun() { return Session.Run(); }
    const core::TCopyRun &CopyRun() const { return Session.Run(); }
    TFormReport *FormReport = nullptr; // made once, shown at the end of every run
    // How far the run has come, by bytes, as the session measures it:
    // ProgressBarItunes and the figures beneath it ("3 of 12, 14.2 MB of
    // 48.0 MB, 0:35 left", songs done).
    void RunProgressed() override;
    void ShowRunProgress();
    QLabel *ProgressFigures = nullptr;
    // The folder the last run went into (settings file); the save dialog opens there.
    std::string LastCopyFolder;

    // ===== Copy options (FrmMainCopyOptions.cpp) =====
    // How a run names its copies and what it does besides copying; kept in
    // section "CopyOut" of the settings file.
    core::TCopySettings CopySettings;
    // Opens the "Copy Options..." dialog without waiting for it (it is modal
    // to the window); OK stores its choice in CopySettings.
    void CopyOptions1Click();

    // ===== Update check (FrmMainUpdate.cpp) =====
    // The maker's update service is named by section "Update" of the
    // settings file ("Domain", "Key"); without a domain nothing is ever sent
    // and help opens the user guide in the program folder.
    void CreateUpdateControls(); // the notice panel (hidden), the help button, the update clicks
    void StartAutoUpdateCheck(); // FormShow: reads the update settings, RunUpdateCheck(true)
    // automatic: one request on a TUpdateThread, at most one per run;
    // manual: opens the request, marked manual, in the browser. Errors are ignored.
    void RunUpdateCheck(bool automatic);
    // 0x0500: the update thread's reply. The reply's text is carried by the
    // message itself (platform::currentMessageText()), never by a pointer,
    // and it is taken only while our own update thread is handing it over.
    std::intptr_t UpdateReplyMessage(std::uintptr_t wParam, std::intptr_t lParam);
    // Applies a reply body: link label, notice panel, required update.
    void UpdateReply(std::string_view text);
    void ButtonInfoOKClick();     // opens the notice's address, closes the window
    void ButtonInfoCancelClick(); // "Remind Me Later": hides the notice
    void Label3Click();           // opens the link label's address (its tooltip)
    void CheckUpdate1Click();
    void Help1Click();
    void XP_ButtonSmall2Click(); // the help button of the title strip
    void OpenHelpPage();         // also the report window's help button
    QFrame *PanelInfo = nullptr;
    QLabel *PanelInfoTitle = nullptr;
    TsPanel *sPanel2 = nullptr;
    TButton2 *ButtonInfoOK = nullptr;
    TButton2 *ButtonInfoCancel = nullptr;
    TXP_ButtonSmall *XP_ButtonSmall2 = nullptr; // Help
    // Limits of the automatic request; tests shorten them before the window is shown.
    core::UpdateFetchLimits UpdateFetchLimits;
    // Whether the automatic request is still under way (its reply not yet handled).
    bool UpdateCheckRunning() const { return UpdateThread && !UpdateThread->isFinished(); }
    // The automatic request's thread, once started. Declared before Session so
    // that it is destroyed after it: the window's endpoint goes first, a reply
    // still being handed over then fails at once, and the thread's destructor
    // does not wait for a window that no longer serves.
    std::unique_ptr<core::TUpdateThread> UpdateThread;

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    // Settings: the copy options of section "CopyOut".
    void ReadCopySettings(const platform::ProfileFile &settings);
    bool WriteCopySettings(platform::ProfileFile &settings) const;

    // Song grid
    int SavedColumnWidth(int column) const;
    // The columns the song grid has: the detail columns only while one is shown.
    int SongGridColumnCount() const;
    void ShowSongsStatus(TSongFilterKind kind, const std::vector<std::string> &list, std::size_t songCount);
    std::unique_ptr<TSongGridRows> SongRows;
    int SongRowsAdded = 0;
    // Counts the refills of the song grid; a refill takes all marks away.
    std::uint64_t SongGridFills = 0;

    // Category lists
    static constexpr TCategory kCategories[] = {TCategory::Artist, TCategory::Album, TCategory::Playlist,
                                                TCategory::FileType};
    struct TCategoryListParts {
        TITunesStringGrid *list;
        QAction *selectAll, *invertSelect, *clearSelect;
        const char *logPrefix; // of the list's apply routine in the error log
    };
    TCategoryListParts CategoryParts(TCategory category);
    void LayOutTab(int tab, bool active, int left, int width);
    // The rectangle of the tabs and lists at the window's current size.
    QRect ListArea() const;
    // The lists and their tabs into ListArea().
    void PlaceCategoryLists();
    TCVKButtonList *TabButtons[4] = {};
    int TabLefts[4] = {}; // each tab's left edge inside the list area

    void CreateFrameControls();
    void ApplyRoundedShape();
    void CheckDeviceSupport();

    Options options_;
    // The endpoint, the connector and the copy run.
    core::TCopySession Session{*this};
    bool shown_ = false;
    bool closed_ = false;
    bool sized_ = false; // the controls exist and follow the size

    // The update check's state (FrmMainUpdate.cpp). Replies after FormClose
    // are dropped.
    void PanelInfoMouseMove(QMouseEvent *event);
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool panelInfoTitleOpensDownload_ = false; // a reply has shown the notice
    QPoint panelInfoGrab_;                      // where the panel was grabbed, in its own coordinates
    bool panelInfoDragged_ = false;             // moved since the press: the release is no click
};
