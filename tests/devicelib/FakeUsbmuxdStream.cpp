/*
 * Carries the bytes of one connected socket, either directly or through an OpenSSL server session
 * put on top of it. readExactly and writeAll look at tls_ on each pass: null means plain recv and
 * send, otherwise SSL_read and SSL_write. startTls builds context_ and tls_ anew and stopTls frees
 * both, so a stream can go from plain to TLS and back on one descriptor. The certificate and key
 * come from one identity shared by all streams of the process.
 */
#include "FakeUsbmuxdStream.h"

#include <sys/socket.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <stdexcept>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

namespace {

struct Identity {
    std::string certificate;
    std::string privateKey;
};

// Runs write on a memory BIO and copies out what it wrote. The bytes belong to the BIO, so they
// are copied before BIO_free; a failed write and an empty result both end in the exception.
std::string pemOf(const std::function<int(BIO *)> &write)
{
    BIO *memory = BIO_new(BIO_s_mem());
    std::string pem;
    if (memory != nullptr && write(memory) == 1) {
        char *data = nullptr;
        const long size = BIO_get_mem_data(memory, &data);
        pem.assign(data, static_cast<std::size_t>(size));
    }
    BIO_free(memory);
    if (pem.empty())
        throw std::runtime_error("cannot write a PEM block");
    return pem;
}

// One self-signed RSA identity: the tests do not check who is who, only that
// the session is encrypted with an acceptable version.
Identity makeIdentity()
{
    EVP_PKEY *key = EVP_RSA_gen(2048);
    X509 *certificate = X509_new();
    if (key == nullptr || certificate == nullptr)
        throw std::runtime_error("cannot make a key");
    // X.509 counts versions from zero, so 2 means version 3.
    X509_set_version(certificate, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
    X509_gmtime_adj(X509_getm_notBefore(certificate), 0);
    X509_gmtime_adj(X509_getm_notAfter(certificate), 60L * 60 * 24 * 365);
    X509_set_pubkey(certificate, key);
    X509_NAME *name = X509_get_subject_name(certificate);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char *>("stand-in iPad"), -1,
                               -1, 0);
    // Issuer equals subject, which makes the certificate self-signed. Signing comes last because
    // the signature covers the fields set above.
    X509_set_issuer_name(certificate, name);
    X509_sign(certificate, key, EVP_sha256());
    Identity identity{pemOf([&](BIO *out) { return PEM_write_bio_X509(out, certificate); }),
                      pemOf([&](BIO *out) {
                          return PEM_write_bio_PrivateKey_traditional(out, key, nullptr, nullptr, 0, nullptr, nullptr);
                      })};
    X509_free(certificate);
    EVP_PKEY_free(key);
    return identity;
}

const Identity &identity()
{
    // A function-local static is made once, on first use, while other threads wait; both PEM texts
    // thus come from the same key pair.
    static const Identity made = makeIdentity();
    return made;
}

} // namespace

FakeUsbmuxdStream::FakeUsbmuxdStream(int fd) : fd_(fd) {}

FakeUsbmuxdStream::~FakeUsbmuxdStream()
{
    stopTls();
}

const std::string &FakeUsbmuxdStream::certificatePem()
{
    return identity().certificate;
}

const std::string &FakeUsbmuxdStream::privateKeyPem()
{
    return identity().privateKey;
}

bool FakeUsbmuxdStream::readExactly(void *buffer, std::size_t size)
{
    auto *bytes = static_cast<char *>(buffer);
    while (size > 0) {
        // SSL_read takes an int length, so larger requests go in pieces of at most INT_MAX bytes.
        const int chunk = static_cast<int>(std::min<std::size_t>(size, INT_MAX));
        const long got = tls_ != nullptr ? SSL_read(tls_, bytes, chunk) : ::recv(fd_, bytes, chunk, 0);
        // Zero is an orderly close and a negative value an error. Bytes already read stay in
        // buffer, but the caller learns only that size was not reached.
        if (got <= 0)
            return false;
        bytes += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

bool FakeUsbmuxdStream::writeAll(const void *buffer, std::size_t size)
{
    const auto *bytes = static_cast<const char *>(buffer);
    while (size > 0) {
        const int chunk = static_cast<int>(std::min<std::size_t>(size, INT_MAX));
        const long sent = tls_ != nullptr ? SSL_write(tls_, bytes, chunk) : ::send(fd_, bytes, chunk, MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        bytes += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

bool FakeUsbmuxdStream::startTls(FakeUsbmuxdDevice::Tls tls)
{
    stopTls();
    context_ = SSL_CTX_new(TLS_server_method());
    if (context_ == nullptr)
        return false;
    if (tls == FakeUsbmuxdDevice::Tls::Tls12OrLater) {
        SSL_CTX_set_min_proto_version(context_, TLS1_2_VERSION);
    } else {
        // TLS 1.0 needs the lowest security level in OpenSSL 3.
        SSL_CTX_set_security_level(context_, 0);
        SSL_CTX_set_min_proto_version(context_, TLS1_VERSION);
    }
    BIO *certificateIn = BIO_new_mem_buf(certificatePem().data(), static_cast<int>(certificatePem().size()));
    BIO *keyIn = BIO_new_mem_buf(privateKeyPem().data(), static_cast<int>(privateKeyPem().size()));
    X509 *certificate = PEM_read_bio_X509(certificateIn, nullptr, nullptr, nullptr);
    EVP_PKEY *key = PEM_read_bio_PrivateKey(keyIn, nullptr, nullptr, nullptr);
    const bool identityLoaded = certificate != nullptr && key != nullptr &&
                                SSL_CTX_use_certificate(context_, certificate) == 1 &&
                                SSL_CTX_use_PrivateKey(context_, key) == 1;
    X509_free(certificate);
    EVP_PKEY_free(key);
    BIO_free(certificateIn);
    BIO_free(keyIn);
    if (!identityLoaded)
        return false;
    tls_ = SSL_new(context_);
    return tls_ != nullptr && SSL_set_fd(tls_, fd_) == 1 && SSL_accept(tls_) == 1;
}

void FakeUsbmuxdStream::stopTls()
{
    // SSL_set_fd does not make the SSL object own the descriptor, so fd_ stays open. Nulling both
    // pointers below lets a second call, such as the destructor's, do nothing.
    if (tls_ != nullptr)
        SSL_free(tls_);
    if (context_ != nullptr)
        SSL_CTX_free(context_);
    tls_ = nullptr;
    context_ = nullptr;
}
