#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include <openssl/ssl.h>

#include "FakeUsbmuxdDevice.h"

// The device side of one connection that usbmuxd forwards to a device port:
// plain bytes, or TLS once the lockdown session asks for it. Reads and writes
// fail (false) once the peer or the test closed the socket; writes never raise
// SIGPIPE. One thread at a time; the socket belongs to the caller.
class FakeUsbmuxdStream {
public:
    explicit FakeUsbmuxdStream(int fd);
    ~FakeUsbmuxdStream();
    FakeUsbmuxdStream(const FakeUsbmuxdStream &) = delete;
    FakeUsbmuxdStream &operator=(const FakeUsbmuxdStream &) = delete;

    bool readExactly(void *buffer, std::size_t size);
    bool writeAll(const void *buffer, std::size_t size);
    bool writeAll(const std::string &bytes) { return writeAll(bytes.data(), bytes.size()); }

    // Accepts the client's TLS handshake, as the device, allowing the
    // versions that tls allows. False when the handshake fails.
    bool startTls(FakeUsbmuxdDevice::Tls tls);
    // Back to plain bytes, as after a StopSession.
    void stopTls();

    // The certificate and key (PEM) the device and the host present, made
    // once per process; the pairing record carries them.
    static const std::string &certificatePem();
    static const std::string &privateKeyPem();

private:
    int fd_;
    SSL_CTX *context_ = nullptr;
    SSL *tls_ = nullptr;
};
