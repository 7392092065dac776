// The copy-out of TFormMain: the Copy/Stop button and menu items, the start
// of a run from the marked rows, the status line and progress bar while it
// runs, and the report at its end. The run itself is CopyRun().
#include "FrmMain.h"

#include <QAction>
#include <QFileInfo>
#include <QLabel>
#include <QTimer>

#include <exception>
#include <unordered_map>

#include "DialogHooks.h"
#include "FrmReport.h"
#include "SaveFolderDialog.h"
#include "TLogClass.h"
#include "controls/TCVKButton.h"
#include "controls/TCVKProgressBar.h"
#include "controls/TITunesStringGrid.h"
#include "controls/TsPanel.h"
#include "channel/Channel.h"
#include "MainWindowLayout.h"
#include "core/ByteSize.h"
#include "core/CopyLayout.h"
#include "core/CopyNaming.h"
#include "core/CopyReport.h"
#include "core/RunPlaylists.h"
#include "platform/LocalText.h"
#include "platform/WindowMessages.h"
#include "platform/WritableFolder.h"

namespace {

constexpr int kTitleColumn = TSongGridRows::kTitleColumn;
constexpr int kSongIdColumn = TSongGridRows::kSongIdColumn; // hidden

// The library's songs by id; where ids repeat, the last song in library
// order, as FindSongById gives it.
std::unordered_map<std::int32_t, const TSong *> songsById(const TiPad &library)
{
    std::unordered_map<std::int32_t, const TSong *> byId;
    byId.reserve(library.GetSongs().size());
    for (const TSong &song : library.GetSongs())
        byId[song.SongId] = &song;
    return byId;
}

} // namespace

void TFormMain::CreateCopyOutControls()
{
    ButtonCopy->setCaption(GetLngText(text::Copy));
    connect(ButtonCopy, &QAbstractButton::clicked, this, &TFormMain::ButtonCopyClick);
    if (CopyoutSong)
        connect(CopyoutSong, &QAction::triggered, this, &TFormMain::CopyoutSongClick);
    if (StopCopyOut)
        connect(StopCopyOut, &QAction::triggered, this, &TFormMain::StopCopyOutClick);
    FormReport = new TFormReport(this);
    connect(FormReport, &TFormReport::HelpRequested, this, &TFormMain::OpenHelpPage);

    ProgressFigures = new QLabel(this);
    ProgressFigures->setGeometry(layout::kProgressFigures);
    QFont figures = ProgressFigures->font();
    figures.setPixelSize(11);
    ProgressFigures->setFont(figures);
    ProgressFigures->hide();
}

void TFormMain::ButtonCopyClick()
{
    const QString caption = ButtonCopy->Caption();
    if (caption == GetLngText(text::Copy))
        CopyoutSongClick();
    else if (caption == GetLngText(text::Stop))
        StopCopyOutClick();
}

void TFormMain::CopyoutSongClick()
{
    ProgressBarItunes->setPosition(0);
    if (CopyInProgress())
        return;
    // The stopped run's answers are still to come; a new run would take them.
    if (CopyRun().StopPending()) {
        ShowStatus(GetLngText8(text::StoppingCopy));
        return;
    }
    try {
        // Rows without a song (the blank row of an empty grid) are not songs to copy.
        std::vector<int> rows;
        for (const int row : AdvStringGridSong->SelectedRows())
            if (!AdvStringGridSong->CellEmpty(kSongIdColumn, row))
                rows.push_back(row);
        if (rows.empty() || !iPad) {
            DialogHooks::message(this, GetLngText(text::NoSongSelected));
            return;
        }
        CopyRun().EmptyQueue();

        const auto byId = songsById(*iPad);
        const auto songOf = [&](int row) -> const TSong * {
            const auto found = byId.find(AdvStringGridSong->Cell(kSongIdColumn, row).toInt());
            return found == byId.end() ? nullptr : found->second;
        };
        const auto titleOf = [&](int row) { return AdvStringGridSong->Cell(kTitleColumn, row).toStdString(); };

        // The dialog proposes the first marked song's own file name.
        QString proposed, filter;
        if (const TSong *first = songOf(rows.front())) {
            const std::string extension = core::SongExtension(platform::utf16ToLocal(first->Location));
            proposed = QString::fromStdString(
                core::TitleFileName(titleOf(rows.front()), platform::utf16ToLocal(first->Location)));
            if (!extension.empty())
                filter = QStringLiteral("*") + QString::fromStdString(extension);
        }
        const std::uint64_t fillsBefore = SongGridFills;
        const QString startFolder = SaveFolderDialog::startFolder(QString::fromStdString(LastCopyFolder));
        const QString chosen =
            DialogHooks::saveFileName(this, QStringLiteral("Select Directory..."), startFolder, proposed, filter);
        // The dialog runs the event loop: a new library or a lost device
        // meanwhile refilled the grid, took the marks away and may have
        // freed the songs found above, so nothing is copied.
        if (chosen.isEmpty() || SongGridFills != fillsBefore || closed_)
            return;
        // Only the folder of the chosen name is used.
        const std::string folder = QFileInfo(chosen).absolutePath().toStdString();
        // Said once, instead of every song failing for it.
        if (const std::string problem = platform::folderWriteProblem(folder); !problem.empty()) {
            DialogHooks::message(this, GetLngText(text::CannotCopyInto)
                                           .arg(QString::fromStdString(folder), QString::fromStdString(problem)));
            return;
        }

        std::vector<core::TSongToQueue> songs;
        songs.reserve(rows.size());
        for (const int row : rows)
            if (const TSong *song = songOf(row))
                songs.push_back({song, titleOf(row)});
        CopyRun().QueueSongs(songs, folder, CopySettings);
        const std::vector<core::TCopyEntry> &entries = CopyRun().Entries();
        if (entries.empty())
            return;

        // Remembered only for a run that starts into it.
        LastCopyFolder = folder;
        Notifier->setDetail(GetLngText(text::CopyingInto).arg(QString::fromStdString(folder)));
        ButtonCopy->setCaption(GetLngText(text::Stop));
        ProgressBarItunes->show();
        ProgressFigures->show();
        Session.StartRun(folder);
    } catch (const std::exception &error) {
        TLogClass::WriteLog(std::string("CopyoutClick:") + error.what());
    }
}

void TFormMain::StopCopyOutClick()
{
    if (!CopyInProgress() || !LibraryLoaded)
        return;
    if (DialogHooks::question(this, QStringLiteral("Stop copy file?"), QMessageBox::Information) != QMessageBox::Yes)
        return;
    // The run may have ended while the question was open.
    if (!CopyInProgress())
        return;
    ShowStatus(std::to_string(iPad ? iPad->GetSongCount() : 0) + " " + GetLngText8(text::FilesFound));
    ProgressFigures->hide();
    ProgressBarItunes->setPosition(0);
    ButtonCopy->setCaption(GetLngText(text::Copy));
    // No connector took the Stop: the run has ended.
    if (!Session.StopRun())
        return;
    // Until the connector confirms the Stop, Copy waits: its answers are the
    // stopped run's. A connector that ends without confirming ends the wait.
    if (CopyRun().StopPending()) {
        ShowStatus(GetLngText8(text::StoppingCopy));
        ButtonCopy->setEnabled(false);
    }
}


void TFormMain::CopyOneSong()
{
    CopyRun().CopyOneSong();
}

bool TFormMain::CopyInProgress() const
{
    return CopyRun().CopyInProgress();
}

void TFormMain::SongRequested(int index)
{
    const std::vector<core::TCopyEntry> &entries = CopyRun().Entries();
    const core::TCopyEntry &entry = entries[static_cast<std::size_t>(index)];
    ShowStatus(GetLngText8(text::Copying) + " " + std::to_string(index + 1) + " " + GetLngText8(text::Of) + " " +
               std::to_string(entries.size()) + " " + GetLngText8(text::Files) + ":" + entry.Title);
}

void TFormMain::SongAnswered(int, core::TCopyOutcome) {}

void TFormMain::RunProgressed()
{
    ShowRunProgress();
}

void TFormMain::ShowRunProgress()
{
    if (!CopyInProgress())
        return;
    const core::TRunProgress &progress = Session.Progress();
    const auto now = core::TRunProgress::Clock::now();
    ProgressBarItunes->setPosition(static_cast<int>(progress.Share() * ProgressBarItunes->Max()));
    const auto of = [](const auto &done, const auto &all) {
        return GetLngText(text::ProgressOf).arg(done, all);
    };
    QStringList figures{of(QString::number(progress.Settled()), QString::number(progress.Count()))};
    if (const auto total = progress.TotalBytes())
        figures << of(QString::fromStdString(core::FormatSize(progress.BytesDone())),
                      QString::fromStdString(core::FormatSize(*total)));
    if (const auto left = progress.TimeLeft(now))
        figures << GetLngText(text::ProgressTimeLeft).arg(QString::fromStdString(core::FormatDuration(*left)));
    ProgressFigures->setText(figures.join(QStringLiteral(", ")));
}

void TFormMain::RunEnded(core::TCopyRunEnd end)
{
    const core::TCopyRun &run = CopyRun();
    const auto [copied, failed, there, songs] = run.Counts();
    PlaylistProblems.clear();
    if (CopySettings.WritePlaylists && iPad && !closed_)
        WriteRunPlaylists();
    // One entry for the run: entries made in the same second share a key.
    std::string logEntry;
    if (core::NotCopiedForAReason(run))
        logEntry = core::FailureList(run);
    if (!PlaylistProblems.isEmpty())
        logEntry += (logEntry.empty() ? "" : "; ") + ("playlists not written: " +
                                                     PlaylistProblems.join(QStringLiteral("; ")).toStdString());
    if (!logEntry.empty())
        TLogClass::WriteLog("RunEnded:" + logEntry);
    switch (end) {
    case core::TCopyRunEnd::Finished:
        // "Finished" counts what finished; songs found already there apart.
        if (there > 0 && failed > 0)
            ShowStatus(GetLngText(text::CopyFinishedWithFailuresAndSongsThere).arg(copied).arg(failed).arg(there));
        else if (there > 0)
            ShowStatus(GetLngText(text::CopyFinishedWithSongsThere).arg(copied).arg(there));
        else if (failed > 0)
            ShowStatus(GetLngText(text::CopyFinishedWithFailures).arg(copied).arg(songs).arg(failed));
        else
            ShowStatus(GetLngText8(text::CopyFinished));
        break;
    case core::TCopyRunEnd::Terminated:
        ShowStatus(GetLngText8(text::CopyTerminated));
        break;
    case core::TCopyRunEnd::Lost:
        ShowStatus(GetLngText8(text::LostIPadConnection));
        break;
    }
    Notifier->setDetail({});
    ButtonCopy->setCaption(GetLngText(text::Copy));
    ButtonCopy->setEnabled(true);
    ProgressFigures->hide();
    ProgressBarItunes->setPosition(0);
    ProgressBarItunes->hide();

    // A lost run while the report of the run before is still open adds no
    // second one; nor does a run that ends while the window closes.
    if ((end == core::TCopyRunEnd::Lost && FormReport->isVisible()) || closed_)
        return;
    ReportedRun = run.Entries();
    ReportedFolder = LastCopyFolder;
    QMetaObject::invokeMethod(this, &TFormMain::ShowRunReport, Qt::QueuedConnection);
}

void TFormMain::ShowRunReport()
{
    if (closed_)
        return;
    if (!PlaylistProblems.isEmpty())
        DialogHooks::message(this, GetLngText(text::PlaylistsNotWritten).arg(PlaylistProblems.join(QLatin1Char('\n'))));
    PlaylistProblems.clear();
    FormReport->SetRun(ReportedRun, ReportedFolder);
    if (DialogHooks::answerReportAtOnce()) {
        FormReport->ShowModeless();
        FormReport->close();
    } else {
        FormReport->ShowModal();
    }
}

void TFormMain::WriteRunPlaylists()
{
    const core::TPlaylistsWritten written = core::WriteRunPlaylists(CopyRun().Entries(), LastCopyFolder, *iPad);
    for (const std::string &problem : written.Problems)
        PlaylistProblems << QString::fromStdString(problem);
}
