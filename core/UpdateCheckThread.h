#pragma once

// The automatic update check: one request on a thread of its own.

#include "UpdateCheckFetch.h"

#include <QThread>

#include <atomic>
#include <functional>
#include <string>

namespace core {

// Fetches Url once and hands a non-empty body to Deliver, then ends. Made
// not running; SetUrl, then start(). The owner destroys it only after it has
// finished (requestInterruption() makes a request under way give up within a
// moment; then wait()).
class TUpdateThread : public QThread {
    Q_OBJECT
public:
    // Called on this thread with the body, which stays valid and unchanged
    // until Deliver returns; Deliver must return only once the reply has been
    // handled (or dropped), as a synchronous window message does.
    using Delivery = std::function<void(const std::string &body)>;

    explicit TUpdateThread(Delivery deliver, UpdateFetchLimits limits = {}, QObject *parent = nullptr);
    ~TUpdateThread() override;

    // Before start() only.
    void SetUrl(std::string url) { Url = std::move(url); }

    // The body being handed over now, NUL-ended, or nullptr. Any thread: lets
    // a receiver tell a reply of this thread from anything else.
    const char *ReplyInFlight() const { return replyInFlight_.load(); }

protected:
    void run() override;

private:
    std::string Url;
    Delivery deliver_;
    UpdateFetchLimits limits_;
    std::string reply_;
    std::atomic<const char *> replyInFlight_{nullptr};
};

} // namespace core
