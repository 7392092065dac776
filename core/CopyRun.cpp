#include "CopyRun.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "CopyLayout.h"
#include "CopyNaming.h"
#include "ParallelFor.h"
#include "TMessageThread.h"
#include "channel/Channel.h"
#include "library/iPadcomponent.h"
#include "platform/LocalText.h"

namespace core {

namespace {

// Fewer songs are looked up on the run's thread alone: a thread costs more
// to start than a few hundred look-ups on a local disk, and on a drive over
// USB or the network several look-ups waiting at once finish sooner.
constexpr std::size_t kSongsPerLookUpThread = 512;

// How many files at a song's names the connector compares with the device
// file at most: enough for every copy a user keeps, and the request stays
// far below the channel's frame size.
constexpr std::size_t kMaxMaybeThere = 8;

} // namespace

std::string_view ResultText(const TCopyEntry &entry)
{
    switch (entry.Outcome) {
    case TCopyOutcome::Copied:
        return entry.Target;
    case TCopyOutcome::Failed:
        return kCopyFailedText;
    case TCopyOutcome::Terminated:
        return kCopyTerminatedText;
    case TCopyOutcome::Lost:
        return kLostConnectionText;
    case TCopyOutcome::AlreadyThere:
        return kAlreadyThereText;
    }
    return {};
}

TCopyRun::TCopyRun(TCopyRunHost &host) : Host(host) {}

void TCopyRun::EmptyQueue()
{
    // A stopped run still gets its confirmation; its entries are its report.
    if (RunOpen)
        return;
    ClearQueue();
}

void TCopyRun::ClearQueue()
{
    Entries_.clear();
    FoundTargets.clear();
    Names.Clear();
    Settled = 0;
}

std::size_t TCopyRun::Count(TCopyOutcome outcome) const
{
    return static_cast<std::size_t>(
        std::count_if(Entries_.begin(), Entries_.begin() + static_cast<std::ptrdiff_t>(Settled),
                      [outcome](const TCopyEntry &entry) { return entry.Outcome == outcome; }));
}

TRunCounts TCopyRun::Counts() const
{
    return {Count(TCopyOutcome::Copied), Count(TCopyOutcome::Failed), Count(TCopyOutcome::AlreadyThere),
            Entries_.size()};
}

void TCopyRun::QueueSong(const TSong &song, std::string_view title, std::string_view folder,
                         const TCopySettings &settings)
{
    const TSongToQueue one{&song, std::string(title)};
    QueueSongs({&one, 1}, folder, settings);
}

void TCopyRun::QueueSong(const TSong &song, std::string_view title, std::string target, bool skipExisting)
{
    if (RunOpen)
        return;
    const std::string folder = target.substr(0, target.rfind('/') + 1); // npos + 1 == 0
    target = folder + Names.ClaimPath(folder, std::string_view(target).substr(folder.size()));
    const platform::PathState atTarget = platform::lookUpPath(target);
    QueueEntry(NewEntry(song, title, std::move(target)), skipExisting, atTarget);
}

void TCopyRun::QueueSongs(std::span<const TSongToQueue> songs, std::string_view folder, const TCopySettings &settings)
{
    if (RunOpen)
        return;
    // Laid out on the look-up threads, then named in queue order before
    // anything is looked up: the same songs get the same names in every run,
    // whatever the folder holds.
    std::vector<std::string> targets(songs.size());
    ParallelFor(songs.size(), kSongsPerLookUpThread, [&](std::size_t i) {
        targets[i] = SongRelativePath(*songs[i].Song, songs[i].Title, settings.Layout);
    });
    for (std::string &target : targets)
        target = PathInFolder(folder, Names.ClaimPath(folder, target));
    // Every target is looked up, skipping or not, for whether its name is
    // free; the entries are made beside the look-ups.
    std::vector<TCopyEntry> entries(songs.size());
    std::vector<platform::PathState> states(songs.size());
    ParallelFor(songs.size(), kSongsPerLookUpThread, [&](std::size_t i) {
        entries[i] = NewEntry(*songs[i].Song, songs[i].Title, std::move(targets[i]));
        states[i] = platform::lookUpPath(entries[i].Target);
    });
    Entries_.reserve(Entries_.size() + songs.size());
    for (std::size_t i = 0; i < songs.size(); ++i)
        QueueEntry(std::move(entries[i]), settings.SkipExisting, states[i]);
}

TCopyEntry TCopyRun::NewEntry(const TSong &song, std::string_view title, std::string target)
{
    TCopyEntry entry;
    entry.SongId = song.SongId;
    entry.Title = title;
    entry.Source = DevicePath(platform::utf16ToLocal(song.Location));
    entry.Planned = target;
    entry.Target = std::move(target);
    entry.FileSize = song.Details.FileSize;
    return entry;
}

void TCopyRun::QueueEntry(TCopyEntry entry, bool skipExisting, const platform::PathState &atTarget)
{
    if (RunOpen)
        return;
    // A song copied before sits at its name, or, where an earlier song took
    // that name, at one of its numbered names. A file of the library's size
    // there is the song; where the library gives no size, or one that none
    // of those files has, the device file's size decides when the song is
    // asked for, about the first of them.
    if (skipExisting) {
        std::string numbered; // the candidate once it is no longer the target
        platform::PathState state = atTarget;
        for (unsigned long n = 1; state.exists;
             state = platform::lookUpPath(numbered = NumberedFileName(entry.Target, n++))) {
            const std::string &candidate = n == 1 ? entry.Target : numbered;
            if (!state.regularFileSize || FoundTargets.contains(candidate))
                continue;
            if (entry.FileSize != 0 && *state.regularFileSize == entry.FileSize) {
                FoundTargets.insert(candidate);
                entry.Target = candidate;
                entry.MaybeThere.clear();
                entry.Outcome = TCopyOutcome::AlreadyThere;
                entry.Bytes = entry.FileSize;
                Entries_.push_back(std::move(entry));
                return;
            }
            // Each travels on a line of its own, and the request has a size limit.
            if (entry.MaybeThere.size() < kMaxMaybeThere && candidate.find('\n') == std::string::npos)
                entry.MaybeThere.push_back(candidate);
        }
    }
    if (atTarget.exists)
        entry.Target = UniqueFileName(entry.Target);
    Entries_.push_back(std::move(entry));
}

bool TCopyRun::Start(std::string_view folder)
{
    if (RunOpen || Entries_.empty())
        return false;
    for (TCopyEntry &entry : Entries_) {
        if (entry.Outcome != TCopyOutcome::AlreadyThere)
            entry.Outcome = TCopyOutcome::Terminated;
    }
    Settled = 0;
    CopyInProgress_ = true;
    RunOpen = true;
    TerminateSent = false;
    StaleTerminateTaken = false;
    RequestsIssued = 0;
    CopyIndex_ = 0;
    const std::string problem = Folder.Open(std::string(folder));
    Binding = {};
    Folder.Bind(Binding);
    Binding.device = Host.LibraryDevice();
    Connector = Host.FindConnector();
    if (!problem.empty())
        EndWithTheRestFailed(0, problem);
    else
        CopyOneSong();
    return true;
}

void TCopyRun::CopyOneSong()
{
    for (;;) {
        const std::size_t index = static_cast<std::size_t>(CopyIndex_);
        if (index >= Entries_.size())
            return;
        TCopyEntry &entry = Entries_[index];
        ++CopyIndex_;
        if (entry.Outcome == TCopyOutcome::AlreadyThere) {
            // Settled in order: a failure before it may yet turn out lost.
            if (!TakeAnswer(index, TCopyOutcome::AlreadyThere, {}, Settled < index))
                return;
            continue;
        }
        TFolderProblem problem = RequestProblem(entry);
        const bool asked = problem.Reason.empty();
        if (asked) {
            channel::CopyBinding binding = Binding;
            // Those an earlier song of the run was found at are its.
            for (const std::string &candidate : entry.MaybeThere)
                if (!FoundTargets.contains(candidate))
                    binding.thereIfSameSize.push_back(candidate);
            TMessageThread::Start(std::make_unique<TMessageThread>(entry.Source, entry.Target, binding, Connector,
                                                                   Host.OwnWindow()));
            ++RequestsIssued;
        }
        Host.SongRequested(static_cast<int>(index));
        if (asked)
            return;
        if (problem.EndsTheRun) {
            EndWithTheRestFailed(index, problem.Reason);
            return;
        }
        if (!TakeAnswer(index, TCopyOutcome::Failed, std::move(problem.Reason)))
            return;
    }
}

TFolderProblem TCopyRun::RequestProblem(TCopyEntry &entry)
{
    // Two songs of one run may have been given the same name, or a file
    // may have appeared since the queue was made.
    if (platform::pathExists(entry.Target))
        entry.Target = UniqueFileName(entry.Target);
    // A location from the device that holds the channel's markers would
    // reach the connector as another request: that song is not asked for.
    if (!channel::copyRequestKeepsItsPaths(entry.Source, entry.Target))
        return {"its place on the iPad cannot be asked for: " + entry.Source};
    return Folder.Prepare(entry.Target);
}

void TCopyRun::EndWithTheRestFailed(std::size_t index, const std::string &reason)
{
    for (; index < Entries_.size(); ++index) {
        TCopyEntry &entry = Entries_[index];
        if (entry.Outcome == TCopyOutcome::AlreadyThere)
            continue;
        entry.Outcome = TCopyOutcome::Failed;
        entry.Reason = reason;
        entry.SharedReason = true;
    }
    End(TCopyRunEnd::Finished);
}

bool TCopyRun::TakeAnswer(std::size_t index, TCopyOutcome outcome, std::string reason, bool maybeLost)
{
    TCopyEntry &entry = Entries_[index];
    entry.Outcome = outcome;
    if (outcome == TCopyOutcome::Failed)
        entry.Reason = std::move(reason);
    if (!maybeLost)
        Settle(index + 1);
    if (static_cast<std::size_t>(CopyIndex_) < Entries_.size())
        return true;
    End(TCopyRunEnd::Finished);
    return false;
}

void TCopyRun::Settle(std::size_t end)
{
    while (Settled < end) {
        const std::size_t index = Settled++;
        Host.SongAnswered(static_cast<int>(index), Entries_[index].Outcome);
    }
}

bool TCopyRun::Terminate()
{
    if (!CopyInProgress_)
        return false;
    CopyInProgress_ = false;
    TerminateSent = true;
    // Sent from this thread: replies that arrive meanwhile are handled nested.
    return platform::sendCopyData(Connector, Host.OwnWindow(), channel::kDwData, channel::terminateRequestBytes())
        .has_value();
}

void TCopyRun::OnCopyServed(bool libraryLoaded, const std::optional<channel::CopyAnswer> &answer)
{
    if (!libraryLoaded || !RunOpen || CopyIndex_ == 0)
        return;
    const auto index = static_cast<std::size_t>(CopyIndex_ - 1);
    TCopyEntry &entry = Entries_[index];
    const std::string &target = entry.Target;
    const std::optional<std::uint64_t> written = Folder.FileSize(target);
    bool taken;
    // A reply without its outcome: a failed copy leaves no file behind.
    if (answer && answer->result == channel::CopyResult::AlreadyThere &&
        std::find(entry.MaybeThere.begin(), entry.MaybeThere.end(), answer->reason) != entry.MaybeThere.end()) {
        entry.Target = answer->reason;
        FoundTargets.insert(entry.Target);
        entry.Bytes = Folder.FileSize(entry.Target).value_or(0);
        taken = TakeAnswer(index, TCopyOutcome::AlreadyThere);
    } else if (written && (!answer || answer->result == channel::CopyResult::Copied)) {
        entry.Bytes = *written;
        taken = TakeAnswer(index, TCopyOutcome::Copied);
    } else if (answer && (answer->result == channel::CopyResult::FolderUnusable ||
                          answer->result == channel::CopyResult::OtherDevice)) {
        // Every later song would meet it too: the folder is unusable, or the
        // iPad the songs were chosen from is no longer the one read.
        EndWithTheRestFailed(index, answer->reason);
        return;
    } else if (!answer) {
        taken = TakeAnswer(index, TCopyOutcome::Failed);
    } else {
        std::string reason = answer->result == channel::CopyResult::Copied ? target + ": the copied file is not there"
                                                                            : answer->reason;
        // A device that stops answering may be going away; its "4" would follow.
        taken = TakeAnswer(index, TCopyOutcome::Failed, std::move(reason),
                           answer->result == channel::CopyResult::DeviceFailed);
    }
    if (taken)
        CopyOneSong();
}

void TCopyRun::OnCopyTerminated()
{
    if (!RunOpen)
        return;
    // A Stop that reached the connector only after the last song of an
    // earlier run had been copied stays pending there and stops the first
    // request of the next run. This run was not stopped: ask again, once.
    if (!TerminateSent && RequestsIssued == 1 && !StaleTerminateTaken) {
        StaleTerminateTaken = true;
        RequestsIssued = 0;
        --CopyIndex_;
        CopyOneSong();
        return;
    }
    End(TCopyRunEnd::Terminated);
}

void TCopyRun::OnDeviceDetached()
{
    if (CopyInProgress_)
        End(TCopyRunEnd::Lost);
}

void TCopyRun::OnConnectorGone()
{
    if (!RunOpen)
        return;
    for (std::size_t index = Settled; index < Entries_.size(); ++index) {
        if (Entries_[index].Outcome != TCopyOutcome::AlreadyThere && Entries_[index].Reason.empty())
            Entries_[index].Reason = kConnectorGoneReason;
    }
    End(CopyInProgress_ ? TCopyRunEnd::Lost : TCopyRunEnd::Terminated);
}

void TCopyRun::End(TCopyRunEnd end)
{
    RunOpen = false;
    CopyInProgress_ = false;
    // The song being copied; the run may also have ended at its last answer.
    const std::size_t unanswered =
        std::min(static_cast<std::size_t>(std::max(CopyIndex_ - 1, 0)), Entries_.size());
    const std::size_t first = end == TCopyRunEnd::Finished ? Entries_.size() : unanswered;
    // The connector reports a detach only after the copies it broke have
    // been answered: those that failed because the device stopped answering
    // (and are not settled yet) were the loss.
    if (end == TCopyRunEnd::Lost) {
        for (std::size_t index = Settled; index < first; ++index) {
            if (Entries_[index].Outcome != TCopyOutcome::AlreadyThere)
                Entries_[index].Outcome = TCopyOutcome::Lost;
        }
    }
    const auto outcome = end == TCopyRunEnd::Lost ? TCopyOutcome::Lost : TCopyOutcome::Terminated;
    // Songs found already there stay so, whatever ends the run.
    for (std::size_t index = first; index < Entries_.size(); ++index) {
        if (Entries_[index].Outcome != TCopyOutcome::AlreadyThere)
            Entries_[index].Outcome = outcome;
    }
    Settle(Entries_.size());
    // Before the host hears of the end: a run it starts from there gets a
    // folder of its own.
    Folder.Close();
    Host.RunEnded(end);
    // A run started from within RunEnded keeps its queue.
    if (!RunOpen)
        ClearQueue();
}

} // namespace core
