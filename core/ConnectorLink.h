#pragma once

#include <QObject>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ProcessStarter.h"
#include "platform/WindowMessages.h"

class QSocketNotifier;

// The connector's program file, in the program folder.
inline constexpr std::string_view kConnectorProgram = "corvisklink";

// The main program's end of the channel: its own window endpoint, served
// from Qt's event loop, and the connector's window (lookup, start, stop).
//
// The endpoint is served by a socket notifier on the platform's message
// descriptor, so messages arrive while the UI thread is idle; while the UI
// thread waits in a send of its own (stop, terminate) the platform serves
// them nested. The handler may therefore be entered from inside send() and
// stopConnector().
//
// Threading: create, use and destroy on the UI thread (the thread that runs
// the Qt loop); the endpoint belongs to that thread. Ownership: owns its
// endpoint, which goes when the object goes.
class ConnectorLink : public QObject {
    Q_OBJECT
public:
    // The window procedure's job: every message received, with the
    // platform's wParam/lParam (WM_COPYDATA: lParam points at a
    // CopyDataStruct valid during the call).
    using MessageHandler = std::function<std::intptr_t(std::uint32_t message, std::uintptr_t wParam,
                                                       std::intptr_t lParam)>;

    explicit ConnectorLink(QObject *parent = nullptr);
    ~ConnectorLink() override;

    // Registers the endpoint with this class and title and starts serving it.
    // False when the endpoint could not be made (the program then runs
    // without a connector).
    bool open(std::string_view className, std::string_view title, MessageHandler handler);
    platform::WindowHandle window() const { return window_; }

    // The connector window: the cached one while it answers, else a fresh
    // lookup; when none is found and none started here still runs, starts
    // programDir + "corvisklink" (with no working folder) and looks once
    // more, without waiting. 0 when both lookups fail; the next call tries
    // again.
    platform::WindowHandle FindConnector(const std::string &programDir);
    platform::WindowHandle ConnectorHandle = 0;

    // Starts programDir + "corvisklink" with the given working folder (empty:
    // ours). False when it could not be started. The stop waits for every
    // connector started here.
    bool startConnector(const std::string &programDir, const std::string &workingFolder);
    // What the connectors started here get as standard streams: a command
    // whose output is read by others keeps the connector's trace out of it.
    platform::ChildStreams ConnectorStreams = platform::ChildStreams::Inherit;
    // What the window's connector gets: its trace (standard output) only
    // while the corvisk.channel category is on; its errors always.
    static platform::ChildStreams WindowConnectorStreams();

    // Sends bytes as WM_COPYDATA to window, with our endpoint as wParam.
    // False when the window is gone. Messages to us are served meanwhile.
    bool send(platform::WindowHandle target, std::string_view bytes) const;

    // Sends the stop message to the connector window, looked up afresh each
    // time, until no connector window is left and every connector started
    // here has ended (one still starting up gets its stop once its window
    // appears), or limit has passed. Messages to us are served meanwhile.
    // True when none is left.
    bool stopConnector(std::chrono::milliseconds limit);
    // The process ids of the connectors started here that still run.
    std::vector<int> startedConnectorProcesses() const;
    // Whether a connector started here still runs.
    bool startedConnectorRuns() const;

private:
    void serve();

    platform::WindowHandle window_ = 0;
    QSocketNotifier *notifier_ = nullptr;
    std::vector<platform::StartedProcess> started_;
};
