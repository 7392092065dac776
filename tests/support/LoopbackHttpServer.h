#pragma once

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

namespace testsupport {

// A tiny HTTP server on 127.0.0.1 for update-check tests; set http_proxy to
// address() and it also stands in for the proxy, seeing each request line
// with the whole URL. Serves on the thread that made it, so that thread must
// run an event loop while a request is under way.
class LoopbackHttpServer : public QObject {
    Q_OBJECT
public:
    enum class Behaviour {
        Answer, // status and body as set, then close
        Silent, // read the request and never answer
        Held,   // read the request and answer when releaseHeld() is called
    };

    LoopbackHttpServer();

    void setAnswer(int status, QByteArray body);
    void setBehaviour(Behaviour behaviour) { behaviour_ = behaviour; }
    // Answers the requests held so far.
    void releaseHeld();

    // "http://127.0.0.1:<port>"
    QByteArray address() const;
    // The request lines seen, such as "GET http://host/path HTTP/1.1".
    const QList<QByteArray> &requestLines() const { return requestLines_; }

private:
    void serve(QTcpSocket *socket);
    void answer(QTcpSocket *socket);

    QTcpServer server_;
    Behaviour behaviour_ = Behaviour::Answer;
    int status_ = 200;
    QByteArray body_;
    QList<QByteArray> requestLines_;
    QList<QPointer<QTcpSocket>> held_;
};

// Points http_proxy (and HTTP_PROXY) at an address for the life of the
// object, with no_proxy cleared, and restores what was there.
class ProxyEnvironment {
public:
    explicit ProxyEnvironment(const QByteArray &proxyAddress);
    ~ProxyEnvironment();
    ProxyEnvironment(const ProxyEnvironment &) = delete;
    ProxyEnvironment &operator=(const ProxyEnvironment &) = delete;

private:
    struct Saved {
        const char *name;
        bool wasSet;
        QByteArray value;
    };
    QList<Saved> saved_;
};

} // namespace testsupport
