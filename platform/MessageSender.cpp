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

// Milliseconds left until deadline, rounded up (-1: no deadline); nothing
// once it has passed.
std::optional<int> timeLeft(const Deadline &deadline)
{
    if (!deadline)
        return -1;
    const auto left = *deadline - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero())
        return std::nullopt;
    return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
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
        const auto left = timeLeft(deadline);
        if (result != unixsocket::ConnectResult::Busy || !left)
            return std::nullopt;
        queue.waitFor(-1, 0, *left < 0 ? kBusyRetryMs : std::min(*left, kBusyRetryMs));
    }
    // Never hand our bytes to a socket of another user.
    if (unixsocket::peerUid(connection.get()) != ::geteuid())
        return std::nullopt;

    std::size_t sent = 0;
    while (sent < bytes->size()) {
        const ssize_t count = unixsocket::sendSome(connection.get(), bytes->data() + sent, bytes->size() - sent);
        if (count > 0)
            sent += static_cast<std::size_t>(count);
        else if (const auto left = timeLeft(deadline); count < 0 && wouldBlock() && left)
            queue.waitFor(connection.get(), POLLOUT, *left);
        else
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
        else if (const auto left = timeLeft(deadline); count < 0 && wouldBlock() && left)
            queue.waitFor(connection.get(), POLLIN, *left);
        else
            return std::nullopt;
    }
    return static_cast<std::intptr_t>(decodeReply(reply));
}

} // namespace platform
