/*
 * Fetches an update reply over HTTP, first with a direct call and then through the update thread,
 * with a local server taking the place of the web host by way of the proxy setting. The server
 * answers only while an event loop runs on the test's own thread. The direct fetch runs such a
 * loop itself, and for the thread the tests run one until it has finished. A test sets the
 * server's answer first, fetches, and then reads back the request lines the server saw.
 */
#include "core/UpdateCheckFetch.h"
#include "core/UpdateCheckThread.h"

#include "support/LoopbackHttpServer.h"

#include <QEventLoop>
#include <QTcpServer>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using testsupport::LoopbackHttpServer;

constexpr char kAddress[] = "http://www.example.test/update.php?\?=0A1B";
const core::UpdateFetchLimits kShort{std::chrono::milliseconds(300), 1024};

// The server answers on this thread, inside the request's own event loop.
class UpdateFetch : public testing::Test {
protected:
    LoopbackHttpServer server;
    // Declared after server because it is built from the server's address.
    testsupport::ProxyEnvironment proxy{server.address()};
};

TEST_F(UpdateFetch, GetsTheExactAddressThroughTheProxy)
{
    server.setAnswer(200, "0\n0\nVisit us\nhttp://www.example.test/\nx\ny\n");
    const auto body = core::FetchUpdateReply(kAddress, kShort);
    ASSERT_TRUE(body);
    EXPECT_EQ(*body, "0\n0\nVisit us\nhttp://www.example.test/\nx\ny\n");
    ASSERT_EQ(server.requestLines().size(), 1);
    // A request sent to a proxy names the whole address and not just the path, so this line shows
    // both that the proxy was used and that the two question marks went out unchanged.
    EXPECT_EQ(server.requestLines()[0], QByteArray("GET ") + kAddress + " HTTP/1.1");
}

TEST_F(UpdateFetch, FailuresGiveNothing)
{
    // This body has the six lines of a usable reply, so only the status can be the reason for
    // giving nothing.
    server.setAnswer(404, "1\n1\nc\nh\nt\nhttp://x.test/\n");
    EXPECT_FALSE(core::FetchUpdateReply(kAddress, kShort)) << "HTTP error";
    server.setAnswer(500, "");
    EXPECT_FALSE(core::FetchUpdateReply(kAddress, kShort)) << "server error";
    // 1025 bytes, one more than kShort allows.
    server.setAnswer(200, QByteArray(kShort.maxBodyBytes + 1, '1'));
    EXPECT_FALSE(core::FetchUpdateReply(kAddress, kShort)) << "body over the limit";
    server.setBehaviour(LoopbackHttpServer::Behaviour::Silent);
    EXPECT_FALSE(core::FetchUpdateReply(kAddress, kShort)) << "slow server";
    // Each of the four fetches reached the server, so none failed merely because it was never
    // sent.
    EXPECT_EQ(server.requestLines().size(), 4);
}

TEST_F(UpdateFetch, OnlyWebAddressesAreFetched)
{
    server.setAnswer(200, "body");
    EXPECT_FALSE(core::FetchUpdateReply("file:///etc/passwd", kShort));
    EXPECT_FALSE(core::FetchUpdateReply("ftp://www.example.test/x", kShort));
    EXPECT_TRUE(server.requestLines().isEmpty());
}

TEST(UpdateFetchWithoutServer, NoProxyListeningGivesNothing)
{
    QTcpServer closed; // a port that was free a moment ago and is closed now
    // Port 0 lets the system choose; the number has to be read before close(), after which the
    // port is no longer known.
    closed.listen(QHostAddress::LocalHost, 0);
    const QByteArray address = "http://127.0.0.1:" + QByteArray::number(closed.serverPort());
    closed.close();
    testsupport::ProxyEnvironment proxy(address);
    EXPECT_FALSE(core::FetchUpdateReply(kAddress, kShort));
}

// Runs thread until it has finished, serving the test server meanwhile.
void RunToEnd(core::TUpdateThread &thread)
{
    QEventLoop loop;
    // Connected before the start so that the signal can't be missed. It comes from the other
    // thread and is queued, so even a thread that ends before exec() still ends the loop.
    QObject::connect(&thread, &QThread::finished, &loop, &QEventLoop::quit);
    thread.start();
    loop.exec();
}

TEST_F(UpdateFetch, ThreadDeliversANonEmptyBodyOnItsOwnThread)
{
    server.setAnswer(200, "reply");
    std::string delivered;
    bool deliveredInFlight = false;
    // The callback needs the thread's address, which is known only after construction, so it goes
    // through this pointer, filled in before the start.
    core::TUpdateThread *self = nullptr;
    core::TUpdateThread thread(
        [&](const std::string &body) {
            delivered = body;
            // Compares addresses, not text: the reply in flight must be the very buffer handed to
            // the callback.
            deliveredInFlight = self->ReplyInFlight() == body.c_str() && QThread::currentThread() == self;
        },
        kShort);
    self = &thread;
    thread.SetUrl(kAddress);
    RunToEnd(thread);
    EXPECT_EQ(delivered, "reply");
    EXPECT_TRUE(deliveredInFlight);
    EXPECT_EQ(thread.ReplyInFlight(), nullptr);
}

TEST_F(UpdateFetch, ThreadDeliversNothingForAnEmptyBodyOrAFailure)
{
    int deliveries = 0;
    for (int status : {200, 503}) {
        server.setAnswer(status, status == 200 ? "" : "1\n1\nc\nh\nt\na\n");
        core::TUpdateThread thread([&](const std::string &) { ++deliveries; }, kShort);
        thread.SetUrl(kAddress);
        RunToEnd(thread);
    }
    EXPECT_EQ(deliveries, 0);
    EXPECT_EQ(server.requestLines().size(), 2);
}

TEST_F(UpdateFetch, InterruptionEndsAWaitingRequest)
{
    server.setBehaviour(LoopbackHttpServer::Behaviour::Silent);
    int deliveries = 0;
    // An hour's limit rules out the timeout as the reason for the end.
    core::TUpdateThread thread([&](const std::string &) { ++deliveries; }, {std::chrono::hours(1), 1024});
    thread.SetUrl(kAddress);
    QEventLoop loop;
    QObject::connect(&thread, &QThread::finished, &loop, &QEventLoop::quit);
    // Ask it to stop once the server has seen the request.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (!server.requestLines().isEmpty())
            thread.requestInterruption();
    });
    poll.start(10);
    thread.start();
    loop.exec(); // without the interruption this would wait an hour
    EXPECT_EQ(deliveries, 0);
}

} // namespace
