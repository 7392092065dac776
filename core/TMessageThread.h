#pragma once

// The one-shot worker that sends one copy request to the connector and waits
// while the connector copies, so the thread that started it stays free to
// take the connector's reply (which arrives while this send still waits).

#include <chrono>
#include <memory>
#include <string>

#include "channel/Channel.h"
#include "platform/WindowMessages.h"

namespace core {

class TMessageThread {
public:
    // The request's two paths and what it is bound to, the connector's
    // window it goes to, and the window that sends it (wParam; the
    // connector's replies go to the main window it found at its start, not to
    // this one).
    TMessageThread(std::string devicePath, std::string localPath, const channel::CopyBinding &binding,
                   platform::WindowHandle target, platform::WindowHandle sender);

    // Runs the send on a thread of its own, which frees the worker when the
    // send returns. Ownership passes to that thread. Any thread.
    static void Start(std::unique_ptr<TMessageThread> thread);

    // Waits until every worker started so far has ended, at most timeout;
    // whether they all did. For a program that is about to end. Any thread.
    static bool WaitForAll(std::chrono::milliseconds timeout);

private:
    void Execute() const;

    std::string DevicePath;
    std::string LocalPath;
    channel::CopyBinding Binding;
    platform::WindowHandle Target;
    platform::WindowHandle Sender;
};

} // namespace core
