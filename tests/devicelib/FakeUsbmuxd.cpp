/*
 * Plays the usbmuxd side of a Unix socket for tests. An acceptor thread gives each client a thread
 * of its own, which reads one framed plist request and then answers it, serves the socket as a
 * forwarded device connection or keeps it as the event stream. The test's calls change the table
 * of attached devices and push events to that stream, so a client must have sent Listen first. One
 * mutex guards the table, the listener, the client sockets and the threads. The device services
 * run without it, so they can block while the test acts.
 */
#include "FakeUsbmuxd.h"

#include <arpa/inet.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>
#include <vector>

#include "FakeUsbmuxdAfc.h"
#include "FakeUsbmuxdLockdown.h"
#include "FakeUsbmuxdPlist.h"
#include "FakeUsbmuxdStream.h"

namespace {

// Every usbmuxd message starts with this header, little-endian.
struct Header {
    std::uint32_t length; // header included
    std::uint32_t version;
    std::uint32_t message;
    std::uint32_t tag;
};
constexpr std::uint32_t kPlistVersion = 1;
constexpr std::uint32_t kPlistMessage = 8;

constexpr std::uint16_t kLockdownPort = 62078;
// Only has to agree between two places: lockdownd's StartService answer hands it out, and
// serveDevicePort recognises it when the client connects.
constexpr std::uint16_t kFileServicePort = 49200;

// usbmuxd's result numbers.
constexpr std::uint64_t kResultOk = 0;
constexpr std::uint64_t kResultBadCommand = 1;
constexpr std::uint64_t kResultBadDevice = 2;
constexpr std::uint64_t kResultConnectionRefused = 3;

bool readExactly(int fd, void *buffer, std::size_t size)
{
    auto *bytes = static_cast<char *>(buffer);
    while (size > 0) {
        // A stream socket may deliver a message in pieces, so this loops until size is used up. A
        // closed socket and an error both end in false, with the buffer possibly half filled.
        const ssize_t got = ::recv(fd, bytes, size, 0);
        if (got <= 0)
            return false;
        bytes += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

bool sendMessage(int fd, plist_t message, std::uint32_t tag)
{
    // Takes ownership of message: it is freed here whether or not the send succeeds, so callers
    // must not touch it afterwards.
    const std::string xml = xmlOf(message);
    plist_free(message);
    // The length counts the 16 header bytes too: 300 bytes of XML give 316. The tag repeats the
    // request's, which lets the client match the answer; events use 0.
    Header header{static_cast<std::uint32_t>(sizeof(Header) + xml.size()), kPlistVersion, kPlistMessage, tag};
    std::string frame(reinterpret_cast<const char *>(&header), sizeof header);
    frame += xml;
    // Header and XML go out in one call, and anything short of the whole frame counts as failure.
    return ::send(fd, frame.data(), frame.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(frame.size());
}

plist_t messageOfType(const char *type)
{
    plist_t message = plist_new_dict();
    plist_dict_set_item(message, "MessageType", plist_new_string(type));
    return message;
}

plist_t result(std::uint64_t number)
{
    plist_t message = messageOfType("Result");
    plist_dict_set_item(message, "Number", plist_new_uint(number));
    return message;
}

plist_t pemData(const std::string &pem)
{
    return plist_new_data(pem.data(), pem.size());
}

// Writes that reach a client who has gone must not end the test process.
void ignoreBrokenPipesOnThisThread()
{
    // The mask belongs to the calling thread, so each thread that writes to clients calls this for
    // itself. A write to a closed socket then fails with EPIPE instead. sendMessage also passes
    // MSG_NOSIGNAL, which covers calls from the test's threads.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
}

} // namespace

FakeUsbmuxd::FakeUsbmuxd(const std::filesystem::path &socketPath)
    : socketPath_(socketPath), listening_(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0))
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = socketPath.string();
    // The >= keeps room for the terminating NUL that the copy below includes. On Linux sun_path
    // has 108 bytes, so the longest path accepted is 107.
    if (path.size() >= sizeof address.sun_path)
        throw std::runtime_error("socket path too long");
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    if (!listening_.valid() || ::bind(listening_.get(), reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        ::listen(listening_.get(), 16) != 0)
        throw std::runtime_error("cannot listen on " + path);
    int stop[2];
    if (::pipe2(stop, O_CLOEXEC) != 0)
        throw std::runtime_error("cannot make a pipe");
    stopRead_.reset(stop[0]);
    stopWrite_.reset(stop[1]);
    // Started last, because the thread uses the listening socket and the stop pipe at once, and
    // because a constructor that throws earlier then leaves no running thread behind.
    acceptor_ = std::thread([this] { acceptClients(); });
}

FakeUsbmuxd::~FakeUsbmuxd()
{
    const char stop = 0;
    (void)!::write(stopWrite_.get(), &stop, 1);
    // Joining the acceptor first means that no client or thread can be added while the rest is
    // torn down.
    acceptor_.join();
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(mutex_);
        // The shutdown wakes threads blocked reading from their clients; without it the joins
        // below could wait forever.
        for (int client : clients_)
            ::shutdown(client, SHUT_RDWR);
        // The threads are taken out under the lock but joined without it, since serveClient needs
        // the mutex to finish.
        threads.swap(threads_);
    }
    for (auto &thread : threads)
        thread.join();
    std::error_code ignored;
    std::filesystem::remove(socketPath_, ignored);
}

bool FakeUsbmuxd::acceptListener(std::chrono::seconds timeout)
{
    std::unique_lock lock(mutex_);
    // The predicate makes this return true at once if the listener came before the call, and
    // guards against spurious wakeups.
    return listenerArrived_.wait_for(lock, timeout, [this] { return listener_.valid(); });
}

void FakeUsbmuxd::attach(std::uint32_t deviceId, const std::string &udid, bool overUsb)
{
    addAttached(deviceId, Attached{udid, overUsb, nullptr, {}, {}});
}

void FakeUsbmuxd::attach(FakeUsbmuxdDevice &device)
{
    addAttached(device.id, Attached{device.udid, true, &device, {}, {}});
}

void FakeUsbmuxd::addAttached(std::uint32_t deviceId, Attached attached)
{
    // Built before attached is moved into the table, which would leave its udid empty or
    // unspecified.
    plist_t message = attachedMessage(deviceId, attached);
    {
        std::lock_guard lock(mutex_);
        // The entry is in place before the event goes out, so a client that reacts to the event by
        // connecting finds the device. An entry already under this id is replaced.
        attached_[deviceId] = std::move(attached);
    }
    sendEvent(message);
}

void FakeUsbmuxd::paired(std::uint32_t deviceId)
{
    // Only sends the event. The device's own paired flag, which decides whether ReadPairRecord
    // succeeds, is not changed here.
    plist_t message = messageOfType("Paired");
    plist_dict_set_item(message, "DeviceID", plist_new_uint(deviceId));
    sendEvent(message);
}

void FakeUsbmuxd::detach(std::uint32_t deviceId, bool closeConnections)
{
    {
        std::lock_guard lock(mutex_);
        auto found = attached_.find(deviceId);
        if (found != attached_.end() && closeConnections) {
            // Shut down but not closed: the serving thread still owns the descriptor, and closing
            // it here could let its number be reused under that thread.
            for (int connection : found->second.connections)
                ::shutdown(connection, SHUT_RDWR);
        }
        // Erased before the event is sent, so a client that lists devices on hearing it no longer
        // sees this one. Connections left open drop out of the table with the entry, but the
        // destructor still reaches them through clients_.
        if (found != attached_.end())
            attached_.erase(found);
    }
    plist_t message = messageOfType("Detached");
    plist_dict_set_item(message, "DeviceID", plist_new_uint(deviceId));
    sendEvent(message);
}

void FakeUsbmuxd::dropFileConnections(std::uint32_t deviceId)
{
    std::lock_guard lock(mutex_);
    if (auto found = attached_.find(deviceId); found != attached_.end()) {
        // Lockdown connections are only in the connections set, so they are left alone.
        for (int connection : found->second.fileConnections)
            ::shutdown(connection, SHUT_RDWR);
    }
}

void FakeUsbmuxd::sendEvent(plist_t message)
{
    std::lock_guard lock(mutex_);
    // The lock also keeps two events from being sent at the same time. When this throws, the
    // change that attach or detach made to the table stays.
    if (!listener_.valid() || !sendMessage(listener_.get(), message, 0))
        throw std::runtime_error("no client listens for events");
}

void FakeUsbmuxd::acceptClients()
{
    ignoreBrokenPipesOnThisThread();
    for (;;) {
        pollfd ready[2] = {{listening_.get(), POLLIN, 0}, {stopRead_.get(), POLLIN, 0}};
        // The stop pipe is looked at before the new client, so a stop wins when both are ready.
        if (::poll(ready, 2, -1) < 0 || (ready[1].revents & POLLIN) != 0)
            return;
        const int client = ::accept4(listening_.get(), nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        std::lock_guard lock(mutex_);
        // Inserted before the thread exists, and under the lock, so that the thread's own erase
        // cannot come first.
        clients_.insert(client);
        threads_.emplace_back([this, client] { serveClient(platform::FileDescriptor(client)); });
    }
}

void FakeUsbmuxd::serveClient(platform::FileDescriptor client)
{
    ignoreBrokenPipesOnThisThread();
    const int fd = client.get();
    // Each client socket carries one request; a Connect turns it into the
    // forwarded connection, a Listen into the event stream.
    Header header{};
    plist_t request = nullptr;
    // The lower bound keeps the subtraction below from wrapping around; the upper one limits the
    // payload to 65536 - 16 = 65520 bytes.
    if (readExactly(fd, &header, sizeof header) && header.length >= sizeof header && header.length <= 65536) {
        std::vector<char> payload(header.length - sizeof header);
        if (readExactly(fd, payload.data(), payload.size()))
            plist_from_memory(payload.data(), static_cast<std::uint32_t>(payload.size()), &request);
    }
    // An unreadable request leaves request null and the type empty. It then matches no branch and
    // the socket is closed without an answer.
    const std::string type = request != nullptr ? stringItem(request, "MessageType") : std::string();
    if (type == "Listen") {
        std::lock_guard lock(mutex_);
        // The result is sent under the lock and before listener_ is set, so no event can overtake
        // it. A failed send leaves the listener as it was.
        if (sendMessage(fd, result(kResultOk), header.tag)) {
            listener_ = std::move(client);
            listenerArrived_.notify_all();
        }
    } else if (type == "ListDevices") {
        plist_t answer = plist_new_dict();
        plist_dict_set_item(answer, "DeviceList", deviceList());
        sendMessage(fd, answer, header.tag);
    } else if (type == "ReadPairRecord") {
        plist_t record = pairRecord(stringItem(request, "PairRecordID"));
        if (record == nullptr) {
            sendMessage(fd, result(kResultBadDevice), header.tag);
        } else {
            const std::string xml = xmlOf(record);
            plist_free(record);
            plist_t answer = plist_new_dict();
            plist_dict_set_item(answer, "PairRecordData", plist_new_data(xml.data(), xml.size()));
            sendMessage(fd, answer, header.tag);
        }
    } else if (type == "ReadBUID") {
        plist_t answer = plist_new_dict();
        plist_dict_set_item(answer, "BUID", plist_new_string("STAND-IN-SYSTEM-BUID"));
        sendMessage(fd, answer, header.tag);
    } else if (type == "Connect") {
        // The client sends the port in network byte order inside a plain number. On a
        // little-endian host, lockdownd's 62078 (0xF27E) arrives as 32498 (0x7EF2), and ntohs
        // turns it back.
        const auto port = ntohs(static_cast<std::uint16_t>(numberItem(request, "PortNumber")));
        serveDevicePort(fd, header.tag, static_cast<std::uint32_t>(numberItem(request, "DeviceID")), port);
    } else if (request != nullptr) {
        sendMessage(fd, result(kResultBadCommand), header.tag);
    }
    plist_free(request);
    std::lock_guard lock(mutex_);
    // Removed before the descriptor closes on return, so the destructor cannot shut down an
    // unrelated socket that got the same number. For a listener, fd is by now owned by listener_.
    clients_.erase(fd);
    // client closes the socket unless it became the listener.
}

void FakeUsbmuxd::serveDevicePort(int fd, std::uint32_t tag, std::uint32_t deviceId, std::uint16_t port)
{
    FakeUsbmuxdDevice *device = nullptr;
    {
        std::lock_guard lock(mutex_);
        auto found = attached_.find(deviceId);
        if (found != attached_.end() && found->second.device != nullptr &&
            (port == kLockdownPort || port == kFileServicePort)) {
            // Devices attached by id and udid alone have no device pointer, so they get connection
            // refused, as do unknown ids and other ports.
            device = found->second.device;
            found->second.connections.insert(fd);
            if (port == kFileServicePort)
                found->second.fileConnections.insert(fd);
        }
    }
    // usbmuxd's answer comes first; after an OK the same socket carries the device service's own
    // bytes.
    if (!sendMessage(fd, result(device != nullptr ? kResultOk : kResultConnectionRefused), tag) ||
        device == nullptr)
        return;
    if (port == kLockdownPort)
        serveFakeLockdown(fd, *device, kFileServicePort);
    else
        serveFakeAfc(fd, *device);
    std::lock_guard lock(mutex_);
    // Looked up again because the device may have been detached while the service ran, which would
    // have made the earlier iterator invalid.
    if (auto found = attached_.find(deviceId); found != attached_.end()) {
        found->second.connections.erase(fd);
        found->second.fileConnections.erase(fd);
    }
}

plist_t FakeUsbmuxd::attachedMessage(std::uint32_t deviceId, const Attached &attached)
{
    plist_t properties = plist_new_dict();
    plist_dict_set_item(properties, "DeviceID", plist_new_uint(deviceId));
    plist_dict_set_item(properties, "SerialNumber", plist_new_string(attached.udid.c_str()));
    plist_dict_set_item(properties, "ProductID", plist_new_uint(0x12ab));
    plist_dict_set_item(properties, "LocationID", plist_new_uint(0));
    plist_dict_set_item(properties, "ConnectionType", plist_new_string(attached.overUsb ? "USB" : "Network"));
    if (!attached.overUsb) {
        const char address[16] = {0x10, 0x02};
        plist_dict_set_item(properties, "NetworkAddress", plist_new_data(address, sizeof address));
    }
    plist_t message = messageOfType("Attached");
    plist_dict_set_item(message, "DeviceID", plist_new_uint(deviceId));
    plist_dict_set_item(message, "Properties", properties);
    return message;
}

plist_t FakeUsbmuxd::deviceList()
{
    // The mutex is not recursive, so callers must not hold it. attachedMessage is static and takes
    // no lock.
    std::lock_guard lock(mutex_);
    plist_t list = plist_new_array();
    for (const auto &[deviceId, attached] : attached_)
        plist_array_append_item(list, attachedMessage(deviceId, attached));
    return list;
}

plist_t FakeUsbmuxd::pairRecord(const std::string &udid)
{
    {
        std::lock_guard lock(mutex_);
        bool paired = false;
        // Several ids may share a udid, for example one over USB and one over the network; one
        // paired entry with a device behind it is enough. Otherwise the null result becomes a bad
        // device answer.
        for (const auto &[deviceId, attached] : attached_)
            paired = paired || (attached.udid == udid && attached.device != nullptr && attached.device->paired);
        if (!paired)
            return nullptr;
    }
    const std::string &certificate = FakeUsbmuxdStream::certificatePem();
    const std::string &key = FakeUsbmuxdStream::privateKeyPem();
    plist_t record = plist_new_dict();
    plist_dict_set_item(record, "HostID", plist_new_string("STAND-IN-HOST-ID"));
    // The same string that ReadBUID answers, so a client comparing the two finds them equal.
    plist_dict_set_item(record, "SystemBUID", plist_new_string("STAND-IN-SYSTEM-BUID"));
    // One certificate and one key fill the device, host and root roles alike.
    plist_dict_set_item(record, "DeviceCertificate", pemData(certificate));
    plist_dict_set_item(record, "HostCertificate", pemData(certificate));
    plist_dict_set_item(record, "HostPrivateKey", pemData(key));
    plist_dict_set_item(record, "RootCertificate", pemData(certificate));
    plist_dict_set_item(record, "RootPrivateKey", pemData(key));
    return record;
}
