#include "CopyCommand.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QString>

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "TabFields.h"
#include "browser/SiteAddresses.h"
#include "channel/Channel.h"
#include "core/ByteSize.h"
#include "core/CopyNaming.h"
#include "core/CopyReport.h"
#include "core/DeviceSupport.h"
#include "core/DurationText.h"
#include "core/LibraryLoad.h"
#include "core/RunPlaylists.h"
#include "core/TMessageThread.h"
#include "platform/DataFolder.h"
#include "platform/LocalText.h"
#include "platform/TerminationSignals.h"
#include "platform/WritableFolder.h"
#include "SongChoice.h"

namespace {

// How long the connector may take to end (it finishes a copy in progress).
constexpr std::chrono::seconds kStopLimit{30};
constexpr std::chrono::seconds kThreadLimit{10};
constexpr std::chrono::milliseconds kPatienceBeforeWaitNotice{1000};

void Say(const std::string &message)
{
    std::cerr << "corvisk-copy: " << message << std::endl;
}

// Whether the report reached stdout. A reader that left on purpose
// (corvisk-copy --list | head) is no failure; a full disk is.
bool ReportWritten()
{
    std::cout.flush();
    if (std::cout || errno == EPIPE)
        return true;
    Say(std::string("cannot write the report: ") + std::strerror(errno));
    return false;
}

// The title as the song grid shows it, and the copy-out takes it.
std::string TitleOf(const TSong &song)
{
    return QString::fromStdU16String(song.Title).toStdString();
}

} // namespace

TCopyCommand::TCopyCommand(TCopyOptions options, std::string programDir)
    : Options(std::move(options)), ProgramDir(std::move(programDir)), Progress(stderr, ::isatty(STDERR_FILENO) == 1)
{
    WaitTimer.setSingleShot(true);
    connect(&WaitTimer, &QTimer::timeout, this, &TCopyCommand::WaitExpired);
}

TCopyCommand::~TCopyCommand() = default;

int TCopyCommand::Exec()
{
    if (!deviceSupportPresent(ProgramDir)) {
        Say(kDeviceSupportMissing);
        return csNoIPad;
    }
    // Both would answer to the main window's name, and the connector talks
    // to the one it found first.
    if (platform::findWindow(channel::kMainWindowClass, channel::kMainWindowTitle) != 0) {
        Say("the Olvarn Corvisk window (or another corvisk-copy) is open; close it first, or copy from the window");
        return csWindowOpen;
    }
    // A connector left over from a program that did not stop it looks for
    // its main window only when it starts, so it would never answer us.
    if (platform::findWindow(channel::kConnectorClass, channel::kConnectorTitle) != 0 &&
        !Link.stopConnector(kStopLimit)) {
        Say("a connector left over from before does not end; end corvisklink and try again");
        return csNoIPad;
    }

    const int endRequestDescriptor = platform::terminationSignalDescriptor();
    if (endRequestDescriptor >= 0) {
        EndRequests = std::make_unique<QSocketNotifier>(endRequestDescriptor, QSocketNotifier::Read);
        connect(EndRequests.get(), &QSocketNotifier::activated, this, [this] {
            if (platform::takeTerminationSignals())
                EndRequested();
        });
    }
    // The endpoint must exist before the connector starts: the connector
    // looks the main window up once, at its start.
    if (!Session.Open(ProgramDir, platform::ChildStreams::Discard)) {
        Say("cannot open the channel to the connector");
        return csNoIPad;
    }
    Session.FindConnector();
    // Nothing else would tell us that it went while we wait for an iPad.
    Session.WatchConnectorAlways();
    WaitTimer.start(std::chrono::seconds(Options.waitSeconds));
    // Said only when the iPad does not answer at once.
    QTimer::singleShot(kPatienceBeforeWaitNotice, this, [this] {
        if (!DeviceSeen && !Finished)
            std::cerr << "Waiting for an iPad..." << std::endl;
    });

    QCoreApplication::exec();
    // No loop watches for a request to end any more: one while the connector
    // is stopped leaves at once, with the connector.
    platform::leaveOnNextTerminationSignal(Link.startedConnectorProcesses(), Status);

    // As the window does when it closes: stop messages until no connector is
    // left; replies that arrive meanwhile are served and find us finished.
    if (!Link.stopConnector(kStopLimit))
        Say("the connector did not end in time");
    core::TMessageThread::WaitForAll(kThreadLimit);
    return Status;
}

void TCopyCommand::Finish(int status)
{
    if (Finished)
        return;
    Finished = true;
    Status = status;
    WaitTimer.stop();
    QCoreApplication::exit(status);
}

void TCopyCommand::WaitExpired()
{
    if (LibraryLoaded || Finished)
        return;
    const std::string seconds = std::to_string(Options.waitSeconds) + (Options.waitSeconds == 1 ? " second" : " seconds");
    Say(DeviceSeen ? "the iPad's music library was not read within " + seconds
                   : "no iPad found within " + seconds + "; is it plugged in and unlocked?");
    Finish(csNoIPad);
}

void TCopyCommand::EndRequested()
{
    if (Finished)
        return;
    // A second request leaves at once, but not without the connector we
    // started: nothing else would ever end it.
    platform::leaveOnNextTerminationSignal(Link.startedConnectorProcesses(), csNotAllCopied);
    if (!CopyRun.CopyInProgress()) {
        Progress.Clear();
        Say("stopped before copying");
        Finish(csNotAllCopied);
        return;
    }
    StopRequested = true;
    Progress.Clear();
    Say("stopping; the song being copied is removed (Ctrl+C again leaves at once)");
    if (!Session.StopRun()) {
        Say("the connector is gone; stopped");
        Finish(csNotAllCopied);
    }
}

void TCopyCommand::ConnectorGone()
{
    if (Finished)
        return;
    // It crashed or was ended: the request it was serving is never answered.
    Progress.Clear();
    Say("the connector has ended; the songs not copied yet are not copied");
    // A run open ends now, from the song being copied on, and finishes us.
    if (!CopyRun.CopyInProgress() && !CopyRun.StopPending())
        Finish(csNotAllCopied);
}

void TCopyCommand::DeviceConnected()
{
    DeviceSeen = true;
    if (!LibraryLoaded && !Finished)
        std::cerr << "iPad connected, reading data..." << std::endl;
}

void TCopyCommand::DatabaseCopied(bool compressed)
{
    // Only the first library counts: a device plugged in later changes
    // nothing of a run that has begun.
    if (LibraryLoaded || Finished)
        return;
    LibraryLoaded = true;
    std::string failure;
    // Where the connector, asking the same question, wrote it.
    iPad = core::LoadDatabaseCopy(platform::dataFolders(ProgramDir).cache, compressed, failure);
    if (!failure.empty()) {
        Say("the iPad's music library cannot be read (" + failure + ")");
        Finish(csNoIPad);
        return;
    }
    // Out of the connector's send, so that it is free again.
    QMetaObject::invokeMethod(this, &TCopyCommand::UseLibrary, Qt::QueuedConnection);
}

void TCopyCommand::LibraryUnavailable(const channel::LibraryUnavailable &notice)
{
    if (LibraryLoaded || Finished)
        return;
    // Not the iPad's fault, and no empty library either.
    Say(std::string(notice.problem == channel::LibraryProblem::CannotSave ? "cannot save the iPad's music library: "
                                                                          : "the iPad's music library cannot be read: ") +
        notice.reason);
    Finish(csNoIPad);
}

void TCopyCommand::UseLibrary()
{
    if (Finished)
        return;
    WaitTimer.stop();
    auto choice = ChooseSongs(*iPad, Options);
    if (const std::string *refusal = std::get_if<std::string>(&choice)) {
        Say(*refusal);
        Finish(csUsage);
        return;
    }
    const auto &chosen = std::get<std::vector<std::int32_t>>(choice);
    if (Options.list) {
        ListSongs(chosen);
        Finish(ReportWritten() ? csAllCopied : csNotAllCopied);
        return;
    }
    if (chosen.empty()) {
        Say(iPad->GetSongCount() == 0 ? "the iPad holds no songs; nothing copied" : "no song chosen; nothing copied");
        Finish(csAllCopied);
        return;
    }
    StartCopy(chosen);
}

void TCopyCommand::ListSongs(const std::vector<std::int32_t> &chosen) const
{
    const std::span<const TSong> songs = iPad->GetSongs();
    std::string line;
    for (const std::int32_t index : chosen) {
        const TSong &song = songs[static_cast<std::size_t>(index)];
        line = std::to_string(song.SongId);
        for (const std::u16string *field : {&song.Title, &song.Artist, &song.Album, &song.FileType, &song.Location}) {
            line += '\t';
            line += EscapeField(platform::utf16ToLocal(*field));
        }
        line += '\t';
        line += core::DurationText(song.Details.DurationMs);
        line += '\n';
        std::cout << line;
    }
}

void TCopyCommand::StartCopy(const std::vector<std::int32_t> &chosen)
{
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::absolute(Options.destination, error);
    if (!error)
        std::filesystem::create_directories(folder, error);
    // The tidy form only where it names the same folder: to the kernel
    // "link/.." is the folder above the link's target.
    std::string folderText = folder.lexically_normal().string();
    if (!error && !std::filesystem::equivalent(folder, folderText, error))
        folderText = std::filesystem::canonical(folder, error).string();
    std::string problem = error ? error.message()
                          : !std::filesystem::is_directory(folder) ? std::string("it is not a folder")
                                                                   : platform::folderWriteProblem(folderText);
    // Said once, instead of every song failing for it.
    if (!problem.empty()) {
        Say("cannot copy into \"" + Options.destination + "\": " + problem);
        Finish(csUsage);
        return;
    }
    const std::span<const TSong> songs = iPad->GetSongs();
    std::vector<core::TSongToQueue> queue;
    queue.reserve(chosen.size());
    for (const std::int32_t index : chosen) {
        const TSong &song = songs[static_cast<std::size_t>(index)];
        queue.push_back({&song, TitleOf(song)});
    }
    CopyRun.EmptyQueue();
    CopyRun.QueueSongs(queue, folderText, Options.copy);
    RunFolder = folderText;
    Session.StartRun(folderText);
}

void TCopyCommand::MessageFailed(const std::exception &error)
{
    Say(std::string("a message from the connector could not be handled: ") + error.what());
}

void TCopyCommand::SongRequested(int index)
{
    const std::vector<core::TCopyEntry> &entries = CopyRun.Entries();
    const core::TCopyEntry &entry = entries[static_cast<std::size_t>(index)];
    Progress.SongRequested(index, static_cast<int>(entries.size()), entry.Title);
}

void TCopyCommand::SongAnswered(int index, core::TCopyOutcome outcome)
{
    const std::vector<core::TCopyEntry> &entries = CopyRun.Entries();
    const core::TCopyEntry &entry = entries[static_cast<std::size_t>(index)];
    const std::string result =
        outcome == core::TCopyOutcome::Copied ? BytesAtRate(entry.Bytes) : std::string(core::ResultText(entry));
    Progress.SongAnswered(index, static_cast<int>(entries.size()), entry.Title, outcome, result);
}

void TCopyCommand::RunProgressed()
{
    const std::optional<std::uint64_t> written = Session.SongBytesWritten();
    Progress.Tick(written ? BytesAtRate(*written) : std::string("starting"));
}

std::string TCopyCommand::BytesAtRate(std::uint64_t bytes) const
{
    std::string text = core::FormatSize(bytes);
    if (const auto rate = Session.Progress().BytesPerSecond(core::TRunProgress::Clock::now()))
        text += " at " + core::FormatSize(*rate) + "/s";
    return text;
}

void TCopyCommand::RunEnded(core::TCopyRunEnd end)
{
    Progress.Clear();
    const std::vector<core::TCopyEntry> &entries = CopyRun.Entries();
    std::string report;
    for (const core::TCopyEntry &entry : entries) {
        AppendEscaped(report, entry.Title);
        report += '\t';
        AppendEscaped(report, core::ResultText(entry));
        report += '\n';
    }
    std::cout << report;
    const bool reported = ReportWritten();

    // Why each failure failed, where the connector said; the reason that
    // ended the run once, for all the songs it stopped.
    for (const core::TCopyEntry &entry : entries)
        if (entry.Outcome == core::TCopyOutcome::Failed && !entry.SharedReason && !entry.Reason.empty())
            Say(EscapeField(entry.Title) + ": " + EscapeField(entry.Reason));
    if (const core::TSharedFailure shared = core::SharedFailure(entries); shared.Songs > 0)
        Say(std::to_string(shared.Songs) + (shared.Songs == 1 ? " song" : " songs") +
            " not copied: " + EscapeField(shared.Reason));
    const auto [copied, failed, there, songs] = CopyRun.Counts();
    const char *how = end == core::TCopyRunEnd::Finished     ? "Copy Finished"
                      : end == core::TCopyRunEnd::Terminated ? "Copy Terminated"
                                                             : "Lost iPad Connection";
    std::cerr << how << ": " << copied << " of " << songs << (songs == 1 ? " song" : " songs")
              << " copied" << (there > 0 ? ", " + std::to_string(there) + " already there" : std::string())
              << (failed > 0 ? ", " + std::to_string(failed) + " failed." : std::string(".")) << std::endl;
    const bool playlistsWritten = !Options.copy.WritePlaylists || WritePlaylists();
    // A song already there is as good as copied.
    Finish(reported && playlistsWritten && copied + there == songs && end == core::TCopyRunEnd::Finished
               ? csAllCopied
               : csNotAllCopied);
}

bool TCopyCommand::WritePlaylists() const
{
    const core::TPlaylistsWritten written = core::WriteRunPlaylists(CopyRun.Entries(), RunFolder, *iPad);
    for (const std::string &problem : written.Problems)
        Say("playlist not written: " + EscapeField(problem));
    std::cerr << written.Files.size() << (written.Files.size() == 1 ? " playlist" : " playlists") << " written."
              << std::endl;
    return written.Problems.empty();
}
