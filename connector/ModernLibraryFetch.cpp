#include "ModernLibraryFetch.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <chrono>
#include <cstring>
#include <exception>
#include <future>
#include <optional>
#include <string>
#include <string_view>

#include "ConnectorGlobals.h"
#include "EndRequests.h"
#include "MediaLibraryCapture.h"
#include "MediaLibraryDatabase.h"
#include "MediaLibraryReader.h"
#include "Trace.h"
#include "dbwriter/ClassicDatabaseWriter.h"
#include "library/LibraryLimits.h"
#include "platform/AtomicFile.h"
#include "platform/DataFolder.h"
#include "platform/TemporaryFolder.h"

namespace {

using Outcome = ModernLibraryFetch::Outcome;

// Beyond any sound library, so only a hostile one meets it.
constexpr auto kReadingBudget = std::chrono::seconds(30);
// Stored, not deflated: the window inflates the copy a moment later, and
// deflating took longer than all the rest of a fetch; the copy is a file of
// the size of the plain form.
constexpr int kCompressionLevel = 0;

// SQLite's result of opening and checking file on a connection of its own,
// and its words for a failure.
struct CheckOutcome {
    int result = SQLITE_OK;
    std::string message;
};
CheckOutcome checkCopy(const std::filesystem::path &file)
{
    MediaLibraryDatabase database;
    CheckOutcome outcome{database.open(file, kReadingBudget), {}};
    if (outcome.result == SQLITE_OK)
        outcome.result = database.quickCheck(kTablesRead);
    if (outcome.result != SQLITE_OK)
        outcome.message = database.errorMessage();
    return outcome;
}

// The library of the copy in file; nothing, with reason set, when it does not
// open, fails the check or cannot be read. The check runs on a thread of its
// own beside the read, each with its own connection: it takes about half as
// long as the read, and a read of a damaged copy only fails or is thrown
// away. Both end before it returns, also when it throws.
std::optional<dbwriter::Library> readCopy(const std::filesystem::path &file, std::string &reason)
{
    MediaLibraryDatabase database;
    const bool opened = database.open(file, kReadingBudget) == SQLITE_OK;
    // A first read builds the -wal's index in the -shm, which a second
    // connection starting at the same moment would build again on its own.
    if (opened)
        database.tableNames();
    std::future<CheckOutcome> check = std::async(std::launch::async, checkCopy, file);
    bool songsLeftOut = false;
    std::optional<dbwriter::Library> library;
    if (opened)
        library = readMediaLibrary(database, ::library::kMaxSongs, &songsLeftOut);
    const CheckOutcome checked = check.get();
    trace("m3" + std::to_string(checked.result));
    if (checked.result != SQLITE_OK) {
        reason = "the library does not open or is damaged: " + checked.message;
        return std::nullopt;
    }
    if (songsLeftOut)
        std::fprintf(stderr, "corvisklink: the iPad's library has more than %d songs; the rest are left out\n",
                     ::library::kMaxSongs);
    trace(library ? "m4" + std::to_string(library->songs.size()) + " " + std::to_string(library->playlists.size())
                  : std::string("m4-1"));
    if (!library)
        reason = "its songs cannot be read: " + database.errorMessage();
    return library;
}

// Cuts library to what the window's loader reads whole, saying on stderr
// what was left out: a library past a limit would otherwise be refused
// whole, or cut at its memory bound, its normal songs with it.
void fitToLoaderLimits(dbwriter::Library &library)
{
    static_assert(kCompressionLevel == 0, "the bound of a stored copy");
    const dbwriter::LeftOut leftOut =
        dbwriter::fitToLimits(library, {static_cast<std::size_t>(library::kMaxSongs),
                                        static_cast<std::size_t>(library::kMaxPlaylists),
                                        library::kMaxStoredImageBytes});
    if (leftOut.any())
        std::fprintf(stderr,
                     "corvisklink: the iPad's library is larger than the window shows: %zu songs, %zu playlists "
                     "and %zu playlist entries are left out\n",
                     leftOut.songs, leftOut.playlists, leftOut.entries);
}

// Writes icdba.ant; the reason when it cannot be written, else empty. Not
// synced, as the classic copies are not: it is made again on every attach.
std::string writeCompressedCopy(const dbwriter::Library &library)
{
    const std::string target = CachePath + std::string(platform::kCompressedCopyName);
    platform::AtomicFile file(target, platform::AtomicFile::Existing::Replace, platform::AtomicFile::Temporary::Unnamed);
    bool written = file.isOpen();
    if (written)
        dbwriter::writeCompressedDatabase(library, kCompressionLevel, [&](std::span<const std::uint8_t> piece) {
            written = written && !endRequested() &&
                      file.write(std::string_view(reinterpret_cast<const char *>(piece.data()), piece.size()));
        });
    if (written && file.commit(platform::AtomicFile::Durability::Cached))
        return {};
    return target + ": " + std::strerror(file.error() != 0 ? file.error() : EIO);
}

// Reads capture rounds until one is stable; keeps the last copy that reads.
ModernLibraryFetch readLibrary(const std::filesystem::path &folder, std::optional<dbwriter::Library> &library)
{
    ModernLibraryFetch fetch;
    fetch.database = readDeviceFileState(GhAFC, kMediaLibraryPath);
    const std::filesystem::path copy = folder / kMediaLibraryName;
    for (int round = 0; round < kCaptureRounds && !endRequested(); ++round) {
        std::string reason;
        const CaptureRound captured = captureMediaLibrary(GhAFC, folder, reason);
        if (captured == CaptureRound::NoLibrary) {
            fetch.outcome = library ? Outcome::Written : Outcome::Absent;
            return fetch;
        }
        if (captured == CaptureRound::TooLarge) {
            fetch.outcome = library ? Outcome::Written : Outcome::Unreadable;
            fetch.reason = library ? std::string() : reason;
            return fetch;
        }
        std::error_code error;
        if (captured != CaptureRound::CopyFailed && std::filesystem::exists(copy, error)) {
            std::optional<dbwriter::Library> read = readCopy(copy, reason);
            if (read)
                library = std::move(read);
        }
        if (!reason.empty())
            fetch.reason = reason;
        if (captured != CaptureRound::Changed)
            break;
    }
    fetch.outcome = library ? Outcome::Written : Outcome::Unreadable;
    if (!library && fetch.reason.empty())
        fetch.reason = "the iPad kept changing its library while it was copied";
    return fetch;
}

} // namespace

ModernLibraryFetch fetchModernLibrary()
{
    trace(std::string("m1") + kMediaLibraryPath);
    const platform::TemporaryFolder folder("corvisklink-");
    if (!folder.created())
        return {Outcome::CannotSave, "no temporary folder can be made: " + std::string(std::strerror(errno)), {}};
    try {
        std::optional<dbwriter::Library> library;
        ModernLibraryFetch fetch = readLibrary(folder.path(), library);
        if (endRequested())
            fetch.outcome = Outcome::Stopped;
        if (fetch.outcome != Outcome::Written)
            return fetch;
        fitToLoaderLimits(*library);
        fetch.reason = writeCompressedCopy(*library);
        trace(fetch.reason.empty() ? "m50" : "m5-1");
        if (endRequested())
            fetch.outcome = Outcome::Stopped;
        else if (!fetch.reason.empty())
            fetch.outcome = Outcome::CannotSave;
        return fetch;
    } catch (const std::exception &error) {
        // Out of memory, or a library beyond what the classic form can hold.
        trace("m5-1");
        return {Outcome::Unreadable, std::string("the library is too large to read: ") + error.what(), {}};
    }
}
