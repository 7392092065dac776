/*
 * Fetches one reply on a separate thread and passes a non-empty body to the callback, publishing
 * its pointer only while the callback runs.
 */
#include "UpdateCheckThread.h"

namespace core {

TUpdateThread::TUpdateThread(Delivery deliver, UpdateFetchLimits limits, QObject *parent)
    : QThread(parent), deliver_(std::move(deliver)), limits_(limits)
{
}

TUpdateThread::~TUpdateThread()
{
    requestInterruption();
    wait();
}

void TUpdateThread::run()
{
    const auto body = FetchUpdateReply(Url, limits_);
    if (!body || body->isEmpty() || isInterruptionRequested())
        return;
    // Kept in a member that is not changed again during delivery, so the published pointer stays
    // valid.
    reply_ = body->toStdString();
    replyInFlight_.store(reply_.c_str());
    deliver_(reply_);
    replyInFlight_.store(nullptr);
}

} // namespace core
