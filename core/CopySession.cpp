#include "CopySession.h"

#include <utility>

#include "channel/Channel.h"

namespace core {

TCopySession::TCopySession(TCopySessionHost &host) : Host(host) {}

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

void TCopySession::DeviceConnected()
{
    Host.DeviceConnected();
}

void TCopySession::DatabaseCopied(bool compressed)
{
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
    Host.DeviceDetached();
    Run_.OnDeviceDetached();
}

void TCopySession::SongRequested(int index)
{
    Host.SongRequested(index);
}

void TCopySession::SongAnswered(int index, TCopyOutcome outcome)
{
    Host.SongAnswered(index, outcome);
}

void TCopySession::RunEnded(TCopyRunEnd end)
{
    Host.RunEnded(end);
}

} // namespace core
