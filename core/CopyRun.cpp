#include "CopyRun.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <system_error>

#include "CopyNaming.h"
#include "TMessageThread.h"
#include "channel/Channel.h"
#include "library/iPadcomponent.h"
#include "platform/LocalText.h"

namespace core {

namespace {

bool RegularFileExists(const std::string &path)
{
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

} // namespace

TCopyRun::TCopyRun(TCopyRunHost &host) : Host(host) {}

void TCopyRun::EmptyQueue()
{
    // A stopped run still gets its confirmation; its lists are its report.
    if (RunOpen)
        return;
    ClearLists();
}

void TCopyRun::ClearLists()
{
    SourcePaths_.clear();
    TargetPaths_.clear();
    SongTitles_.clear();
    FileSizes_.clear();
    FailureReasons_.clear();
    Outcomes_.clear();
    Settled = 0;
}

std::size_t TCopyRun::Count(TCopyOutcome outcome) const
{
    return static_cast<std::size_t>(
        std::count(Outcomes_.begin(), Outcomes_.begin() + static_cast<std::ptrdiff_t>(Settled), outcome));
}

void TCopyRun::QueueSong(const TSong &song, std::string_view title, std::string_view folder)
{
    if (RunOpen)
        return;
    const std::string location = platform::utf16ToLocal(song.Location);
    std::string target = TargetPath(folder, title, SongExtension(location));
    if (FileExists(target))
        target = UniqueFileName(target);
    SourcePaths_.push_back(DevicePath(location));
    TargetPaths_.push_back(std::move(target));
    SongTitles_.emplace_back(title);
    FileSizes_.push_back(song.Details.FileSize);
}

bool TCopyRun::Start()
{
    if (RunOpen || SourcePaths_.empty())
        return false;
    FailureReasons_.assign(SourcePaths_.size(), {});
    Outcomes_.assign(SourcePaths_.size(), TCopyOutcome::Terminated);
    Settled = 0;
    CopyInProgress_ = true;
    RunOpen = true;
    TerminateSent = false;
    StaleTerminateTaken = false;
    CopyIndex_ = 0;
    CopyOneSong();
    return true;
}

void TCopyRun::CopyOneSong()
{
    for (;;) {
        const std::size_t index = static_cast<std::size_t>(CopyIndex_);
        if (index >= SourcePaths_.size())
            return;
        // Two songs of one run may have been given the same name, or a file
        // may have appeared since the queue was made.
        if (FileExists(TargetPaths_[index]))
            TargetPaths_[index] = UniqueFileName(TargetPaths_[index]);
        // A location from the device that holds the channel's markers would
        // reach the connector as another request: that song is not asked for.
        const bool askable = channel::copyRequestKeepsItsPaths(SourcePaths_[index], TargetPaths_[index]);
        if (askable)
            TMessageThread::Start(std::make_unique<TMessageThread>(SourcePaths_[index], TargetPaths_[index],
                                                                   Host.FindConnector(), Host.OwnWindow()));
        ++CopyIndex_;
        Host.SongRequested(static_cast<int>(index));
        if (askable || !TakeAnswer(index, TCopyOutcome::Failed,
                                   "its place on the iPad cannot be asked for: " + SourcePaths_[index]))
            return;
    }
}

bool TCopyRun::TakeAnswer(std::size_t index, TCopyOutcome outcome, std::string reason, bool maybeLost)
{
    Outcomes_[index] = outcome;
    if (outcome == TCopyOutcome::Failed) {
        TargetPaths_[index] = kCopyFailedText;
        FailureReasons_[index] = std::move(reason);
    }
    if (!maybeLost)
        Settle(index + 1);
    if (static_cast<std::size_t>(CopyIndex_) < SourcePaths_.size())
        return true;
    End(TCopyRunEnd::Finished, {});
    return false;
}

void TCopyRun::Settle(std::size_t end)
{
    while (Settled < end) {
        const std::size_t index = Settled++;
        Host.SongAnswered(static_cast<int>(index), Outcomes_[index]);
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
    const bool fileThere = RegularFileExists(TargetPaths_[index]);
    bool taken;
    if (!answer) {
        // A reply without its outcome: a failed copy leaves no file behind.
        taken = TakeAnswer(index, fileThere ? TCopyOutcome::Copied : TCopyOutcome::Failed);
    } else if (answer->result == channel::CopyResult::Copied && fileThere) {
        taken = TakeAnswer(index, TCopyOutcome::Copied);
    } else {
        std::string reason = answer->result == channel::CopyResult::Copied
                                 ? TargetPaths_[index] + ": the copied file is not there"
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
    if (!TerminateSent && CopyIndex_ == 1 && !StaleTerminateTaken) {
        StaleTerminateTaken = true;
        CopyIndex_ = 0;
        CopyOneSong();
        return;
    }
    End(TCopyRunEnd::Terminated, kCopyTerminatedText);
}

void TCopyRun::OnDeviceDetached()
{
    if (CopyInProgress_)
        End(TCopyRunEnd::Lost, kLostConnectionText);
}

void TCopyRun::OnConnectorGone()
{
    if (!RunOpen)
        return;
    if (CopyInProgress_)
        End(TCopyRunEnd::Lost, kLostConnectionText);
    else
        End(TCopyRunEnd::Terminated, kCopyTerminatedText);
}

void TCopyRun::End(TCopyRunEnd end, std::string_view resultText)
{
    RunOpen = false;
    CopyInProgress_ = false;
    // The song being copied; the run may also have ended at its last answer.
    const std::size_t unanswered = std::min(static_cast<std::size_t>(std::max(CopyIndex_ - 1, 0)), Outcomes_.size());
    const std::size_t first = end == TCopyRunEnd::Finished ? Outcomes_.size() : unanswered;
    // The connector reports a detach only after the copies it broke have
    // been answered: those that failed because the device stopped answering
    // (and are not settled yet) were the loss.
    if (end == TCopyRunEnd::Lost) {
        for (std::size_t index = Settled; index < first; ++index) {
            Outcomes_[index] = TCopyOutcome::Lost;
            TargetPaths_[index] = resultText;
        }
    }
    const auto outcome = end == TCopyRunEnd::Lost ? TCopyOutcome::Lost : TCopyOutcome::Terminated;
    for (std::size_t index = first; index < Outcomes_.size(); ++index) {
        Outcomes_[index] = outcome;
        TargetPaths_[index] = resultText;
    }
    Settle(Outcomes_.size());
    Host.RunEnded(end);
    // A run started from within RunEnded keeps its queue.
    if (!RunOpen)
        ClearLists();
}

} // namespace core
