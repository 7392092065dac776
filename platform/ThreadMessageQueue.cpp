/*
 * Receives messages for the windows of one thread over Unix sockets and runs their procedures on
 * that thread. collect() accepts connections and reads frames; a whole frame moves from
 * connections_ to pending_, with its socket kept for the reply. dispatchOne() picks the oldest
 * message that may run, and dispatch() calls the window procedure, which may itself pump and so
 * nest further dispatches. A procedure can put its message off with deferCurrent(); generation_
 * decides when it is offered again. pump(), runLoop() and waitFor() drive these steps, and
 * runLoop() also runs the posted tasks.
 */
#include "ThreadMessageQueue.h"

#include "TaskQueue.h"
#include "UnixSocket.h"
#include "WindowDirectory.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {

namespace {

// Bounds the work of one collect round, so a flood on one endpoint cannot
// starve the rest of the thread.
constexpr int kEventsPerRound = 16;
constexpr int kAcceptsPerRound = 16;

} // namespace

ThreadMessageQueue &ThreadMessageQueue::current()
{
    // Made on a thread's first call and destroyed when that thread ends, which takes its windows
    // down too.
    thread_local ThreadMessageQueue queue;
    return queue;
}

ThreadMessageQueue::~ThreadMessageQueue()
{
    // destroyWindow() erases from endpoints_, so the handles are copied before the loop that calls
    // it.
    std::vector<WindowHandle> windows;
    for (const auto &[handle, endpoint] : endpoints_)
        windows.push_back(handle);
    for (const auto handle : windows)
        destroyWindow(handle);
    if (tasks_)
        tasks_->close();
}

WindowHandle ThreadMessageQueue::registerWindow(std::string_view className, std::string_view title,
                                                WindowProcedure procedure)
{
    // The poller is made with the first window; until then collect() has nothing to do and returns
    // at once.
    if (!poller_) {
        poller_.reset(::epoll_create1(EPOLL_CLOEXEC));
        if (!poller_)
            return 0;
    }
    auto created = WindowDirectory::instance().createEndpoint(className, title);
    if (!created)
        return 0;
    auto endpoint = std::make_shared<Endpoint>();
    endpoint->handle = created->handle;
    endpoint->path = std::move(created->path);
    endpoint->listener = std::move(created->listener);
    endpoint->procedure = std::move(procedure);
    const int fd = endpoint->listener.get();
    if (!watch(fd)) {
        ::unlink(endpoint->path.c_str());
        return 0;
    }
    listeners_.emplace(fd, endpoint);
    endpoints_.emplace(endpoint->handle, endpoint);
    return endpoint->handle;
}

bool ThreadMessageQueue::destroyWindow(WindowHandle window)
{
    const auto found = endpoints_.find(window);
    if (found == endpoints_.end())
        return false;
    // Keeps the endpoint alive after its map entries go; it is still needed below to find its
    // connections and messages.
    const auto endpoint = found->second;
    endpoints_.erase(found);
    endpoint->destroyed = true;
    // Unlink first: from here on a lookup cannot find the window.
    ::unlink(endpoint->path.c_str());
    // The descriptor number is the key in both the poller and listeners_, so both entries go
    // before reset() gives the number up for reuse.
    unwatch(endpoint->listener.get());
    listeners_.erase(endpoint->listener.get());
    endpoint->listener.reset();

    // dropConnection() erases from connections_, which would invalidate the iterator of a loop
    // over that map, so the descriptors are gathered first.
    std::vector<int> incoming;
    for (const auto &[fd, connection] : connections_)
        if (connection->endpoint == endpoint)
            incoming.push_back(fd);
    for (const int fd : incoming)
        dropConnection(fd);
    // Closing the sockets of unanswered messages makes their senders fail.
    // A message whose procedure runs right now is still answered.
    std::erase_if(pending_, [&](const auto &message) {
        return message->endpoint == endpoint && !message->inDispatch;
    });
    return true;
}

bool ThreadMessageQueue::watch(int fd)
{
    // Level-triggered: whatever a round leaves unread or unaccepted is reported again by the next
    // epoll_wait().
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = fd;
    return ::epoll_ctl(poller_.get(), EPOLL_CTL_ADD, fd, &event) == 0;
}

void ThreadMessageQueue::unwatch(int fd)
{
    ::epoll_ctl(poller_.get(), EPOLL_CTL_DEL, fd, nullptr);
}

void ThreadMessageQueue::collect()
{
    if (!poller_)
        return;
    epoll_event events[kEventsPerRound];
    // The zero timeout makes this a check, not a wait; sleeping is left to the poll() calls in
    // runLoop() and waitFor().
    const int count = ::epoll_wait(poller_.get(), events, kEventsPerRound, 0);
    for (int i = 0; i < count; ++i) {
        const int fd = events[i].data.fd;
        if (const auto listener = listeners_.find(fd); listener != listeners_.end())
            acceptOn(listener->second);
        else if (connections_.count(fd))
            readFrom(fd);
    }
}

void ThreadMessageQueue::acceptOn(const std::shared_ptr<Endpoint> &endpoint)
{
    for (int i = 0; i < kAcceptsPerRound; ++i) {
        FileDescriptor socket(::accept4(endpoint->listener.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
        if (!socket)
            return;
        // Only our own user may talk to our windows.
        if (unixsocket::peerUid(socket.get()) != ::geteuid())
            continue;
        const int fd = socket.get();
        auto connection = std::make_unique<Connection>();
        connection->socket = std::move(socket);
        connection->endpoint = endpoint;
        connections_.emplace(fd, std::move(connection));
        watch(fd);
        readFrom(fd); // the whole frame is usually there already
    }
}

void ThreadMessageQueue::readFrom(int fd)
{
    // Reads until the socket runs dry, the frame is whole, or the connection fails. On EAGAIN the
    // partial frame stays in the connection's reader, and the next collect() that sees data
    // carries on from there.
    Connection &connection = *connections_.at(fd);
    for (;;) {
        const auto space = connection.reader.space();
        const ssize_t count = unixsocket::receiveSome(fd, space.data(), space.size());
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        if (count <= 0) { // ended before the frame was whole, or failed
            dropConnection(fd);
            return;
        }
        switch (connection.reader.commit(static_cast<std::size_t>(count))) {
        case FrameReader::Status::NeedMore:
            continue;
        case FrameReader::Status::Malformed:
            dropConnection(fd);
            return;
        case FrameReader::Status::Complete: {
            // The socket stays open for the reply but leaves the poller: once its connection entry
            // is gone nobody would read it, and a sender hanging up would keep waking the loop.
            unwatch(fd);
            auto message = std::make_shared<Message>();
            message->socket = std::move(connection.socket);
            message->endpoint = connection.endpoint;
            message->frame = std::move(connection.reader.frame());
            // Ends the life of the object that connection refers to, so the socket, endpoint and
            // frame are moved or copied out before.
            connections_.erase(fd);
            pending_.push_back(std::move(message));
            return;
        }
        }
    }
}

void ThreadMessageQueue::dropConnection(int fd)
{
    unwatch(fd);
    connections_.erase(fd);
}

// A refused message waits until generation_ has moved on. Put off at generation 4, it is skipped
// while the count is 4, so later messages get their turn; once one of them is answered the count
// is 5 and it may run again. Messages already in their procedure are skipped, so a nested pump
// cannot enter them twice.
bool ThreadMessageQueue::eligible(const Message &message) const
{
    return !message.inDispatch && !message.endpoint->destroyed && message.deferredAt != generation_;
}

bool ThreadMessageQueue::dispatchOne()
{
    const auto next = std::find_if(pending_.begin(), pending_.end(),
                                   [this](const auto &message) { return eligible(*message); });
    if (next == pending_.end())
        return false;
    // Passes its own shared_ptr, not a reference into pending_: a nested pump may add or remove
    // entries while the procedure runs.
    dispatch(std::shared_ptr<Message>(*next));
    return true;
}

void ThreadMessageQueue::dispatch(const std::shared_ptr<Message> &message)
{
    Frame &frame = message->frame;
    // Lives on this stack frame, and lpData points into the message's frame, so a procedure that
    // needs the data after it returns must copy it.
    CopyDataStruct record;
    std::intptr_t lParam = static_cast<std::intptr_t>(frame.lParam);
    if (frame.message == WM_COPYDATA) {
        record.dwData = static_cast<std::uintptr_t>(frame.dwData);
        record.cbData = static_cast<std::uint32_t>(frame.data.size());
        record.lpData = frame.data.c_str(); // NUL after the data
        lParam = reinterpret_cast<std::intptr_t>(&record);
    }

    // Remembers the message of the enclosing dispatch, so that after a nested one currentText()
    // and deferCurrent() refer to the outer message again.
    Message *outer = std::exchange(dispatching_, message.get());
    message->inDispatch = true;
    std::intptr_t result = 0;
    try {
        if (message->endpoint->procedure)
            result = message->endpoint->procedure(message->endpoint->handle, frame.message,
                                                  static_cast<std::uintptr_t>(frame.wParam), lParam);
    } catch (...) {
        // No answer: the sender learns of the failure when the socket closes.
        dispatching_ = outer;
        remove(message.get());
        // The message is finished, though without an answer, so refused messages may be offered
        // again.
        ++generation_;
        throw;
    }
    dispatching_ = outer;
    message->inDispatch = false;

    // A deferral discards the procedure's result and sends nothing; the message keeps its place in
    // pending_ and its sender goes on waiting.
    if (std::exchange(message->deferRequested, false)) {
        if (message->endpoint->destroyed)
            remove(message.get()); // refused by a window that is gone: the sender fails
        else
            message->deferredAt = generation_;
        return;
    }
    const auto reply = encodeReply(result);
    // The socket holds nothing else, so the reply always fits; a sender that
    // is gone just misses it.
    unixsocket::sendSome(message->socket.get(), reply.data(), reply.size());
    remove(message.get());
    ++generation_;
}

void ThreadMessageQueue::remove(const Message *message)
{
    std::erase_if(pending_, [message](const auto &entry) { return entry.get() == message; });
}

std::optional<std::string_view> ThreadMessageQueue::currentText() const
{
    if (!dispatching_ || dispatching_->frame.message == WM_COPYDATA || dispatching_->frame.data.empty())
        return std::nullopt;
    const std::string &data = dispatching_->frame.data;
    return std::string_view(data.c_str()); // up to the NUL the sender added
}

// Only sets a flag; dispatch() acts on it once the procedure has returned. Outside a procedure it
// does nothing.
void ThreadMessageQueue::deferCurrent()
{
    if (dispatching_)
        dispatching_->deferRequested = true;
}

// Serves messages until none is eligible, without sleeping. Deferred messages cannot make it spin,
// since each waits for generation_ to change. True when at least one procedure ran.
bool ThreadMessageQueue::pump()
{
    bool served = false;
    for (;;) {
        collect();
        if (!dispatchOne())
            return served;
        served = true;
    }
}

std::shared_ptr<TaskQueue> ThreadMessageQueue::tasks()
{
    if (!tasks_)
        tasks_ = std::make_shared<TaskQueue>();
    return tasks_;
}

int ThreadMessageQueue::runLoop()
{
    const auto taskQueue = tasks();
    for (;;) {
        if (quitCode_) {
            const int code = *quitCode_;
            // Cleared so that a later runLoop() on this thread does not end at once with the old
            // code.
            quitCode_.reset();
            return code;
        }
        // A task goes before the next message: a device notice posted during
        // a copy must not be overtaken by the copy requests queued meanwhile.
        if (const auto task = taskQueue->pop()) {
            task();
            // A task may have changed what made a procedure refuse, so deferred messages become
            // eligible again.
            ++generation_;
            continue;
        }
        collect();
        if (dispatchOne())
            continue;
        // Reached only when no task was found and no message is eligible. A task pushed since
        // pop() has already made the eventfd readable, so poll() returns at once and the task is
        // not missed.
        pollfd fds[2] = {{poller_.get(), POLLIN, 0}, {taskQueue->descriptor(), POLLIN, 0}};
        if (::poll(fds, 2, -1) > 0 && fds[1].revents)
            taskQueue->clearWakeUp();
    }
}

// Runs at most one procedure per call and no posted tasks. A return does not tell whether fd is
// ready: a served message, a frame coming in or the timeout end the wait too.
void ThreadMessageQueue::waitFor(int fd, short events, int timeoutMs)
{
    collect();
    if (dispatchOne())
        return;
    pollfd fds[2] = {{fd, events, 0}, {poller_.get(), POLLIN, 0}};
    ::poll(fds, 2, timeoutMs);
}

} // namespace platform
