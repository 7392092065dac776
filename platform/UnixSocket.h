#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

#include "FileDescriptor.h"

namespace platform::unixsocket {

// Small helpers around AF_UNIX stream sockets. Every descriptor made here is
// non-blocking and close-on-exec. Thread-safe.

// A listening socket bound to path (which must not exist); invalid on failure,
// also when the path does not fit a socket address.
FileDescriptor listenAt(const std::string &path);

enum class ConnectResult { Connected, Busy, Refused, Failed };
// Starts a connection to path. Busy: the listener's backlog is full (it is
// alive, try again later). Refused: nobody listens there (a stale file).
ConnectResult connectTo(const std::string &path, FileDescriptor &connection);

// The user id of the process at the other end, as the kernel recorded it when
// the connection was made.
std::optional<uid_t> peerUid(int fd);

// send() that never raises SIGPIPE. Returns bytes sent, or -1 with errno.
ssize_t sendSome(int fd, const char *data, std::size_t size);

// recv() that is retried when a signal interrupts it. Returns bytes received,
// 0 at the peer's end, or -1 with errno.
ssize_t receiveSome(int fd, char *data, std::size_t size);

} // namespace platform::unixsocket
