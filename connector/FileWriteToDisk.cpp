#include "FileWriteToDisk.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>
#include <variant>

#include "ConnectorGlobals.h"
#include "DeviceAnswerBound.h"
#include "DeviceAttach.h"
#include "platform/DecimalNumber.h"
#include "DictionaryPairs.h"
#include "EndRequests.h"
#include "SongTarget.h"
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
            size.bytes = platform::decimalNumber(value);
    });
    return size;
}

using channel::CopyAnswer;
using channel::CopyResult;

// What the device's refusal of path means: a file that is not there is
// missing; anything else is the device failing us (perhaps going away).
CopyAnswer deviceRefused(int result, std::string_view what)
{
    if (result == AFC_RESULT_NOT_FOUND)
        return {CopyResult::MissingOnDevice, "the file is not on the iPad"};
    return {CopyResult::DeviceFailed, "the iPad did not " + std::string(what) + " (result " + std::to_string(result) + ")"};
}

// The device file being copied and the connection it is open on; a resume
// moves both to a connection opened anew.
struct DeviceFile {
    afc_connection *connection;
    const std::string &path;
    afc_file_ref ref = 0;
    bool open = false;
};

// Why a read failed, in words for the error log.
CopyAnswer readFailure(int result)
{
    if (result == AFC_RESULT_TIMED_OUT)
        return {CopyResult::DeviceFailed, "the iPad did not answer for " + deviceanswerbound::text()};
    return {CopyResult::DeviceFailed, "reading the file from the iPad failed (result " + std::to_string(result) + ")"};
}

// After a read failed on a connection that dropped while the iPad stayed:
// the file opened again on a new connection serving copies, at offset.
// False when the service, the file or the position cannot be had again.
bool resumeOnNewConnection(DeviceFile &file, std::uint64_t offset)
{
    afc_connection *opened = reopenServingFileService(file.connection);
    if (opened == nullptr)
        return false;
    // The old connection went with the files open on it.
    file.connection = opened;
    file.open = mobiledevice.AFCFileRefOpen(opened, file.path.c_str(), AFC_FILE_MODE_READ, &file.ref) == 0;
    return file.open &&
           mobiledevice.AFCFileRefSeek(opened, file.ref, static_cast<std::int64_t>(offset), AFC_SEEK_SET) == 0;
}

// The chunk loop: Copied when the device file was read to its end, every
// byte written, and the count matches what the device reported. A song whose
// file connection drops is resumed once where it stopped.
CopyAnswer copyChunks(DeviceFile &file, platform::AtomicFile &local, const std::string &outputpath,
                      const channel::CopyBinding &binding, const ReportedSize &size, CopyPurpose purpose,
                      std::uint64_t maxBytes)
{
    std::uint64_t copied = 0;
    const std::uint64_t limit = size.bytes ? std::min(*size.bytes, maxBytes) : maxBytes;
    bool resumed = false;
    for (;;) {
        // Lets a terminate request (or the stop message) in between chunks.
        platform::pumpMessages();
        if (purpose == CopyPurpose::Song && forceterminate)
            return {CopyResult::Incomplete, "stopped"};
        // A song in progress is finished before the end; a database is not
        // worth the wait.
        if (purpose == CopyPurpose::Database && endRequested())
            return {CopyResult::Incomplete, "stopped"};
        std::uint32_t numread = kChunkBytes;
        const int result = mobiledevice.AFCFileRefRead(file.connection, file.ref, copyBuffer, &numread);
        if (result != 0 || numread > kChunkBytes) {
            // A device that went or a service that hung is not worth another
            // try; a database capture keeps using the connection it was given.
            const bool dropped = result != 0 && result != AFC_RESULT_DEVICE_GONE && result != AFC_RESULT_TIMED_OUT;
            if (result == AFC_RESULT_TIMED_OUT && purpose == CopyPurpose::Song) {
                // A terminate request that came while the read waited stops
                // this song, as it would have between chunks.
                platform::pumpMessages();
                if (forceterminate)
                    return {CopyResult::Incomplete, "stopped"};
            }
            if (!dropped || purpose != CopyPurpose::Song)
                return readFailure(result);
            if (std::exchange(resumed, true))
                return {CopyResult::DeviceFailed,
                        "the iPad's file connection dropped again (result " + std::to_string(result) + ")"};
            trace("a4" + std::to_string(copied));
            if (!resumeOnNewConnection(file, copied))
                return {CopyResult::DeviceFailed, "the iPad's file connection dropped and could not be opened again"};
            continue;
        }
        if (numread == 0) {
            if (!size.bytes || copied == *size.bytes)
                return {CopyResult::Copied, {}};
            return {CopyResult::Incomplete, "the iPad gave " + std::to_string(copied) + " of the " +
                                                std::to_string(*size.bytes) + " bytes it reported"};
        }
        copied += numread;
        // Bytes past the limit would only be thrown away at the end.
        if (copied > limit)
            return {CopyResult::Incomplete, "the iPad gave more than the " + std::to_string(limit) +
                                                " bytes it reported or a copy may take"};
        if (!local.write(std::string_view(copyBuffer, numread)))
            return writeFailure(outputpath, local.error(), binding);
    }
}

} // namespace

CopyAnswer FileWriteToDisk(afc_connection *connection, const std::string &inputpath, const std::string &outputpath,
                           CopyPurpose purpose, std::uint64_t maxBytes, const channel::CopyBinding &binding)
{
    trace("a1" + inputpath);
    afc_dictionary *info = nullptr;
    const int infoResult = mobiledevice.AFCFileInfoOpen(connection, inputpath.c_str(), &info);
    trace("a2" + std::to_string(infoResult));
    if (infoResult != 0)
        return deviceRefused(infoResult, "give the file's information");
    const ReportedSize size = readSize(info);
    // An empty device file is not copied: no local file at all.
    if (size.zero)
        return {CopyResult::MissingOnDevice, "the file on the iPad is empty"};
    // A file at one of the song's names that the library's size could not
    // tell is the song when it has the device file's own size.
    if (purpose == CopyPurpose::Song && size.bytes) {
        for (const std::string &candidate : binding.thereIfSameSize)
            if (boundFileSize(candidate, binding) == size.bytes)
                return {CopyResult::AlreadyThere, candidate};
    }

    DeviceFile file{connection, inputpath};
    const int openResult = mobiledevice.AFCFileRefOpen(connection, inputpath.c_str(), AFC_FILE_MODE_READ, &file.ref);
    trace("a3" + std::to_string(openResult));
    if (openResult != 0)
        return deviceRefused(openResult, "open the file");
    file.open = true;

    // Seen under its name only when complete: a stopped, short or damaged
    // copy, or a killed connector, never leaves a part that looks whole.
    // Not synced: a sync per song would make copies several times slower
    // than cp, which does not sync either. A song never replaces a file and
    // is written under a name that corvisk-copy watches for its progress;
    // a database copy replaces the older one and leaves nothing when killed.
    using platform::AtomicFile;
    const bool song = purpose == CopyPurpose::Song;
    std::optional<AtomicFile> local;
    std::optional<CopyAnswer> answer;
    if (song && binding.folderBytes != 0) {
        // Bound to the run's folder: written below it, never through a link.
        auto target = openSongTarget(outputpath, binding);
        if (auto *refused = std::get_if<CopyAnswer>(&target))
            answer = std::move(*refused);
        else
            local.emplace(std::move(std::get<SongTarget>(target).folder), std::move(std::get<SongTarget>(target).name),
                          AtomicFile::Existing::Keep, AtomicFile::Temporary::Named);
    } else {
        local.emplace(outputpath, song ? AtomicFile::Existing::Keep : AtomicFile::Existing::Replace,
                      song ? AtomicFile::Temporary::Named : AtomicFile::Temporary::Unnamed);
    }
    if (!answer)
        answer = local->isOpen() ? copyChunks(file, *local, outputpath, binding, size, purpose, maxBytes)
                                 : writeFailure(outputpath, local->error(), binding);
    if (answer->result == CopyResult::Copied && !local->commit(AtomicFile::Durability::Cached)) {
        // The main program chose a free name; whoever took it since keeps it.
        if (song && local->error() == EEXIST)
            answer = {CopyResult::TargetTaken, outputpath + ": a file of that name appeared meanwhile"};
        else if (local->temporaryReplaced())
            answer = {CopyResult::CannotWrite,
                      outputpath + ": its temporary file was replaced by another while it was written"};
        else
            answer = writeFailure(outputpath, local->error(), binding);
    }
    if (file.open)
        mobiledevice.AFCFileRefClose(file.connection, file.ref);
    return *answer;
}
