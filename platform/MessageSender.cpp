#include "MessageSender.h"

#include "ThreadMessageQueue.h"
#include "UnixSocket.h"
#include "WindowDirectory.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {

namespace {

// How long to wait before knocking again at a window whose backlog is full.
constexpr int kBusyRetryMs = 5;

bool wouldBlock()
{
    return errno == EAGAIN || errno == EWOULDBLOCK;
}

using Deadline = std::optional<std::chrono::steady_clock::time_point>;

// Waits, serving this thread's windows, until fd is ready for events, at most
// upToMs (-1: no limit) and never past deadline. False once deadline has
// passed: the send gives up.
bool waitWithin(ThreadMessageQueue &queue, int fd, short events, int upToMs, const Deadline &deadline)
{
    int timeoutMs = upToMs;
    if (deadline) {
        const auto left = *deadline - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero())
            return false;
        const auto leftMs = static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
        timeoutMs = upToMs < 0 ? leftMs : std::min(upToMs, leftMs);
    }
    queue.waitFor(fd, events, timeoutMs);
    return true;
}

} // namespace

std::optional<std::intptr_t> sendFrame(WindowHandle window, const Frame &frame, Deadline deadline)
{
    const auto path = WindowDirectory::instance().pathOf(window);
    const auto bytes = encodeFrame(frame);
    if (!path || !bytes)
        return std::nullopt;
    ThreadMessageQueue &queue = ThreadMessageQueue::current();

    FileDescriptor connection;
    for (;;) {
        const auto result = unixsocket::connectTo(*path, connection);
        if (result == unixsocket::ConnectResult::Connected)
            break;
        if (result != unixsocket::ConnectResult::Busy || !waitWithin(queue, -1, 0, kBusyRetryMs, deadline))
            return std::nullopt;
    }
    // Never hand our bytes to a socket of another user.
    if (unixsocket::peerUid(connection.get()) != ::geteuid())
        return std::nullopt;

    std::size_t sent = 0;
    while (sent < bytes->size()) {
        const ssize_t count = unixsocket::sendSome(connection.get(), bytes->data() + sent, bytes->size() - sent);
        if (count > 0)
            sent += static_cast<std::size_t>(count);
        else if (!(count < 0 && wouldBlock() && waitWithin(queue, connection.get(), POLLOUT, -1, deadline)))
            return std::nullopt;
    }

    // The reply comes only after the procedure returned; a receiver that dies
    // or refuses the frame closes the socket instead.
    std::array<char, kReplyBytes> reply{};
    std::size_t received = 0;
    while (received < reply.size()) {
        const ssize_t count =
            unixsocket::receiveSome(connection.get(), reply.data() + received, reply.size() - received);
        if (count > 0)
            received += static_cast<std::size_t>(count);
        else if (!(count < 0 && wouldBlock() && waitWithin(queue, connection.get(), POLLIN, -1, deadline)))
            return std::nullopt;
    }
    return static_cast<std::intptr_t>(decodeReply(reply));
}

} // namespace platform
