#include "CopySession.h"

#include <utility>

#include "channel/Channel.h"

namespace core {

namespace {

// Often enough that a run whose connector went ends within a second; each
// look is one connect to the connector's endpoint.
constexpr std::chrono::milliseconds kConnectorWatchInterval{400};
// How often the file being written is measured for the progress.
constexpr std::chrono::milliseconds kProgressInterval{250};

} // namespace

TCopySession::TCopySession(TCopySessionHost &host) : Host(host)
{
    ConnectorWatch.setInterval(kConnectorWatchInterval);
    QObject::connect(&ConnectorWatch, &QTimer::timeout, &Link_, [this] { LookAtConnector(); });
    ProgressTick.setInterval(kProgressInterval);
    QObject::connect(&ProgressTick, &QTimer::timeout, &Link_, [this] { MeasureProgress(); });
}

bool TCopySession::StartRun(std::string_view folder)
{
    // Watched from before the first request: a run may also end within
    // Start, which stops the watch again. The run finds the same connector.
    Watch(FindConnector());
    std::vector<std::uint64_t> sizes;
    sizes.reserve(Run_.Entries().size());
    for (const TCopyEntry &entry : Run_.Entries())
        sizes.push_back(entry.FileSize);
    Progress_.Start(sizes, TRunProgress::Clock::now());
    SongBytes_.reset();
    ProgressTick.start();
    if (Run_.Start(folder))
        return true;
    ProgressTick.stop();
    if (!WatchingAlways)
        ConnectorWatch.stop();
    return false;
}

void TCopySession::MeasureProgress()
{
    if (!Run_.CopyInProgress())
        return;
    SongBytes_ = SongFile.Measure();
    if (SongBytes_)
        Progress_.SongWritten(*SongBytes_);
    Host.RunProgressed();
}

bool TCopySession::StopRun()
{
    if (Run_.Terminate())
        return true;
    // No connector took the Stop: none will confirm it.
    Run_.OnConnectorGone();
    return false;
}

void TCopySession::WatchConnectorAlways()
{
    WatchingAlways = true;
    // One just started is found by the watch once its window is there.
    Watch(Link_.ConnectorHandle);
}

void TCopySession::Watch(platform::WindowHandle connector)
{
    WatchedConnector = connector;
    ConnectorWatch.start();
}

void TCopySession::LookAtConnector()
{
    // One started just now may not have made its window yet.
    if (WatchedConnector == 0)
        WatchedConnector = platform::findWindow(channel::kConnectorClass, channel::kConnectorTitle);
    if (WatchedConnector == 0 && Link_.startedConnectorRuns())
        return;
    if (WatchedConnector != 0 && platform::windowExists(WatchedConnector))
        return;
    WatchedConnector = 0;
    ConnectorWatch.stop();
    Host.ConnectorGone();
    Run_.OnConnectorGone();
}

bool TCopySession::Open(std::string programDir, platform::ChildStreams connectorStreams)
{
    ProgramDir_ = std::move(programDir);
    Link_.ConnectorStreams = connectorStreams;
    return Link_.open(channel::kMainWindowClass, channel::kMainWindowTitle,
                      [this](std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
                          return Receive(message, wParam, lParam);
                      });
}

std::intptr_t TCopySession::Receive(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam)
{
    try {
        if (message == channel::kCopyDataMessage) {
            dispatchConnectorMessage(*this, lParam);
            return 0;
        }
        return Host.OtherMessage(message, wParam, lParam);
    } catch (const std::exception &error) {
        Host.MessageFailed(error);
        return 0;
    }
}

platform::WindowHandle TCopySession::FindConnector()
{
    return Link_.FindConnector(ProgramDir_);
}

platform::WindowHandle TCopySession::OwnWindow() const
{
    return Link_.window();
}

void TCopySession::DeviceConnected(std::uint64_t device)
{
    ServedDevice = device;
    Host.DeviceConnected();
}

void TCopySession::DatabaseCopied(bool compressed)
{
    LibraryDevice_ = ServedDevice;
    Host.DatabaseCopied(compressed);
}

void TCopySession::LibraryUnavailable(const channel::LibraryUnavailable &notice)
{
    Host.LibraryUnavailable(notice);
}

void TCopySession::CopyServed(const std::optional<channel::CopyAnswer> &answer)
{
    Run_.OnCopyServed(Host.LibraryIsLoaded(), answer);
}

void TCopySession::CopyTerminated()
{
    Run_.OnCopyTerminated();
}

void TCopySession::DeviceDetached()
{
    ServedDevice = 0;
    Host.DeviceDetached();
    Run_.OnDeviceDetached();
}

void TCopySession::SongRequested(int index)
{
    Progress_.SongRequested(index);
    SongFile.Watch(Run_.Entries()[static_cast<std::size_t>(index)].Target);
    SongBytes_.reset();
    Host.SongRequested(index);
    Host.RunProgressed();
}

void TCopySession::SongAnswered(int index, TCopyOutcome outcome)
{
    Progress_.SongSettled(index, outcome == TCopyOutcome::AlreadyThere);
    Host.SongAnswered(index, outcome);
    Host.RunProgressed();
}

void TCopySession::RunEnded(TCopyRunEnd end)
{
    if (!WatchingAlways)
        ConnectorWatch.stop();
    ProgressTick.stop();
    Host.RunEnded(end);
}

} // namespace core
