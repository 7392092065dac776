/*
 * Makes one GET look synchronous by running a local event loop until the reply finishes. The size
 * check, the deadline and the interruption poll all give up by aborting the reply, which makes it
 * finish too, so the loop has one way to end. The outcome is judged only after that.
 */
#include "UpdateCheckFetch.h"

#include "UpdateCheckReply.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <memory>

namespace core {

namespace {

// How often a waiting request looks whether its thread was asked to stop.
constexpr std::chrono::milliseconds kInterruptionPoll{50};

bool IsSuccessStatus(const QNetworkReply &reply)
{
    // The attribute is invalid when no HTTP answer came at all.
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    return status.isValid() && status.toInt() >= 200 && status.toInt() < 300;
}

} // namespace

std::optional<QByteArray> FetchUpdateReply(std::string_view address, const UpdateFetchLimits &limits)
{
    if (!IsWebAddress(address))
        return std::nullopt;
    // The same proxies the user's browser and tools use.
    QNetworkProxyFactory::setUseSystemConfiguration(true);

    QNetworkAccessManager manager;
    QNetworkRequest request(QUrl(QString::fromUtf8(address.data(), static_cast<qsizetype>(address.size()))));
    // Declared after the manager, so it is destroyed first; the manager would otherwise delete its
    // child reply before this pointer does.
    std::unique_ptr<QNetworkReply> reply(manager.get(request));

    QByteArray body;
    bool abandoned = false; // timed out, too long or interrupted
    const auto abandon = [&] {
        abandoned = true;
        reply->abort();
    };

    // The loop is the context of the handlers and is destroyed before the reply and the body they
    // capture, which disconnects them in time.
    QEventLoop loop;
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, [&] {
        body += reply->readAll();
        if (body.size() > limits.maxBodyBytes)
            abandon();
    });
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, abandon);
    deadline.start(limits.timeout);
    QTimer interruption;
    QObject::connect(&interruption, &QTimer::timeout, &loop, [&] {
        if (QThread::currentThread()->isInterruptionRequested())
            abandon();
    });
    interruption.start(kInterruptionPoll);

    // A reply that has already finished would not send the signal that ends the loop.
    if (!reply->isFinished())
        loop.exec();
    if (abandoned || reply->error() != QNetworkReply::NoError || !IsSuccessStatus(*reply))
        return std::nullopt;
    // Bytes may still be unread at the finish, so the limit is tested once more.
    body += reply->readAll();
    if (body.size() > limits.maxBodyBytes)
        return std::nullopt;
    return body;
}

} // namespace core
