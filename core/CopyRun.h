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
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "CopySettings.h"
#include "RunFolder.h"
#include "RunNames.h"
#include "channel/Channel.h"
#include "platform/PathState.h"
#include "platform/WindowMessages.h"

struct TSong;

namespace core {

// Outcome texts that the report shows in place of a target path.
inline constexpr std::string_view kCopyTerminatedText = "Copy Terminated";
inline constexpr std::string_view kLostConnectionText = "Lost iPad Connection.";
inline constexpr std::string_view kCopyFailedText = "Copy Failed";
inline constexpr std::string_view kAlreadyThereText = "Already There";
// Why the songs of a run whose connector went away were not copied.
inline constexpr std::string_view kConnectorGoneReason = "the connector (corvisklink) ended during the copy";

// What became of one queued song.
enum class TCopyOutcome {
    Copied,       // its target file exists
    Failed,       // answered, but no file came of it ("Copy Failed")
    Terminated,   // stopped, or never requested because the run was stopped
    Lost,         // the device went away before it was copied
    AlreadyThere, // a file of its size was there before the run; not asked for
};

// One song of a run, from the queue to its outcome.
struct TCopyEntry {
    std::int32_t SongId = 0;
    std::string Title;          // as the window shows it
    std::string Source;         // the file on the device
    std::string Target;         // the local file: as planned, then as written or found
    std::string Planned;        // the target as the run named it, unlike any other entry's, case aside
    std::uint64_t FileSize = 0; // as the library gives it; 0: unknown
    TCopyOutcome Outcome = TCopyOutcome::Terminated; // final once settled
    std::string Reason;         // why it was not copied, in words for the error log; may be empty
    std::uint64_t Bytes = 0;    // of the local file, once copied or found there
    // Regular files at its names whose size the library could not vouch
    // for: each is the song if it has the device file's size, which the
    // connector tells when the song is asked for.
    std::vector<std::string> MaybeThere;
    // Failed for the reason that ended the run (its folder became unusable):
    // reports say that reason once for all such entries.
    bool SharedReason = false;
};

// A song to queue, with its title as the window shows it.
struct TSongToQueue {
    const TSong *Song = nullptr;
    std::string Title;
};

// What a report shows for an entry: its file when it is there, else what
// became of it.
std::string_view ResultText(const TCopyEntry &entry);

// What a run came to, song by song: the figures of its end.
struct TRunCounts {
    std::size_t Copied = 0;
    std::size_t Failed = 0;
    std::size_t AlreadyThere = 0;
    std::size_t Songs = 0; // all the run's songs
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
    // requests are then lost, as on the channel). Asked once, when a run
    // starts: the run talks to that connector alone.
    virtual platform::WindowHandle FindConnector() = 0;
    // The owner's own window, sent along with every request.
    virtual platform::WindowHandle OwnWindow() const = 0;
    // The iPad whose library the songs were chosen from, as the connector
    // numbered it; 0: whichever it serves.
    virtual std::uint64_t LibraryDevice() const { return 0; }

    // The request for queue entry index has gone out; CopyIndex is index + 1.
    virtual void SongRequested(int index) = 0;
    // The outcome of entry index is settled (the connector answered it, the
    // song was already there, or the run ended before it was answered or
    // requested); Entries()[index] holds it. Called once per entry and run,
    // in queue order. A
    // copy that failed because the device stopped answering is settled only
    // with the next answer: if the device turns out to be gone, it was Lost.
    virtual void SongAnswered(int index, TCopyOutcome outcome) = 0;
    // The run has ended: CopyInProgress is clear, every entry is settled.
    // The entries are emptied when this returns, so a report reads them here
    // (and may wait here, in a nested loop, until it is closed).
    virtual void RunEnded(TCopyRunEnd end) = 0;
};

class TCopyRun {
public:
    explicit TCopyRun(TCopyRunHost &host);
    TCopyRun(const TCopyRun &) = delete;
    TCopyRun &operator=(const TCopyRun &) = delete;

    // The entries of the current run, in queue order. Valid until the next
    // EmptyQueue or the end of RunEnded.
    const std::vector<TCopyEntry> &Entries() const { return Entries_; }
    // How many entries of the current run were settled with outcome.
    std::size_t Count(TCopyOutcome outcome) const;
    // The counts of the outcomes settled so far, and the run's size.
    TRunCounts Counts() const;
    // Requests issued in this run; the song being copied is CopyIndex() - 1.
    int CopyIndex() const { return CopyIndex_; }
    // A run is going and has not been stopped.
    bool CopyInProgress() const { return CopyInProgress_; }
    // A run was stopped and the connector has not confirmed it yet: its
    // answers are still to come, so no other run may start.
    bool StopPending() const { return RunOpen && !CopyInProgress_; }

    // Preparing a run; all are ignored while a run is open (in progress or
    // with its stop pending).
    // Empties the queue.
    void EmptyQueue();
    // Appends a song: the device path from its location, the target in folder
    // where settings lay it out (by default named after title, see
    // TitleFileName), as the run's names give it (each folder spelt as the
    // first song of the run in it spelt it, a name that an earlier entry has
    // in that folder, case aside, numbered), then numbered further if such a
    // file exists; skipped where settings say so (see below).
    void QueueSong(const TSong &song, std::string_view title, std::string_view folder,
                   const TCopySettings &settings = {});
    // Appends a song that goes to target, its folders made when it is asked
    // for; a name that an earlier entry has in that folder, case aside, is
    // numbered first. With skipExisting, a regular file of the song's (known)
    // size at target, or at one of target's numbered names that no earlier
    // entry has taken, is the song already copied: the entry is AlreadyThere
    // and never asked for. Where the library gives no size, or one that no
    // such file has, those files are MaybeThere: the song is asked for, and
    // the connector answers it there when the device file has the size of
    // one of them. A link, a fifo or a folder is never the song. Otherwise a
    // file at target moves it to the first free numbered name.
    void QueueSong(const TSong &song, std::string_view title, std::string target, bool skipExisting);
    // Appends each song as QueueSong into folder does, in order; what stands
    // at their targets is looked up for all of them at once, by several
    // threads where there are many.
    void QueueSongs(std::span<const TSongToQueue> songs, std::string_view folder, const TCopySettings &settings);

    // Starts the run into folder, which every target lies in: CopyInProgress
    // set, CopyIndex 0, the folder resolved and held until the run ends (see
    // TRunFolder), the first request issued. A folder that cannot be opened
    // ends the run at once, every song failed for it. False (nothing happens)
    // for an empty queue or while a run is open.
    bool Start(std::string_view folder);

    // Issues the request of entry CopyIndex (renumbering its target if such a
    // file appeared meanwhile) and raises CopyIndex. An entry already there
    // is settled and passed; one whose request the connector would read as
    // another, or whose folder cannot be made, is answered as failed instead;
    // then the next one is issued. A run folder that is gone, replaced or
    // unusable ends the run there, as an answer FolderUnusable does.
    void CopyOneSong();

    // Stop: clears CopyInProgress and sends the terminate request from this
    // thread. Replies arriving while the send waits are handled nested. The
    // run ends with the reply that confirms it. Whether the connector took it.
    bool Terminate();

    // The connector's reply "2" (a request was served), with the outcome it
    // sent, if any; without one the target file tells. Acts only while the
    // library is loaded. FolderUnusable and OtherDevice end the run after
    // that song, which fails with the songs not copied yet, all for the
    // reason it gave.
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
    // while in progress, as terminated while its stop was pending; the songs
    // not settled yet carry kConnectorGoneReason.
    void OnConnectorGone();

private:
    // Records the answer for entry index (below CopyIndex); false when that
    // ended the run, the entry being its last. maybeLost: a failure that the
    // loss of the device may explain, settled with the next answer. A copied
    // entry comes with its Bytes set.
    bool TakeAnswer(std::size_t index, TCopyOutcome outcome, std::string reason = {}, bool maybeLost = false);
    // Empties the entries and what was found for them.
    void ClearQueue();
    // The entry of song, going to target, before anything is looked up.
    static TCopyEntry NewEntry(const TSong &song, std::string_view title, std::string target);
    // Appends entry as QueueSong does, with what stands at its target
    // already looked up.
    void QueueEntry(TCopyEntry entry, bool skipExisting, const platform::PathState &atTarget);
    // Why entry cannot be asked for (its target renumbered first if a file
    // stands there now, its folder made); no reason when it can.
    TFolderProblem RequestProblem(TCopyEntry &entry);
    // Ends the run as finished with entry index and those after it, except
    // those already there, failed for reason, said once for all of them: for
    // a failure that every later song would meet too.
    void EndWithTheRestFailed(std::size_t index, const std::string &reason);
    // Tells the host the outcomes of the entries before end not told yet.
    void Settle(std::size_t end);
    void End(TCopyRunEnd end);

    TCopyRunHost &Host;
    std::vector<TCopyEntry> Entries_;
    // Where the run copies into, held from Start to the end.
    TRunFolder Folder;
    // Sent with every request of the run, set at Start: the iPad whose
    // library the songs were chosen from and the folder as it was found.
    channel::CopyBinding Binding;
    // The files that entries of the queue were found at: each is one song's.
    std::unordered_set<std::string> FoundTargets;
    // The names the entries of the queue have claimed in their folders.
    TRunNames Names;
    // Entries whose outcome the host has been told: every one before this.
    std::size_t Settled = 0;
    std::int32_t CopyIndex_ = 0;
    bool CopyInProgress_ = false;
    // Started and not ended yet; a Stop clears CopyInProgress but the run
    // goes on until the connector confirms it.
    bool RunOpen = false;
    // Requests sent to the connector in this run.
    int RequestsIssued = 0;
    // A terminate was sent during this run.
    bool TerminateSent = false;
    // This run's first request was stopped by a terminate left over from an
    // earlier run and has been asked again.
    bool StaleTerminateTaken = false;
    // The connector this run talks to, found at its start: a connector
    // started later never serves a request or a Stop of it.
    platform::WindowHandle Connector = 0;
};

} // namespace core
