// A current iPad's own library database, as the device hands it over: the
// bytes are the database file. Opening, checking and reading it ends in a
// library or in nothing; a library read is written in the classic compressed
// form, which the window's loader must read back song for song.
#include "ExerciseQueries.h"
#include "MediaLibraryReader.h"
#include "dbwriter/ClassicDatabaseWriter.h"

#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

const std::filesystem::path &DatabaseFile()
{
    static const std::filesystem::path file = [] {
        char folder[] = "/tmp/fuzz-media-library-XXXXXX";
        if (::mkdtemp(folder) == nullptr)
            std::abort();
        return std::filesystem::path(folder) / "MediaLibrary.sqlitedb";
    }();
    return file;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::filesystem::path &file = DatabaseFile();
    std::filesystem::path beside = file;
    for (const char *suffix : {"-wal", "-shm"}) {
        beside.replace_filename(file.filename().string() + suffix);
        std::filesystem::remove(beside);
    }
    std::ofstream(file, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char *>(data),
                                                                  static_cast<std::streamsize>(size));

    MediaLibraryDatabase database;
    if (database.open(file, std::chrono::seconds(5)) != SQLITE_OK || database.quickCheck(kTablesRead) != SQLITE_OK)
        return 0;
    const std::optional<dbwriter::Library> library = readMediaLibrary(database);
    if (!library)
        return 0;

    TiPad ipad;
    ipad.LoadCompressedDatabaseBytes(dbwriter::compressedDatabase(*library, 1));
    if (static_cast<std::size_t>(ipad.GetSongCount()) != library->songs.size())
        std::abort();
    ExerciseQueries(ipad);
    return 0;
}
