#include "ModernLibraryFetch.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <chrono>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "ConnectorGlobals.h"
#include "EndRequests.h"
#include "MediaLibraryCapture.h"
#include "MediaLibraryCheck.h"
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
// Two beside the read: more would only take turns on a two-processor
// machine, and each holds a page cache of its own.
constexpr int kCheckConnections = 2;
// Stored, not deflated: the window inflates the copy a moment later, and
// deflating took longer than all the rest of a fetch; the copy is a file of
// the size of the plain form.
constexpr int kCompressionLevel = 0;

// Cuts library to what the window's loader reads whole: a library past a
// limit would otherwise be refused whole, or cut at its memory bound, its
// normal songs with it.
dbwriter::LeftOut fitToLoaderLimits(dbwriter::Library &library)
{
    static_assert(kCompressionLevel == 0, "the bound of a stored copy");
    return dbwriter::fitToLimits(library, {static_cast<std::size_t>(library::kMaxSongs),
                                           static_cast<std::size_t>(library::kMaxPlaylists),
                                           library::kMaxStoredImageBytes});
}

void sayLeftOut(const dbwriter::LeftOut &leftOut)
{
    if (leftOut.any())
        std::fprintf(stderr,
                     "corvisklink: the iPad's library is larger than the window shows: %zu songs, %zu playlists "
                     "and %zu playlist entries are left out\n",
                     leftOut.songs, leftOut.playlists, leftOut.entries);
}

// icdba.ant written without a name, which it gets only once the library it
// holds has passed the check; one that never gets it leaves nothing. Not
// synced, as the classic copies are not: it is made again on every attach.
class CompressedCopy {
public:
    explicit CompressedCopy(const dbwriter::Library &library)
        : target_(CachePath + std::string(platform::kCompressedCopyName)),
          file_(target_, platform::AtomicFile::Existing::Replace, platform::AtomicFile::Temporary::Unnamed)
    {
        written_ = file_.isOpen();
        if (written_)
            dbwriter::writeCompressedDatabase(library, kCompressionLevel, [&](std::span<const std::uint8_t> piece) {
                written_ = written_ && !endRequested() &&
                           file_.write(std::string_view(reinterpret_cast<const char *>(piece.data()), piece.size()));
            });
    }

    // Gives it its name; the reason when it could not be written or named,
    // else empty.
    std::string commit()
    {
        if (written_ && file_.commit(platform::AtomicFile::Durability::Cached))
            return {};
        return target_ + ": " + std::strerror(file_.error() != 0 ? file_.error() : EIO);
    }

private:
    std::string target_;
    platform::AtomicFile file_;
    bool written_ = false;
};

// A library read from a copy that passed the check, cut to the loader's
// limits, with its icdba.ant when that was written while the check ran.
struct CheckedLibrary {
    dbwriter::Library library;
    dbwriter::LeftOut leftOut;
    std::unique_ptr<CompressedCopy> written;
};

// The library of the copy in file; nothing, with reason set, when it does not
// open, fails the check or cannot be read. The check runs beside the read,
// on connections of its own, and beside the writing of icdba.ant when
// writeWhileChecking: a read of a damaged copy only fails or is thrown away,
// and what was written with it too. All of it ends before it returns, also
// when it throws.
std::optional<CheckedLibrary> readCopy(const std::filesystem::path &file, bool writeWhileChecking,
                                       std::string &reason)
{
    MediaLibraryDatabase database;
    const bool opened = database.open(file, kReadingBudget) == SQLITE_OK;
    // A first read builds the -wal's index in the -shm, which a second
    // connection starting at the same moment would build again on its own.
    if (opened)
        database.tableNames();
    MediaLibraryCheck check(file, kReadingBudget, kCheckConnections);
    bool songsLeftOut = false;
    std::optional<CheckedLibrary> read;
    if (opened)
        if (std::optional<dbwriter::Library> library =
                readMediaLibrary(database, ::library::kMaxSongs, &songsLeftOut)) {
            read.emplace(std::move(*library));
            read->leftOut = fitToLoaderLimits(read->library);
            if (writeWhileChecking)
                read->written = std::make_unique<CompressedCopy>(read->library);
        }
    const MediaLibraryCheck::Outcome checked = check.outcome();
    trace("m3" + std::to_string(checked.result));
    if (checked.result != SQLITE_OK) {
        reason = "the library does not open or is damaged: " + checked.message;
        return std::nullopt;
    }
    if (songsLeftOut)
        std::fprintf(stderr, "corvisklink: the iPad's library has more than %d songs; the rest are left out\n",
                     ::library::kMaxSongs);
    trace(read ? "m4" + std::to_string(read->library.songs.size()) + " " +
                     std::to_string(read->library.playlists.size())
               : std::string("m4-1"));
    if (!read)
        reason = "its songs cannot be read: " + database.errorMessage();
    return read;
}

// Reads capture rounds until one is stable; keeps the last copy that reads.
// The last round writes icdba.ant while its copy is checked.
ModernLibraryFetch readLibrary(const std::filesystem::path &folder, std::optional<CheckedLibrary> &library)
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
        const bool lastRound = captured != CaptureRound::Changed || round + 1 == kCaptureRounds;
        std::error_code error;
        if (captured != CaptureRound::CopyFailed && std::filesystem::exists(copy, error)) {
            std::optional<CheckedLibrary> read = readCopy(copy, lastRound, reason);
            if (read)
                library = std::move(read);
        }
        if (!reason.empty())
            fetch.reason = reason;
        if (lastRound)
            break;
    }
    fetch.outcome = library ? Outcome::Written : Outcome::Unreadable;
    if (!library && fetch.reason.empty())
        fetch.reason = "the iPad kept changing its library while it was copied";
    return fetch;
}

} // namespace

ModernLibraryFetch fetchModernLibrary(const std::function<void()> &announceWritten)
{
    trace(std::string("m1") + kMediaLibraryPath);
    const platform::TemporaryFolder folder("corvisklink-");
    if (!folder.created())
        return {Outcome::CannotSave, "no temporary folder can be made: " + std::string(std::strerror(errno)), {}};
    try {
        std::optional<CheckedLibrary> library;
        ModernLibraryFetch fetch = readLibrary(folder.path(), library);
        if (endRequested())
            fetch.outcome = Outcome::Stopped;
        if (fetch.outcome != Outcome::Written)
            return fetch;
        sayLeftOut(library->leftOut);
        // A library of an earlier round, when the last one did not read.
        if (!library->written)
            library->written = std::make_unique<CompressedCopy>(library->library);
        fetch.reason = library->written->commit();
        trace(fetch.reason.empty() ? "m50" : "m5-1");
        if (endRequested())
            fetch.outcome = Outcome::Stopped;
        else if (!fetch.reason.empty())
            fetch.outcome = Outcome::CannotSave;
        else
            announceWritten();
        return fetch;
    } catch (const std::exception &error) {
        // Out of memory, or a library beyond what the classic form can hold.
        trace("m5-1");
        return {Outcome::Unreadable, std::string("the library is too large to read: ") + error.what(), {}};
    }
}
