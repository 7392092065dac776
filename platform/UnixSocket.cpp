/*
 * Wraps the system calls for Unix stream sockets: listening, connecting, asking for the peer's
 * user, and moving bytes. Both listenAt() and connectTo() go through makeAddress() and
 * newSocket(), so they share the same path limits and descriptor flags. Failures come back as
 * values, and no state is kept between calls.
 */
#include "UnixSocket.h"

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>

namespace platform::unixsocket {

namespace {

// On Linux sun_path has 108 bytes, so a path of 107 bytes is the longest accepted. An embedded NUL
// is refused because it would cut the path short.
bool makeAddress(const std::string &path, sockaddr_un &address)
{
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    // Keep a terminating NUL inside sun_path.
    if (path.empty() || path.size() >= sizeof address.sun_path || path.find('\0') != std::string::npos)
        return false;
    std::memcpy(address.sun_path, path.data(), path.size());
    return true;
}

FileDescriptor newSocket()
{
    return FileDescriptor(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
}

} // namespace

FileDescriptor listenAt(const std::string &path)
{
    sockaddr_un address;
    if (!makeAddress(path, address))
        return {};
    FileDescriptor socket = newSocket();
    if (!socket)
        return {};
    if (::bind(socket.get(), reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0)
        return {};
    // bind() has already created the socket file, so a failure here must remove it.
    if (::listen(socket.get(), SOMAXCONN) != 0) {
        ::unlink(path.c_str());
        return {};
    }
    return socket;
}

ConnectResult connectTo(const std::string &path, FileDescriptor &connection)
{
    sockaddr_un address;
    if (!makeAddress(path, address))
        return ConnectResult::Failed;
    connection = newSocket();
    if (!connection)
        return ConnectResult::Failed;
    int result;
    do
        result = ::connect(connection.get(), reinterpret_cast<const sockaddr *>(&address), sizeof address);
    while (result != 0 && errno == EINTR);
    if (result == 0)
        return ConnectResult::Connected;
    // Saved first, because closing the socket in reset() may change errno.
    const int error = errno;
    connection.reset();
    switch (error) {
    // For a non-blocking Unix socket this means the listener's queue is full.
    case EAGAIN: return ConnectResult::Busy;
    case ECONNREFUSED: return ConnectResult::Refused;
    default: return ConnectResult::Failed;
    }
}

std::optional<uid_t> peerUid(int fd)
{
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 || length != sizeof credentials)
        return std::nullopt;
    return credentials.uid;
}

// May send fewer bytes than asked; the caller handles the rest.
ssize_t sendSome(int fd, const char *data, std::size_t size)
{
    ssize_t sent;
    do
        sent = ::send(fd, data, size, MSG_NOSIGNAL);
    while (sent < 0 && errno == EINTR);
    return sent;
}

ssize_t receiveSome(int fd, char *data, std::size_t size)
{
    ssize_t received;
    do
        received = ::recv(fd, data, size, 0);
    while (received < 0 && errno == EINTR);
    return received;
}

} // namespace platform::unixsocket
