/*
 * Answers HTTP requests on a loopback port and redirects the proxy variables of the process for a
 * test. A new connection goes to serve, which collects the request head, logs its first line and
 * then answers, holds or ignores it according to the behaviour set at that moment. Status and body
 * are read when the answer is written, so a held request gets the values current at its release.
 */
#include "LoopbackHttpServer.h"

#include <QHostAddress>
#include <QTcpSocket>

#include <memory>

namespace testsupport {

LoopbackHttpServer::LoopbackHttpServer()
{
    // Port 0 lets the system pick a free port, which address() reports.
    server_.listen(QHostAddress::LocalHost, 0);
    connect(&server_, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = server_.nextPendingConnection())
            serve(socket);
    });
}

void LoopbackHttpServer::setAnswer(int status, QByteArray body)
{
    status_ = status;
    body_ = std::move(body);
}

QByteArray LoopbackHttpServer::address() const
{
    return "http://127.0.0.1:" + QByteArray::number(server_.serverPort());
}

void LoopbackHttpServer::serve(QTcpSocket *socket)
{
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    auto head = std::make_shared<QByteArray>();
    connect(socket, &QTcpSocket::readyRead, this, [this, socket, head] {
        *head += socket->readAll();
        // A head may arrive in several pieces, so it is gathered until the blank line that ends
        // it.
        if (!head->contains("\r\n\r\n"))
            return;
        requestLines_.append(head->left(head->indexOf("\r\n")));
        head->clear();
        if (behaviour_ == Behaviour::Answer)
            answer(socket);
        else if (behaviour_ == Behaviour::Held)
            held_.append(socket);
    });
}

void LoopbackHttpServer::answer(QTcpSocket *socket)
{
    socket->write("HTTP/1.1 " + QByteArray::number(status_) + " Test\r\nContent-Type: text/plain\r\n"
                  "Content-Length: " + QByteArray::number(body_.size()) + "\r\nConnection: close\r\n\r\n" +
                  body_);
    socket->disconnectFromHost();
}

void LoopbackHttpServer::releaseHeld()
{
    // The list is emptied before answering, so later requests wait for the next release. Sockets
    // deleted after a disconnect read as null and are skipped.
    for (const QPointer<QTcpSocket> &socket : std::exchange(held_, {}))
        if (socket)
            answer(socket);
}

ProxyEnvironment::ProxyEnvironment(const QByteArray &proxyAddress)
{
    // wasSet tells an unset variable from an empty one, which qgetenv alone cannot.
    for (const char *name : {"http_proxy", "HTTP_PROXY", "no_proxy", "NO_PROXY"})
        saved_.append({name, qEnvironmentVariableIsSet(name), qgetenv(name)});
    qputenv("http_proxy", proxyAddress);
    qputenv("HTTP_PROXY", proxyAddress);
    qunsetenv("no_proxy");
    qunsetenv("NO_PROXY");
}

ProxyEnvironment::~ProxyEnvironment()
{
    for (const Saved &saved : saved_) {
        if (saved.wasSet)
            qputenv(saved.name, saved.value);
        else
            qunsetenv(saved.name);
    }
}

} // namespace testsupport
