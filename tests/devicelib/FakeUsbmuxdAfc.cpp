/*
 * Serves a read-only AFC session from the files a test put into the device. Each pass of the loop
 * takes one packet, works out the answer by its operation and sends it under the request's packet
 * number. Open files are kept in a table of handles local to the connection, each with its own
 * position, which reads advance and seeks set. The device's readAnswer can replace the data of a
 * read with an end-of-data status, garbage or silence. The session ends when a packet cannot be
 * read or an answer cannot be written.
 */
#include "FakeUsbmuxdAfc.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "FakeUsbmuxdStream.h"

namespace {

// Every AFC packet starts with this header, little-endian.
struct Header {
    char magic[8];
    std::uint64_t entireLength; // header, operation data and payload
    std::uint64_t thisLength;   // header and operation data
    std::uint64_t packetNumber;
    std::uint64_t operation;
};
constexpr char kMagic[8] = {'C', 'F', 'A', '6', 'L', 'P', 'A', 'A'};

enum Operation : std::uint64_t {
    kStatus = 0x01,
    kData = 0x02,
    kGetFileInfo = 0x0A,
    kGetDeviceInfo = 0x0B,
    kFileOpen = 0x0D,
    kFileOpenResult = 0x0E,
    kFileRead = 0x0F,
    kFileSeek = 0x11,
    kFileClose = 0x14,
};

enum Status : std::uint64_t {
    kSuccess = 0,
    kUnknownError = 1,
    kInvalidArgument = 7,
    kBadHandle = 9,
    kObjectNotFound = 8,
    kEndOfData = 14,
};

struct Packet {
    std::uint64_t number = 0;
    std::uint64_t operation = 0;
    std::string data;
};

bool receive(FakeUsbmuxdStream &stream, Packet &packet)
{
    Header header{};
    // Checking entireLength against the 40-byte header keeps the subtraction below from wrapping;
    // the upper limit is 16 MiB. thisLength is not used, so operation data and payload arrive
    // together in data.
    if (!stream.readExactly(&header, sizeof header) || std::memcmp(header.magic, kMagic, sizeof kMagic) != 0 ||
        header.entireLength < sizeof header || header.entireLength > (1u << 24))
        return false;
    packet.number = header.packetNumber;
    packet.operation = header.operation;
    packet.data.resize(header.entireLength - sizeof header);
    return stream.readExactly(packet.data.data(), packet.data.size());
}

bool send(FakeUsbmuxdStream &stream, std::uint64_t number, std::uint64_t operation, const std::string &data)
{
    Header header{};
    std::memcpy(header.magic, kMagic, sizeof kMagic);
    header.entireLength = sizeof header + data.size();
    // As a device does: what a data packet carries is its payload, which
    // the client may take in several reads; other answers are operation data.
    header.thisLength = operation == kData ? sizeof header : header.entireLength;
    header.packetNumber = number;
    header.operation = operation;
    return stream.writeAll(&header, sizeof header) && stream.writeAll(data);
}

std::string word(std::uint64_t value)
{
    // Copies the value as it lies in memory, so like the headers it relies on a little-endian
    // host.
    return std::string(reinterpret_cast<const char *>(&value), sizeof value);
}

std::uint64_t wordAt(const std::string &data, std::size_t offset)
{
    std::uint64_t value = 0;
    // Data too short for the word gives 0. Handles start at 1, so a request without a handle ends
    // as a bad handle.
    if (data.size() >= offset + sizeof value)
        std::memcpy(&value, data.data() + offset, sizeof value);
    return value;
}

// AFC key/value lists: key, NUL, value, NUL, ...
std::string pairs(std::initializer_list<std::pair<std::string, std::string>> items)
{
    std::string list;
    for (const auto &[key, value] : items)
        list += key + '\0' + value + '\0';
    return list;
}

std::string pathIn(const std::string &data, std::size_t offset)
{
    // Stops at the first NUL, so the path's terminator is not part of the map key. An offset past
    // the end gives an empty path.
    return offset <= data.size() ? std::string(data.c_str() + offset) : std::string();
}

struct OpenFile {
    // Points into device.files, so the map's entries must stay untouched while a connection is
    // being served.
    const std::string *content;
    std::size_t position = 0;
};

} // namespace

void serveFakeAfc(int fd, FakeUsbmuxdDevice &device)
{
    FakeUsbmuxdStream stream(fd);
    std::map<std::uint64_t, OpenFile> open;
    std::uint64_t lastHandle = 0;
    // Numbers the reads for readAnswer across all files of this connection. Reads on a bad handle
    // are not counted.
    int reads = 0;
    Packet request;
    while (receive(stream, request)) {
        // Captures request by reference, so the status carries the number of the packet being
        // answered.
        const auto status = [&](std::uint64_t code) { return send(stream, request.number, kStatus, word(code)); };
        bool sent = false;
        switch (request.operation) {
        case kGetDeviceInfo:
            sent = send(stream, request.number, kData,
                        pairs({{"Model", device.model}, {"FSTotalBytes", "64000000000"}, {"FSBlockSize", "4096"}}));
            break;
        case kGetFileInfo: {
            const auto file = device.files.find(pathIn(request.data, 0));
            sent = file == device.files.end()
                       ? status(kObjectNotFound)
                       : send(stream, request.number, kData,
                              pairs({{"st_size", std::to_string(file->second.size())}, {"st_ifmt", "S_IFREG"}}));
            break;
        }
        case kFileOpen: {
            // The path follows one 8-byte word, which is skipped without being looked at.
            const auto file = device.files.find(pathIn(request.data, sizeof(std::uint64_t)));
            if (file == device.files.end()) {
                sent = status(kObjectNotFound);
                break;
            }
            // Handles count up and are not reused, so one that was closed stays bad for the rest
            // of the connection.
            open[++lastHandle] = OpenFile{&file->second};
            sent = send(stream, request.number, kFileOpenResult, word(lastHandle));
            break;
        }
        case kFileRead: {
            const auto file = open.find(wordAt(request.data, 0));
            if (file == open.end()) {
                sent = status(kBadHandle);
                break;
            }
            const std::size_t asked = wordAt(request.data, sizeof(std::uint64_t));
            const auto answer = device.readAnswer ? device.readAnswer(reads++) : FakeUsbmuxdDevice::ReadAnswer::Data;
            if (answer == FakeUsbmuxdDevice::ReadAnswer::EndOfData) {
                sent = status(kEndOfData);
            } else if (answer == FakeUsbmuxdDevice::ReadAnswer::Silence) {
                // Keeps taking requests, answering none of them.
                sent = true;
            } else if (answer == FakeUsbmuxdDevice::ReadAnswer::Garbage) {
                // The position stays where it is, as with the two answers above, so a later Data
                // answer continues after the last real bytes.
                sent = send(stream, request.number, kData, std::string(asked, '\xEE'));
            } else {
                OpenFile &reading = file->second;
                // The position never passes the file's size, so the subtraction cannot wrap. With
                // 10 bytes, position 8 and 4 asked, 2 are sent; the next read gets an empty data
                // packet, not an end-of-data status.
                const std::size_t size = std::min(asked, reading.content->size() - reading.position);
                sent = send(stream, request.number, kData, reading.content->substr(reading.position, size));
                reading.position += size;
            }
            break;
        }
        case kFileSeek: {
            // handle, whence, offset
            const auto file = open.find(wordAt(request.data, 0));
            const auto whence = wordAt(request.data, sizeof(std::uint64_t));
            const auto offset = static_cast<std::int64_t>(wordAt(request.data, 2 * sizeof(std::uint64_t)));
            if (file == open.end()) {
                sent = status(kBadHandle);
                break;
            }
            const auto size = static_cast<std::int64_t>(file->second.content->size());
            // Whence 0 counts from the start, 1 from the current position and 2 from the end.
            // Offset -4 from the end of a 10-byte file gives 6.
            const std::int64_t base = whence == 0 ? 0 : whence == 1 ? static_cast<std::int64_t>(file->second.position) : size;
            // Seeking exactly to the end is allowed, but not beyond it, which keeps the position
            // within the size as the read relies on.
            if (whence > 2 || base + offset < 0 || base + offset > size) {
                sent = status(kInvalidArgument);
                break;
            }
            file->second.position = static_cast<std::size_t>(base + offset);
            sent = status(kSuccess);
            break;
        }
        case kFileClose:
            sent = status(open.erase(wordAt(request.data, 0)) == 1 ? kSuccess : kBadHandle);
            break;
        default:
            // An unknown operation gets an error status, but the connection goes on.
            sent = status(kUnknownError);
        }
        if (!sent)
            return;
    }
}
