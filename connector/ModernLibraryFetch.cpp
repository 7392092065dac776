#include "ModernLibraryFetch.h"

#include <sqlite3.h>

#include <chrono>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "ConnectorGlobals.h"
#include "MediaLibraryCapture.h"
#include "MediaLibraryDatabase.h"
#include "MediaLibraryReader.h"
#include "Trace.h"
#include "dbwriter/ClassicDatabaseWriter.h"
#include "platform/AtomicFile.h"
#include "platform/TemporaryFolder.h"

namespace {

constexpr const char *kCompressedCopy = "icdba.ant";
// Beyond any sound library, so only a hostile one meets it; the classic road
// is taken then.
constexpr auto kReadingBudget = std::chrono::seconds(30);
// The copy stays on this computer: speed matters more than its size.
constexpr int kCompressionLevel = 1;

std::optional<dbwriter::Library> readCopy(const std::filesystem::path &file)
{
    MediaLibraryDatabase database;
    int result = database.open(file, kReadingBudget);
    if (result == SQLITE_OK)
        result = database.quickCheck();
    trace("m3" + std::to_string(result));
    if (result != SQLITE_OK)
        return std::nullopt;
    std::optional<dbwriter::Library> library = readMediaLibrary(database);
    trace(library ? "m4" + std::to_string(library->songs.size()) + " " + std::to_string(library->playlists.size())
                  : std::string("m4-1"));
    return library;
}

bool writeCompressedCopy(const dbwriter::Library &library)
{
    const dbwriter::Bytes bytes = dbwriter::compressedDatabase(library, kCompressionLevel);
    return platform::writeFileAtomically(
        SelfPath + kCompressedCopy, std::string_view(reinterpret_cast<const char *>(bytes.data()), bytes.size()));
}

} // namespace

bool fetchModernLibrary()
{
    trace(std::string("m1") + kMediaLibraryPath);
    const platform::TemporaryFolder folder("corvisklink-");
    if (!folder.created() || !captureMediaLibrary(GhAFC, folder.path()))
        return false;
    try {
        const std::optional<dbwriter::Library> library = readCopy(folder.path() / kMediaLibraryName);
        if (!library)
            return false;
        const bool written = writeCompressedCopy(*library);
        trace(written ? "m50" : "m5-1");
        return written;
    } catch (const std::exception &) {
        // Out of memory, or a library beyond what the classic form can hold.
        trace("m5-1");
        return false;
    }
}
