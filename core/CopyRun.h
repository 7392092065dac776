#pragma once

// A copy-out run: the queue of songs to copy, one copy request at a time to
// the connector, the reaction to its replies, and the three ways a run ends.
// No widgets: the main window and the command-line copy drive it alike and
// add their own dialogs, status texts and report.
//
// Threading: everything, the host's callbacks included, happens on the one
// thread that owns the main window's endpoint (the thread that receives the
// connector's replies and hands them to On...). Only the sending of each copy
// request runs on a worker of its own (TMessageThread).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "channel/Channel.h"
#include "platform/WindowMessages.h"

struct TSong;

namespace core {

// Outcome texts that take the place of a target path in TargetPaths.
inline constexpr std::string_view kCopyTerminatedText = "Copy Terminated";
inline constexpr std::string_view kLostConnectionText = "Lost iPad Connection.";
inline constexpr std::string_view kCopyFailedText = "Copy Failed";

// What became of one queued song.
enum class TCopyOutcome {
    Copied,     // its target file exists
    Failed,     // answered, but no file came of it ("Copy Failed")
    Terminated, // stopped, or never requested because the run was stopped
    Lost,       // the device went away before it was copied
};

// How a run ended.
enum class TCopyRunEnd {
    Finished,   // every song was answered
    Terminated, // the connector confirmed a Stop
    Lost,       // the device went away during the run
};

// What a run needs from its owner, and what it tells it. All calls on the
// run's thread; the owner outlives the run.
class TCopyRunHost {
public:
    virtual ~TCopyRunHost() = default;

    // The connector's window, started if need be; 0 when there is none (the
    // request is then lost, as on the channel).
    virtual platform::WindowHandle FindConnector() = 0;
    // The owner's own window, sent along with every request.
    virtual platform::WindowHandle OwnWindow() const = 0;

    // The request for queue entry index has gone out; CopyIndex is index + 1.
    virtual void SongRequested(int index) = 0;
    // The outcome of entry index is settled (the connector answered it, or
    // the run ended before it was answered or requested); TargetPaths[index]
    // holds the path or the outcome text by now, FailureReasons[index] the
    // reason of a failure. Called once per entry and run, in queue order. A
    // copy that failed because the device stopped answering is settled only
    // with the next answer: if the device turns out to be gone, it was Lost.
    virtual void SongAnswered(int index, TCopyOutcome outcome) = 0;
    // The run has ended: CopyInProgress is clear, TargetPaths holds the
    // results. The lists are emptied when this returns, so a report reads them
    // here (and may wait here, in a nested loop, until it is closed).
    virtual void RunEnded(TCopyRunEnd end) = 0;
};

class TCopyRun {
public:
    explicit TCopyRun(TCopyRunHost &host);
    TCopyRun(const TCopyRun &) = delete;
    TCopyRun &operator=(const TCopyRun &) = delete;

    // The queue of the current run, parallel lists: per song its device path,
    // its local path (or, after the end, an outcome text in place of it) and
    // its title. Valid until the next EmptyQueue or the end of RunEnded.
    const std::vector<std::string> &SourcePaths() const { return SourcePaths_; }
    const std::vector<std::string> &TargetPaths() const { return TargetPaths_; }
    const std::vector<std::string> &SongTitles() const { return SongTitles_; }
    // Per entry, the size of the song's file as the library gives it; 0:
    // unknown. Valid like the lists.
    const std::vector<std::uint64_t> &FileSizes() const { return FileSizes_; }
    // Per entry, why it was not copied, in words for the error log: empty for
    // a copied entry, and where nothing is known. Valid like the lists.
    const std::vector<std::string> &FailureReasons() const { return FailureReasons_; }
    // Per entry, its outcome once settled (every entry's, in RunEnded).
    const std::vector<TCopyOutcome> &Outcomes() const { return Outcomes_; }
    // How many entries of the current run were settled with outcome.
    std::size_t Count(TCopyOutcome outcome) const;
    // Requests issued in this run; the song being copied is CopyIndex() - 1.
    int CopyIndex() const { return CopyIndex_; }
    // A run is going and has not been stopped.
    bool CopyInProgress() const { return CopyInProgress_; }
    // A run was stopped and the connector has not confirmed it yet: its
    // answers are still to come, so no other run may start.
    bool StopPending() const { return RunOpen && !CopyInProgress_; }

    // Preparing a run; both are ignored while a run is open (in progress or
    // with its stop pending).
    // Empties the lists.
    void EmptyQueue();
    // Appends a song: the device path from its location, the target in folder
    // named after title (cleaned, shortened to fit, numbered if such a file
    // exists) with the location's extension.
    void QueueSong(const TSong &song, std::string_view title, std::string_view folder);

    // Starts the run: CopyInProgress set, CopyIndex 0, the first request
    // issued. False (nothing happens) for an empty queue or while a run is
    // open.
    bool Start();

    // Issues the request of entry CopyIndex (renumbering its target if such a
    // file appeared meanwhile) and raises CopyIndex. An entry whose request
    // the connector would read as another is answered as failed instead, and
    // the next one is issued.
    void CopyOneSong();

    // Stop: clears CopyInProgress and sends the terminate request from this
    // thread. Replies arriving while the send waits are handled nested. The
    // run ends with the reply that confirms it. Whether the connector took it.
    bool Terminate();

    // The connector's reply "2" (a request was served), with the outcome it
    // sent, if any; without one the target file tells. Acts only while the
    // library is loaded.
    void OnCopyServed(bool libraryLoaded, const std::optional<channel::CopyAnswer> &answer = std::nullopt);
    // The connector's reply "3" (a request was stopped): the run ends as
    // terminated. Only the first request of a run that was not stopped is
    // asked again instead, once: it met a Stop left over from the run before.
    void OnCopyTerminated();
    // The device notice "4": a run in progress ends as lost, from the song
    // being copied on, and from the copies just before it that failed
    // because the device stopped answering.
    void OnDeviceDetached();
    // The connector has ended without answering: an open run ends, as lost
    // while in progress, as terminated while its stop was pending.
    void OnConnectorGone();

private:
    // Records the answer for entry index (below CopyIndex); false when that
    // ended the run, the entry being its last. maybeLost: a failure that the
    // loss of the device may explain, settled with the next answer.
    bool TakeAnswer(std::size_t index, TCopyOutcome outcome, std::string reason = {}, bool maybeLost = false);
    // Tells the host the outcomes of the entries before end not told yet.
    void Settle(std::size_t end);
    void End(TCopyRunEnd end, std::string_view resultText);
    void ClearLists();

    TCopyRunHost &Host;
    std::vector<std::string> SourcePaths_;
    std::vector<std::string> TargetPaths_;
    std::vector<std::string> SongTitles_;
    std::vector<std::uint64_t> FileSizes_;
    std::vector<std::string> FailureReasons_;
    std::vector<TCopyOutcome> Outcomes_;
    // Entries whose outcome the host has been told: every one before this.
    std::size_t Settled = 0;
    std::int32_t CopyIndex_ = 0;
    bool CopyInProgress_ = false;
    // Started and not ended yet; a Stop clears CopyInProgress but the run
    // goes on until the connector confirms it.
    bool RunOpen = false;
    // A terminate was sent during this run.
    bool TerminateSent = false;
    // This run's first request was stopped by a terminate left over from an
    // earlier run and has been asked again.
    bool StaleTerminateTaken = false;
};

} // namespace core
