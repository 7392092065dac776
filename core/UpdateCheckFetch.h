#pragma once

// The one HTTP request of the update check.

#include <QByteArray>

#include <chrono>
#include <optional>
#include <string_view>

namespace core {

struct UpdateFetchLimits {
    // The whole request, from the start to the last byte of the body.
    std::chrono::milliseconds timeout{5000};
    // A longer body is no update reply; it is dropped whole. Small enough
    // to cross to the window in one message.
    qsizetype maxBodyBytes = 32 * 1024;
};

// GETs address, honouring the user's proxy settings (http_proxy,
// https_proxy, no_proxy through Qt's system proxy configuration), and
// returns the body of a successful answer. Nothing when the address is not
// http or https, on no connection, an error status, a time-out, a body over
// the limit, or when the calling thread is asked to stop
// (QThread::requestInterruption). Blocks the calling thread, which it runs an
// event loop of its own on; call it from a worker thread.
std::optional<QByteArray> FetchUpdateReply(std::string_view address, const UpdateFetchLimits &limits = {});

} // namespace core
