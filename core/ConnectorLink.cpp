#include "ConnectorLink.h"

#include <QSocketNotifier>

#include <algorithm>
#include <thread>

#include "Diagnostics.h"
#include "channel/Channel.h"
#include "platform/ProcessStarter.h"

ConnectorLink::ConnectorLink(QObject *parent) : QObject(parent) {}

ConnectorLink::~ConnectorLink()
{
    delete notifier_;
    if (window_)
        platform::destroyWindow(window_);
}

bool ConnectorLink::open(std::string_view className, std::string_view title, MessageHandler handler)
{
    window_ = platform::registerWindow(
        className, title,
        [handler = std::move(handler)](platform::WindowHandle, std::uint32_t message, std::uintptr_t wParam,
                                       std::intptr_t lParam) { return handler(message, wParam, lParam); });
    if (!window_)
        return false;
    const int descriptor = platform::messageDescriptor();
    if (descriptor < 0)
        return false;
    notifier_ = new QSocketNotifier(descriptor, QSocketNotifier::Read);
    connect(notifier_, &QSocketNotifier::activated, this, &ConnectorLink::serve);
    return true;
}

void ConnectorLink::serve()
{
    // One wake-up may stand for several messages; serve all that are ready.
    while (platform::pumpMessages()) {
    }
}

platform::WindowHandle ConnectorLink::FindConnector(const std::string &programDir)
{
    // One that has ended since is no connector to send to.
    if (ConnectorHandle != 0 && !platform::windowExists(ConnectorHandle))
        ConnectorHandle = 0;
    if (ConnectorHandle == 0)
        ConnectorHandle = platform::findWindow(channel::kConnectorClass, channel::kConnectorTitle);
    // One started here that has not made its window yet is not doubled.
    if (ConnectorHandle == 0 && !startedConnectorRuns()) {
        startConnector(programDir, {});
        ConnectorHandle = platform::findWindow(channel::kConnectorClass, channel::kConnectorTitle);
    }
    return ConnectorHandle;
}

platform::ChildStreams ConnectorLink::WindowConnectorStreams()
{
    // The trace is for whoever traces the channel, not for the terminal
    // that started the window; the connector's errors are for the user.
    return lcChannel().isDebugEnabled() ? platform::ChildStreams::Inherit : platform::ChildStreams::ErrorsOnly;
}

bool ConnectorLink::startConnector(const std::string &programDir, const std::string &workingFolder)
{
    // Each attach fills the connector's heap with a whole library at once.
    platform::StartedProcess connector = platform::startProcess(programDir + std::string(kConnectorProgram), workingFolder,
                                                                ConnectorStreams, platform::ChildHeap::HugePages);
    if (!connector)
        return false;
    started_.push_back(std::move(connector));
    return true;
}

std::vector<int> ConnectorLink::startedConnectorProcesses() const
{
    std::vector<int> processes;
    for (const platform::StartedProcess &connector : started_)
        if (connector.pid() > 0)
            processes.push_back(connector.pid());
    return processes;
}

bool ConnectorLink::startedConnectorRuns() const
{
    return std::any_of(started_.begin(), started_.end(),
                       [](const platform::StartedProcess &connector) { return connector.running(); });
}

bool ConnectorLink::send(platform::WindowHandle target, std::string_view bytes) const
{
    return platform::sendCopyData(target, window_, channel::kDwData, bytes).has_value();
}

bool ConnectorLink::stopConnector(std::chrono::milliseconds limit)
{
    using Clock = std::chrono::steady_clock;
    // The connector answers the stop message and then finishes its copy in
    // progress before its window goes: it is asked again only after a pause,
    // instead of being flooded, but looked for every few milliseconds, so
    // that one gone at once is not waited for.
    constexpr std::chrono::milliseconds kAskAgainAfter{20};
    const auto deadline = Clock::now() + limit;
    auto nextAsk = Clock::now();
    for (;;) {
        const platform::WindowHandle connector =
            platform::findWindow(channel::kConnectorClass, channel::kConnectorTitle);
        // A connector we started may not have made its window yet; it would
        // outlive us if we did not wait for it.
        if (connector == 0 && !startedConnectorRuns())
            return true;
        if (Clock::now() >= deadline)
            return false;
        // A connector stuck in a device call would keep an unbounded send
        // waiting, and the window with it.
        if (connector != 0 && Clock::now() >= nextAsk) {
            platform::sendMessageWithin(connector, channel::kDestroyMessage, channel::kStopWParam,
                                        channel::kStopLParam,
                                        std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()));
            nextAsk = Clock::now() + kAskAgainAfter;
        }
        // What it sends meanwhile is served.
        if (!platform::pumpMessages())
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}
