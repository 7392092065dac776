#pragma once

#include <QObject>
#include <QTimer>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "CopyOptions.h"
#include "CopyProgress.h"
#include "core/CopySession.h"
#include "library/iPadcomponent.h"

class QSocketNotifier;

// Exit statuses of corvisk-copy.
enum TCopyStatus : int {
    csAllCopied = 0,
    csNotAllCopied = 1,
    csUsage = 2,
    csNoIPad = 3,
    csWindowOpen = 4,
};

// One corvisk-copy: plays the main window's part on the channel (its
// endpoint, the connector started and stopped), waits for an iPad's library,
// chooses the songs and lists them or copies them with the window's copy run,
// then reports on stdout. Progress and messages go to stderr.
// Threading: create and run on the thread of the QCoreApplication.
class TCopyCommand : public QObject, private core::TCopySessionHost {
public:
    TCopyCommand(TCopyOptions options, std::string programDir);
    ~TCopyCommand() override;

    // Runs the whole command in Qt's loop; the exit status.
    int Exec();

private:
    // TCopySessionHost: the connector's codes and the run's news.
    void DeviceConnected() override;
    void DatabaseCopied(bool compressed) override;
    void LibraryUnavailable(const channel::LibraryUnavailable &notice) override;
    void DeviceDetached() override {}
    bool LibraryIsLoaded() const override { return LibraryLoaded; }
    void MessageFailed(const std::exception &error) override;
    void SongRequested(int index) override;
    void SongAnswered(int index, core::TCopyOutcome outcome) override;
    void RunEnded(core::TCopyRunEnd end) override;
    void RunProgressed() override;
    // bytes, and the run's rate when it is known ("3.1 MB at 2.0 MB/s").
    std::string BytesAtRate(std::uint64_t bytes) const;

    // The library is read: list or copy the chosen songs.
    void UseLibrary();
    void ListSongs(const std::vector<std::int32_t> &chosen) const;
    void StartCopy(const std::vector<std::int32_t> &chosen);
    // The playlists of the songs now in the run's folder; false when one
    // could not be written (each said on stderr).
    bool WritePlaylists() const;
    void WaitExpired();
    void EndRequested();
    void ConnectorGone() override;
    // Leaves Qt's loop with this status; the connector is stopped after it.
    void Finish(int status);

    TCopyOptions Options;
    std::string ProgramDir;
    core::TCopySession Session{*this};
    ConnectorLink &Link = Session.Link();
    core::TCopyRun &CopyRun = Session.Run();
    std::unique_ptr<TiPad> iPad;
    std::string RunFolder; // what the run copies into
    TCopyProgress Progress;
    QTimer WaitTimer;
    std::unique_ptr<QSocketNotifier> EndRequests;
    bool DeviceSeen = false;
    bool LibraryLoaded = false;
    bool Finished = false;
    bool StopRequested = false;
    int Status = csAllCopied;
};
