#include "CopyRun.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>

#include <sys/stat.h>

#include "CopyLayout.h"
#include "CopyNaming.h"
#include "TMessageThread.h"
#include "channel/Channel.h"
#include "library/iPadcomponent.h"
#include "platform/LocalText.h"

namespace core {

namespace {

// The size of the regular file at path (links followed); none for anything
// else. One stat and no parsing of the path, as it is asked for every song
// of a library.
std::optional<std::uint64_t> RegularFileSize(const std::string &path)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    return static_cast<std::uint64_t>(status.st_size);
}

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

void TCopyRun::ReserveQueue(std::size_t songs)
{
    if (!RunOpen)
        Entries_.reserve(Entries_.size() + songs);
}

void TCopyRun::ClearQueue()
{
    Entries_.clear();
    FoundTargets.clear();
    Settled = 0;
}

std::size_t TCopyRun::Count(TCopyOutcome outcome) const
{
    return static_cast<std::size_t>(
        std::count_if(Entries_.begin(), Entries_.begin() + static_cast<std::ptrdiff_t>(Settled),
                      [outcome](const TCopyEntry &entry) { return entry.Outcome == outcome; }));
}

void TCopyRun::QueueSong(const TSong &song, std::string_view title, std::string_view folder,
                         const TCopySettings &settings)
{
    QueueSong(song, title, PathInFolder(folder, SongRelativePath(song, title, settings.Layout)),
              settings.SkipExisting);
}


void TCopyRun::QueueSong(const TSong &song, std::string_view title, std::string target, bool skipExisting)
{
    if (RunOpen)
        return;
    TCopyEntry entry;
    entry.SongId = song.SongId;
    entry.Title = title;
    entry.Source = DevicePath(platform::utf16ToLocal(song.Location));
    entry.FileSize = song.Details.FileSize;
    // Whether something stands at target, once the search below has looked.
    std::optional<bool> targetTaken;
    // A song copied before sits at its name, or, where an earlier song took
    // that name, at one of its numbered names; a file of another size there
    // is another song's.
    if (skipExisting && entry.FileSize != 0) {
        std::string candidate = target;
        for (unsigned long n = 1;; candidate = NumberedFileName(target, n++)) {
            const std::optional<std::uint64_t> size = RegularFileSize(candidate);
            if (!size && !FileExists(candidate)) {
                targetTaken = n > 1;
                break;
            }
            if (size == entry.FileSize && !FoundTargets.contains(candidate)) {
                FoundTargets.insert(candidate);
                entry.Target = std::move(candidate);
                entry.Outcome = TCopyOutcome::AlreadyThere;
                entry.Bytes = entry.FileSize;
                Entries_.push_back(std::move(entry));
                return;
            }
        }
    }
    if (!targetTaken)
        targetTaken = FileExists(target);
    entry.Target = *targetTaken ? UniqueFileName(target) : std::move(target);
    Entries_.push_back(std::move(entry));
}

bool TCopyRun::Start()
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
        std::string problem = RequestProblem(entry);
        if (problem.empty()) {
            TMessageThread::Start(std::make_unique<TMessageThread>(entry.Source, entry.Target, Host.FindConnector(),
                                                                   Host.OwnWindow()));
            ++RequestsIssued;
        }
        Host.SongRequested(static_cast<int>(index));
        if (problem.empty() || !TakeAnswer(index, TCopyOutcome::Failed, std::move(problem)))
            return;
    }
}

std::string TCopyRun::RequestProblem(TCopyEntry &entry)
{
    // Two songs of one run may have been given the same name, or a file
    // may have appeared since the queue was made.
    if (FileExists(entry.Target))
        entry.Target = UniqueFileName(entry.Target);
    // A location from the device that holds the channel's markers would
    // reach the connector as another request: that song is not asked for.
    if (!channel::copyRequestKeepsItsPaths(entry.Source, entry.Target))
        return "its place on the iPad cannot be asked for: " + entry.Source;
    const std::filesystem::path folder = std::filesystem::path(entry.Target).parent_path();
    std::error_code error;
    if (std::filesystem::create_directories(folder, error); error)
        return "cannot make the folder " + folder.string() + ": " + error.message();
    return {};
}

bool TCopyRun::TakeAnswer(std::size_t index, TCopyOutcome outcome, std::string reason, bool maybeLost)
{
    TCopyEntry &entry = Entries_[index];
    entry.Outcome = outcome;
    if (outcome == TCopyOutcome::Failed)
        entry.Reason = std::move(reason);
    if (outcome == TCopyOutcome::Copied)
        entry.Bytes = RegularFileSize(entry.Target).value_or(0);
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
    return platform::sendCopyData(Host.FindConnector(), Host.OwnWindow(), channel::kDwData,
                                  channel::terminateRequestBytes())
        .has_value();
}

void TCopyRun::OnCopyServed(bool libraryLoaded, const std::optional<channel::CopyAnswer> &answer)
{
    if (!libraryLoaded || !RunOpen || CopyIndex_ == 0)
        return;
    const auto index = static_cast<std::size_t>(CopyIndex_ - 1);
    const std::string &target = Entries_[index].Target;
    const bool fileThere = RegularFileSize(target).has_value();
    bool taken;
    if (!answer) {
        // A reply without its outcome: a failed copy leaves no file behind.
        taken = TakeAnswer(index, fileThere ? TCopyOutcome::Copied : TCopyOutcome::Failed);
    } else if (answer->result == channel::CopyResult::Copied && fileThere) {
        taken = TakeAnswer(index, TCopyOutcome::Copied);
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
    Host.RunEnded(end);
    // A run started from within RunEnded keeps its queue.
    if (!RunOpen)
        ClearQueue();
}

} // namespace core
