#include "FakeUsbmuxd.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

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

bool readExactly(int fd, void *buffer, std::size_t size, std::chrono::seconds timeout)
{
    auto *bytes = static_cast<char *>(buffer);
    while (size > 0) {
        pollfd ready{fd, POLLIN, 0};
        if (::poll(&ready, 1, static_cast<int>(timeout.count() * 1000)) <= 0)
            return false;
        const ssize_t got = ::read(fd, bytes, size);
        if (got <= 0)
            return false;
        bytes += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

plist_t messageOfType(const char *type)
{
    plist_t message = plist_new_dict();
    plist_dict_set_item(message, "MessageType", plist_new_string(type));
    return message;
}

} // namespace

FakeUsbmuxd::FakeUsbmuxd(const std::filesystem::path &socketPath)
    : listening_(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0))
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = socketPath.string();
    if (path.size() >= sizeof address.sun_path)
        throw std::runtime_error("socket path too long");
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    if (!listening_.valid() || ::bind(listening_.get(), reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        ::listen(listening_.get(), 4) != 0)
        throw std::runtime_error("cannot listen on " + path);
}

bool FakeUsbmuxd::acceptListener(std::chrono::seconds timeout)
{
    pollfd ready{listening_.get(), POLLIN, 0};
    if (::poll(&ready, 1, static_cast<int>(timeout.count() * 1000)) <= 0)
        return false;
    client_ = platform::FileDescriptor(::accept4(listening_.get(), nullptr, nullptr, SOCK_CLOEXEC));
    Header header{};
    if (!client_.valid() || !readExactly(client_.get(), &header, sizeof header, timeout) ||
        header.length < sizeof header || header.length > 65536)
        return false;
    std::vector<char> payload(header.length - sizeof header);
    if (!readExactly(client_.get(), payload.data(), payload.size(), timeout))
        return false;
    plist_t request = nullptr;
    plist_from_memory(payload.data(), static_cast<std::uint32_t>(payload.size()), &request);
    char *type = nullptr;
    if (plist_t node = request ? plist_dict_get_item(request, "MessageType") : nullptr)
        plist_get_string_val(node, &type);
    const bool listen = type != nullptr && std::strcmp(type, "Listen") == 0;
    std::free(type);
    plist_free(request);
    if (!listen)
        return false;
    plist_t result = messageOfType("Result");
    plist_dict_set_item(result, "Number", plist_new_uint(0));
    send(result, header.tag);
    return true;
}

void FakeUsbmuxd::attach(std::uint32_t deviceId, const std::string &udid, bool overUsb)
{
    plist_t properties = plist_new_dict();
    plist_dict_set_item(properties, "DeviceID", plist_new_uint(deviceId));
    plist_dict_set_item(properties, "SerialNumber", plist_new_string(udid.c_str()));
    plist_dict_set_item(properties, "ProductID", plist_new_uint(0x12ab));
    plist_dict_set_item(properties, "LocationID", plist_new_uint(0));
    plist_dict_set_item(properties, "ConnectionType", plist_new_string(overUsb ? "USB" : "Network"));
    if (!overUsb) {
        const char address[16] = {0x10, 0x02};
        plist_dict_set_item(properties, "NetworkAddress", plist_new_data(address, sizeof address));
    }
    plist_t message = messageOfType("Attached");
    plist_dict_set_item(message, "DeviceID", plist_new_uint(deviceId));
    plist_dict_set_item(message, "Properties", properties);
    send(message);
}

void FakeUsbmuxd::paired(std::uint32_t deviceId)
{
    plist_t message = messageOfType("Paired");
    plist_dict_set_item(message, "DeviceID", plist_new_uint(deviceId));
    send(message);
}

void FakeUsbmuxd::detach(std::uint32_t deviceId)
{
    plist_t message = messageOfType("Detached");
    plist_dict_set_item(message, "DeviceID", plist_new_uint(deviceId));
    send(message);
}

void FakeUsbmuxd::send(plist_t message, std::uint32_t tag)
{
    char *xml = nullptr;
    std::uint32_t size = 0;
    plist_to_xml(message, &xml, &size);
    plist_free(message);
    Header header{static_cast<std::uint32_t>(sizeof(Header) + size), kPlistVersion, kPlistMessage, tag};
    std::string frame(reinterpret_cast<const char *>(&header), sizeof header);
    frame.append(xml, size);
    std::free(xml);
    if (::send(client_.get(), frame.data(), frame.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(frame.size()))
        throw std::runtime_error("cannot send to the client");
}
