#pragma once

#include <QTimer>

#include <cstdint>
#include <exception>
#include <string>

#include "ChannelReceiver.h"
#include "ConnectorLink.h"
#include "CopyRun.h"
#include "RunProgress.h"
#include "WrittenBytes.h"

namespace core {

// What a session needs from its owner (the main window, or the command-line
// copy) and tells it. All calls on the session's thread; the owner outlives
// the session.
class TCopySessionHost {
public:
    virtual ~TCopySessionHost() = default;

    // The connector's codes about the device and its library.
    virtual void DeviceConnected() = 0;                        // "6"
    virtual void DatabaseCopied(bool compressed) = 0;          // "7" or "1"
    virtual void LibraryUnavailable(const channel::LibraryUnavailable &notice) = 0; // "8"
    // "4"; told before the run hears it (and ends as lost, if it was going).
    virtual void DeviceDetached() = 0;
    // Copy answers count only while a library is loaded.
    virtual bool LibraryIsLoaded() const = 0;

    // The run's news, as TCopyRunHost has it.
    virtual void SongRequested(int index) = 0;
    virtual void SongAnswered(int index, TCopyOutcome outcome) = 0;
    virtual void RunEnded(TCopyRunEnd end) = 0;

    // The run's progress has moved (Progress()): a song was requested or
    // settled, or more of it was written (looked at every quarter second).
    virtual void RunProgressed() {}

    // The connector the session talks to has gone away (it crashed, or was
    // ended by someone else); told before an open run ends because of it.
    virtual void ConnectorGone() {}

    // A message to the endpoint that is not one of the connector's codes.
    virtual std::intptr_t OtherMessage(std::uint32_t, std::uintptr_t, std::intptr_t) { return 0; }
    // Nothing may escape into the message layer: what a handler threw.
    virtual void MessageFailed(const std::exception &error) = 0;
};

// The main program's side of a session with the connector: the endpoint
// under the main window's name, the connector started after it, the
// connector's codes handed to the owner, and the copy run fed with the
// answers that are its own.
//
// Threading: create, use and destroy on the thread that runs the Qt loop;
// messages arrive there, also nested inside the session's own sends.
// Ownership: owns the endpoint (through its ConnectorLink) and the run.
class TCopySession final : private ChannelReceiver, private TCopyRunHost {
public:
    explicit TCopySession(TCopySessionHost &host);
    TCopySession(const TCopySession &) = delete;
    TCopySession &operator=(const TCopySession &) = delete;

    // Opens the endpoint, which must exist before the connector starts: the
    // connector looks the main window up once, at its start. programDir
    // holds the connector. False when the endpoint could not be made.
    bool Open(std::string programDir, platform::ChildStreams connectorStreams);

    ConnectorLink &Link() { return Link_; }
    TCopyRun &Run() { return Run_; }
    const TCopyRun &Run() const { return Run_; }

    // Starts the run queued in Run() into folder, bound to the iPad whose
    // library was announced last and to the connector found now, which is
    // watched until the run ends: if it goes away, the run ends within a
    // second. False (and nothing happens) when Run().Start() refuses.
    bool StartRun(std::string_view folder);
    // Stops the run in progress (the face has asked). False when no
    // connector took the Stop: the run has then ended as lost.
    bool StopRun();
    // Watches the connector outside runs too, from now on: for a face that
    // has nothing else to notice its going by.
    void WatchConnectorAlways();

    // How far the current (or last) run has come: songs, bytes, share, rate
    // and time left, from the sizes the library gives and the bytes written.
    const TRunProgress &Progress() const { return Progress_; }
    // The bytes of the song being copied written so far, as last measured.
    std::optional<std::uint64_t> SongBytesWritten() const { return SongBytes_; }
    // The connector's window, started if need be; 0 when there is none.
    platform::WindowHandle FindConnector() override;
    platform::WindowHandle OwnWindow() const override;
    std::uint64_t LibraryDevice() const override { return LibraryDevice_; }
    const std::string &ProgramDir() const { return ProgramDir_; }

private:
    // ChannelReceiver.
    void DeviceConnected(std::uint64_t device) override;
    void DatabaseCopied(bool compressed) override;
    void CopyServed(const std::optional<channel::CopyAnswer> &answer) override;
    void CopyTerminated() override;
    void DeviceDetached() override;
    void LibraryUnavailable(const channel::LibraryUnavailable &notice) override;

    // TCopyRunHost.
    void SongRequested(int index) override;
    void SongAnswered(int index, TCopyOutcome outcome) override;
    void RunEnded(TCopyRunEnd end) override;

    std::intptr_t Receive(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam);
    // Looks whether the watched connector still answers.
    void LookAtConnector();
    // Measures the song being written and tells the host.
    void MeasureProgress();
    void Watch(platform::WindowHandle connector);

    TCopySessionHost &Host;
    std::string ProgramDir_;
    // The iPad the connector serves now, and the one whose library was
    // announced last: a run is bound to the latter.
    std::uint64_t ServedDevice = 0;
    std::uint64_t LibraryDevice_ = 0;
    // The connector watched, 0 for none; while a run is open it is the run's.
    platform::WindowHandle WatchedConnector = 0;
    bool WatchingAlways = false;
    QTimer ConnectorWatch;
    TRunProgress Progress_;
    TWrittenBytes SongFile;
    std::optional<std::uint64_t> SongBytes_;
    QTimer ProgressTick;
    ConnectorLink Link_;
    TCopyRun Run_{*this};
};

} // namespace core
