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
    if (CopyInProgress_)
        return;
    // A stopped run whose confirmation never came is given up here.
    RunOpen = false;
    SourcePaths_.clear();
    TargetPaths_.clear();
    SongTitles_.clear();
}

void TCopyRun::QueueSong(const TSong &song, std::string_view title, std::string_view folder)
{
    if (CopyInProgress_)
        return;
    const std::string location = platform::utf16ToLocal(song.Location);
    std::string target = TargetPath(folder, title, SongExtension(location));
    if (FileExists(target))
        target = UniqueFileName(target);
    SourcePaths_.push_back(DevicePath(location));
    TargetPaths_.push_back(std::move(target));
    SongTitles_.emplace_back(title);
}

bool TCopyRun::Start()
{
    if (CopyInProgress_ || SourcePaths_.empty())
        return false;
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
        if (askable || !TakeAnswer(index, TCopyOutcome::Failed))
            return;
    }
}

bool TCopyRun::TakeAnswer(std::size_t index, TCopyOutcome outcome)
{
    if (outcome == TCopyOutcome::Failed)
        TargetPaths_[index] = kCopyFailedText;
    Host.SongAnswered(static_cast<int>(index), outcome);
    if (static_cast<std::size_t>(CopyIndex_) < SourcePaths_.size())
        return true;
    End(TCopyRunEnd::Finished, {});
    return false;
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

void TCopyRun::OnCopyServed(bool libraryLoaded)
{
    if (!libraryLoaded || !RunOpen || CopyIndex_ == 0)
        return;
    const auto index = static_cast<std::size_t>(CopyIndex_ - 1);
    // The connector answers a failed copy like a good one and leaves no file
    // behind; the file tells which it was.
    const TCopyOutcome outcome =
        RegularFileExists(TargetPaths_[index]) ? TCopyOutcome::Copied : TCopyOutcome::Failed;
    if (TakeAnswer(index, outcome))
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

void TCopyRun::End(TCopyRunEnd end, std::string_view resultText)
{
    RunOpen = false;
    CopyInProgress_ = false;
    if (end != TCopyRunEnd::Finished) {
        const auto outcome = end == TCopyRunEnd::Lost ? TCopyOutcome::Lost : TCopyOutcome::Terminated;
        // From the song being copied to the last one.
        std::size_t first = static_cast<std::size_t>(std::max(CopyIndex_ - 1, 0));
        // The connector reports a detach only after the copy it broke has
        // been answered (as failed), and perhaps the next one too: those
        // failures were the loss.
        if (end == TCopyRunEnd::Lost)
            while (first > 0 && TargetPaths_[first - 1] == kCopyFailedText)
                --first;
        for (std::size_t index = first; index < TargetPaths_.size(); ++index) {
            TargetPaths_[index] = resultText;
            Host.SongAnswered(static_cast<int>(index), outcome);
        }
    }
    Host.RunEnded(end);
    // A run started from within RunEnded keeps its queue.
    if (!RunOpen) {
        SourcePaths_.clear();
        TargetPaths_.clear();
        SongTitles_.clear();
    }
}

} // namespace core
