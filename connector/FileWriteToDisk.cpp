#include "FileWriteToDisk.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>

#include "ConnectorGlobals.h"
#include "DictionaryPairs.h"
#include "Trace.h"
#include "platform/WindowMessages.h"

namespace {

constexpr std::uint32_t kChunkBytes = 1048576;

// Static, not on the stack: a copy request served while another is answered
// must not cost a second megabyte of stack (they never nest; see the header).
char copyBuffer[kChunkBytes];

struct ReportedSize {
    bool zero = false;                 // the size text is "0"
    std::optional<std::uint64_t> bytes; // the size as a number, when it reads as one
};

// Digits only: no sign, no spaces, nothing after them, no overflow.
std::optional<std::uint64_t> decimal(std::string_view text)
{
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// Reads the file information's pairs (any key containing "size") and closes it.
ReportedSize readSize(afc_dictionary *info)
{
    ReportedSize size;
    readPairsAndClose(info, [&size](const char *key, const char *value) {
        if (std::strstr(key, "size") == nullptr)
            return;
        if (std::strcmp(value, "0") == 0)
            size.zero = true;
        else if (!size.bytes)
            size.bytes = decimal(value);
    });
    return size;
}

bool writeAll(std::FILE *file, const char *bytes, std::uint32_t count)
{
    return std::fwrite(bytes, 1, count, file) == count;
}

// The chunk loop. True when the device file was read to its end, every byte
// written, and the count matches what the device reported.
bool copyChunks(afc_connection *connection, afc_file_ref afr, std::FILE *local, const ReportedSize &size,
                CopyPurpose purpose)
{
    std::uint64_t copied = 0;
    for (;;) {
        // Lets a terminate request (or the stop message) in between chunks.
        platform::pumpMessages();
        if (purpose == CopyPurpose::Song && forceterminate)
            return false;
        std::uint32_t numread = kChunkBytes;
        if (mobiledevice.AFCFileRefRead(connection, afr, copyBuffer, &numread) != 0 || numread > kChunkBytes)
            return false;
        if (numread == 0)
            return !size.bytes || copied == *size.bytes;
        copied += numread;
        if (!writeAll(local, copyBuffer, numread))
            return false;
    }
}

} // namespace

bool FileWriteToDisk(afc_connection *connection, const std::string &inputpath, const std::string &outputpath,
                     CopyPurpose purpose)
{
    trace("a1" + inputpath);
    afc_dictionary *info = nullptr;
    const int infoResult = mobiledevice.AFCFileInfoOpen(connection, inputpath.c_str(), &info);
    trace("a2" + std::to_string(infoResult));
    if (infoResult != 0)
        return false;
    const ReportedSize size = readSize(info);
    // An empty device file is not copied: no local file at all.
    if (size.zero)
        return false;

    afc_file_ref afr = 0;
    const int openResult = mobiledevice.AFCFileRefOpen(connection, inputpath.c_str(), AFC_FILE_MODE_READ, &afr);
    trace("a3" + std::to_string(openResult));
    if (openResult != 0)
        return false;

    bool complete = false;
    if (std::FILE *local = std::fopen(outputpath.c_str(), "wb")) {
        // The chunks are large; stdio's own buffer would only add a copy.
        std::setvbuf(local, nullptr, _IONBF, 0);
        complete = copyChunks(connection, afr, local, size, purpose);
        // Closing reports write errors held back until now (a full disk).
        if (std::fclose(local) != 0)
            complete = false;
        // A stopped, short or damaged copy leaves no truncated file behind.
        if (!complete)
            std::remove(outputpath.c_str());
    }
    mobiledevice.AFCFileRefClose(connection, afr);
    return complete;
}
