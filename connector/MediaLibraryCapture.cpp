#include "MediaLibraryCapture.h"

#include <string>

#include "DeviceFileState.h"
#include "FileWriteToDisk.h"
#include "Trace.h"

namespace {

enum class Round { Captured = 0, Changed = 1, CopyFailed = 2, NoLibrary = 3 };

const std::string kDatabase = kMediaLibraryPath;
const std::string kLog = kDatabase + "-wal";

Round captureOnce(afc_connection *connection, const std::filesystem::path &folder)
{
    const DeviceFileState database = readDeviceFileState(connection, kDatabase);
    const DeviceFileState log = readDeviceFileState(connection, kLog);
    if (!database.holdsBytes())
        return Round::NoLibrary;
    const std::filesystem::path localDatabase = folder / kMediaLibraryName;
    const std::filesystem::path localLog = folder / (std::string(kMediaLibraryName) + "-wal");
    // A -wal of an earlier round must not join this round's database.
    std::error_code ignored;
    std::filesystem::remove(localLog, ignored);

    const auto copy = [connection](const std::string &devicePath, const std::filesystem::path &local) {
        return FileWriteToDisk(connection, devicePath, local.string(), CopyPurpose::Database);
    };
    const bool copied = copy(kDatabase, localDatabase) && (!log.holdsBytes() || copy(kLog, localLog));
    // A copy that failed because the device replaced a file is a change too.
    if (readDeviceFileState(connection, kDatabase) != database || readDeviceFileState(connection, kLog) != log)
        return Round::Changed;
    return copied ? Round::Captured : Round::CopyFailed;
}

} // namespace

bool captureMediaLibrary(afc_connection *connection, const std::filesystem::path &folder)
{
    for (int round = 0; round < kCaptureRounds; ++round) {
        const Round outcome = captureOnce(connection, folder);
        trace("m2" + std::to_string(static_cast<int>(outcome)));
        if (outcome != Round::Changed)
            return outcome == Round::Captured;
    }
    return false;
}
