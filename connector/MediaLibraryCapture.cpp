#include "MediaLibraryCapture.h"

#include "DeviceFileState.h"
#include "FileWriteToDisk.h"
#include "LibraryBounds.h"
#include "Trace.h"

namespace {

const std::string kDatabase = kMediaLibraryPath;
const std::string kLog = kDatabase + "-wal";

CaptureRound captureOnce(afc_connection *connection, const std::filesystem::path &folder, std::string &reason)
{
    const DeviceFileState database = readDeviceFileState(connection, kDatabase);
    const DeviceFileState log = readDeviceFileState(connection, kLog);
    if (!database.holdsBytes())
        return CaptureRound::NoLibrary;
    // Checked before a byte is copied: a file can be huge on the device
    // (sparse) and cost seconds and disk to copy.
    const std::uint64_t cap = librarybounds::libraryFileCap();
    const std::uint64_t databaseBytes = database.bytes().value_or(0);
    const std::uint64_t logBytes = log.bytes().value_or(0);
    if (databaseBytes > cap || logBytes > cap - databaseBytes) {
        reason = "the library is too large: its database and -wal take " + std::to_string(databaseBytes) + " and " +
                 std::to_string(logBytes) + " bytes, more than the " + std::to_string(cap) + " any library needs";
        return CaptureRound::TooLarge;
    }
    const std::filesystem::path localDatabase = folder / kMediaLibraryName;
    const std::filesystem::path localLog = folder / (std::string(kMediaLibraryName) + "-wal");
    // A -wal of an earlier round must not join this round's database.
    std::error_code ignored;
    std::filesystem::remove(localLog, ignored);

    // A file that reported no size still stays within the cap.
    const auto copy = [connection, cap, &reason](const std::string &devicePath, const std::filesystem::path &local) {
        const channel::CopyAnswer answer =
            FileWriteToDisk(connection, devicePath, local.string(), CopyPurpose::Database, cap);
        if (answer.result != channel::CopyResult::Copied)
            reason = devicePath + ": " + answer.reason;
        return answer.result == channel::CopyResult::Copied;
    };
    const bool copied = copy(kDatabase, localDatabase) && (!log.holdsBytes() || copy(kLog, localLog));
    // Half a round (a database without its -wal) is no state of the library.
    if (!copied)
        std::filesystem::remove(localDatabase, ignored);
    // A copy that failed because the device replaced a file is a change too.
    if (readDeviceFileState(connection, kDatabase) != database || readDeviceFileState(connection, kLog) != log)
        return CaptureRound::Changed;
    return copied ? CaptureRound::Captured : CaptureRound::CopyFailed;
}

} // namespace

CaptureRound captureMediaLibrary(afc_connection *connection, const std::filesystem::path &folder, std::string &reason)
{
    const CaptureRound outcome = captureOnce(connection, folder, reason);
    trace("m2" + std::to_string(static_cast<int>(outcome)));
    return outcome;
}
