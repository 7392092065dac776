#pragma once

#include "FileDescriptor.h"
#include "Frame.h"
#include "WindowMessages.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace platform {

class TaskQueue;

// The receiving side of one thread: its windows, the connections that are
// bringing frames in, the messages waiting for their procedure, and the
// thread's loop. Every member is used only on the owning thread (current()
// hands out the calling thread's own instance); the task queue alone is
// shared with posting threads.
class ThreadMessageQueue {
public:
    static ThreadMessageQueue &current();

    ThreadMessageQueue() = default;
    ThreadMessageQueue(const ThreadMessageQueue &) = delete;
    ThreadMessageQueue &operator=(const ThreadMessageQueue &) = delete;
    ~ThreadMessageQueue();

    WindowHandle registerWindow(std::string_view className, std::string_view title, WindowProcedure procedure);
    bool destroyWindow(WindowHandle window);

    bool pump();
    int descriptor() const { return poller_.get(); }
    int runLoop();
    void postQuit(int exitCode) { quitCode_ = exitCode; }
    bool quitPosted() const { return quitCode_.has_value(); }
    void deferCurrent();
    // The text of the application message in its procedure now, if it carries one.
    std::optional<std::string_view> currentText() const;
    std::shared_ptr<TaskQueue> tasks();

    // Waits until fd is ready for events (or timeoutMs passed; -1: no limit),
    // serving this thread's windows meanwhile. Returns early after serving a
    // message, so the caller retries its I/O.
    void waitFor(int fd, short events, int timeoutMs = -1);

private:
    struct Endpoint {
        WindowHandle handle = 0;
        std::string path;
        FileDescriptor listener;
        WindowProcedure procedure;
        bool destroyed = false;
    };
    using Clock = std::chrono::steady_clock;
    struct Connection {
        FileDescriptor socket;
        std::shared_ptr<Endpoint> endpoint;
        FrameReader reader;
        Clock::time_point deadline; // dropped unless its frame is whole by then
    };
    struct Message {
        FileDescriptor socket;
        std::shared_ptr<Endpoint> endpoint;
        Frame frame;
        bool inDispatch = false;
        bool deferRequested = false;
        std::optional<std::uint64_t> deferredAt; // generation at the last refusal
    };

    void collect();
    void acceptOn(const std::shared_ptr<Endpoint> &endpoint);
    void pauseAccepting();
    void keepTime();
    void armTimer();
    void readFrom(int fd);
    void dropConnection(int fd);
    bool eligible(const Message &message) const;
    bool dispatchOne();
    void dispatch(const std::shared_ptr<Message> &message);
    void remove(const Message *message);
    bool watch(int fd); // false when the poller refuses fd
    void unwatch(int fd);

    FileDescriptor poller_; // epoll over listeners, incoming connections and the timer
    FileDescriptor timer_;  // due at the next connection deadline or end of an accept pause
    std::unordered_map<WindowHandle, std::shared_ptr<Endpoint>> endpoints_;
    std::unordered_map<int, std::shared_ptr<Endpoint>> listeners_;
    std::unordered_map<int, std::unique_ptr<Connection>> connections_;
    // Listeners taken off the poller while accept() cannot get a descriptor,
    // and when they are watched again.
    std::vector<int> pausedListeners_;
    std::optional<Clock::time_point> resumeAccepting_;
    std::deque<std::shared_ptr<Message>> pending_; // in order of arrival
    Message *dispatching_ = nullptr;                // innermost message in its procedure
    // Advances whenever a message is answered or a task has run: a refused
    // message is offered again only after that, since only then may the
    // procedure decide differently.
    std::uint64_t generation_ = 0;
    std::optional<int> quitCode_;
    std::shared_ptr<TaskQueue> tasks_;
};

} // namespace platform
