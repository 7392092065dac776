#include "FileWriteToDisk.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

#include "ConnectorGlobals.h"
#include "DictionaryPairs.h"
#include "Trace.h"
#include "platform/AtomicFile.h"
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

// The chunk loop. True when the device file was read to its end, every byte
// written, and the count matches what the device reported.
bool copyChunks(afc_connection *connection, afc_file_ref afr, platform::AtomicFile &local, const ReportedSize &size,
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
        if (!local.write(std::string_view(copyBuffer, numread)))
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

    // Seen under its name only when complete: a stopped, short or damaged
    // copy, or a killed connector, never leaves a part that looks whole.
    // Not synced: a sync per song would make copies several times slower
    // than cp, which does not sync either.
    platform::AtomicFile local(outputpath);
    const bool complete = local.isOpen() && copyChunks(connection, afr, local, size, purpose) &&
                          local.commit(platform::AtomicFile::Durability::Cached);
    mobiledevice.AFCFileRefClose(connection, afr);
    return complete;
}
