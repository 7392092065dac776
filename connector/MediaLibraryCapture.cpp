#include "MediaLibraryCapture.h"

#include "DeviceFileState.h"
#include "FileWriteToDisk.h"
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
    const std::filesystem::path localDatabase = folder / kMediaLibraryName;
    const std::filesystem::path localLog = folder / (std::string(kMediaLibraryName) + "-wal");
    // A -wal of an earlier round must not join this round's database.
    std::error_code ignored;
    std::filesystem::remove(localLog, ignored);

    const auto copy = [connection, &reason](const std::string &devicePath, const std::filesystem::path &local) {
        const channel::CopyAnswer answer = FileWriteToDisk(connection, devicePath, local.string(), CopyPurpose::Database);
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
