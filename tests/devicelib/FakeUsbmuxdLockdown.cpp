/*
 * Answers lockdownd requests on one forwarded connection, one plist at a time, until the client
 * goes or sends something unusable. Whether a session is open is remembered per connection, and
 * StartService works only within one. TLS is switched on after the StartSession answer and off
 * after the StopSession answer, so the order of sending and switching matters. The device supplies
 * the values and the refusals, and its counters record the sessions for the test.
 */
#include "FakeUsbmuxdLockdown.h"

#include <arpa/inet.h>

#include <memory>
#include <string>
#include <vector>

#include <plist/plist.h>

#include "FakeUsbmuxdPlist.h"
#include "FakeUsbmuxdStream.h"

namespace {

using Plist = std::unique_ptr<void, decltype(&plist_free)>;

// Each lockdownd message: a 32-bit big-endian length, then the plist.
Plist receive(FakeUsbmuxdStream &stream)
{
    std::uint32_t length = 0;
    if (!stream.readExactly(&length, sizeof length))
        return Plist(nullptr, &plist_free);
    length = ntohl(length);
    // Checked before the buffer is allocated, so a bogus length cannot ask for more than 1 MiB.
    if (length == 0 || length > (1u << 20))
        return Plist(nullptr, &plist_free);
    std::vector<char> bytes(length);
    if (!stream.readExactly(bytes.data(), bytes.size()))
        return Plist(nullptr, &plist_free);
    plist_t message = nullptr;
    // Bytes that do not parse leave message null, which the caller treats like a closed
    // connection.
    plist_from_memory(bytes.data(), length, &message);
    return Plist(message, &plist_free);
}

bool send(FakeUsbmuxdStream &stream, plist_t message)
{
    const std::string xml = xmlOf(message);
    // Owns message and frees it even if the write fails.
    plist_free(message);
    // The length covers only the XML: 300 bytes go out as 00 00 01 2C.
    const std::uint32_t length = htonl(static_cast<std::uint32_t>(xml.size()));
    return stream.writeAll(&length, sizeof length) && stream.writeAll(xml);
}

plist_t answerTo(const std::string &request)
{
    plist_t answer = plist_new_dict();
    plist_dict_set_item(answer, "Request", plist_new_string(request.c_str()));
    return answer;
}

plist_t success(const std::string &request)
{
    plist_t answer = answerTo(request);
    plist_dict_set_item(answer, "Result", plist_new_string("Success"));
    return answer;
}

plist_t failure(const std::string &request, const char *error)
{
    plist_t answer = answerTo(request);
    plist_dict_set_item(answer, "Error", plist_new_string(error));
    return answer;
}

plist_t valueOf(const FakeUsbmuxdDevice &device, const std::string &key)
{
    if (key == "ProductVersion")
        return plist_new_string(device.productVersion.c_str());
    if (key == "UniqueDeviceID")
        return plist_new_string(device.udid.c_str());
    if (key == "ProductType")
        return plist_new_string(device.model.c_str());
    // Null stands for an unknown key, which GetValue reports as MissingValue.
    return nullptr;
}

} // namespace

void serveFakeLockdown(int fd, FakeUsbmuxdDevice &device, std::uint16_t fileServicePort)
{
    FakeUsbmuxdStream stream(fd);
    bool sessionOpen = false;
    for (;;) {
        const Plist message = receive(stream);
        if (!message || plist_get_node_type(message.get()) != PLIST_DICT)
            return;
        const std::string request = stringItem(message.get(), "Request");
        plist_t answer = nullptr;
        bool startTls = false;
        if (request == "QueryType") {
            answer = success(request);
            plist_dict_set_item(answer, "Type", plist_new_string("com.apple.mobile.lockdown"));
        } else if (request == "GetValue") {
            plist_t value = valueOf(device, stringItem(message.get(), "Key"));
            answer = value != nullptr ? success(request) : failure(request, "MissingValue");
            // The answer takes ownership of value, so it is freed along with the answer.
            if (value != nullptr)
                plist_dict_set_item(answer, "Value", value);
        } else if (request == "ValidatePair") {
            // Succeeds whatever the device's paired flag says; that flag matters for usbmuxd's
            // pairing record.
            answer = success(request);
        } else if (request == "StartSession") {
            if (device.lockedSessions > 0) {
                // The count lives in the device, so it carries over to new connections: with 2,
                // the first two StartSession requests are refused and the third succeeds.
                --device.lockedSessions;
                answer = failure(request, "PasswordProtected");
            } else {
                answer = success(request);
                plist_dict_set_item(answer, "SessionID", plist_new_string("STAND-IN-SESSION"));
                startTls = device.tls != FakeUsbmuxdDevice::Tls::None;
                plist_dict_set_item(answer, "EnableSessionSSL", plist_new_bool(startTls));
                sessionOpen = true;
                // Raised before the answer and the handshake, so a session whose handshake fails
                // is counted too.
                ++device.sessionsStarted;
            }
        } else if (request == "StartService" && sessionOpen && device.offersFileService &&
                   stringItem(message.get(), "Service") == "com.apple.afc") {
            answer = success(request);
            plist_dict_set_item(answer, "Service", plist_new_string("com.apple.afc"));
            // The client next asks usbmuxd to connect to this port, which leads to the file
            // service.
            plist_dict_set_item(answer, "Port", plist_new_uint(fileServicePort));
        } else if (request == "StartService") {
            // A missing session is reported ahead of the service's name. InvalidService covers
            // both an unknown service and a device that does not offer the file service.
            answer = failure(request, sessionOpen ? "InvalidService" : "SessionInactive");
        } else if (request == "StopSession") {
            ++device.sessionsStopped;
            sessionOpen = false;
            // The answer still goes out under the session's encryption, and TLS ends only after
            // it. The continue then skips the common send, as answer is null here.
            if (!send(stream, success(request)))
                return;
            stream.stopTls();
            continue;
        } else {
            answer = failure(request, "InvalidRequest");
        }
        if (!send(stream, answer))
            return;
        // The client learns from EnableSessionSSL that a handshake follows, so that answer has to
        // leave in the clear first. A failed handshake, such as one with a TLS version the device
        // refuses, ends the connection.
        if (startTls && !stream.startTls(device.tls))
            return;
    }
}
