/*
 * Builds a library from the fetched database copy, with compressed choosing both the file and its
 * loader. The early return and a caught load error still give a non-null library, so only failure
 * tells an unreadable copy from an absent one.
 */
#include "LibraryLoad.h"

#include <exception>
#include <filesystem>

#include "platform/DataFolder.h"

namespace core {

std::unique_ptr<TiPad> LoadDatabaseCopy(const std::string &programDir, bool compressed, std::string &failure)
{
    failure.clear();
    auto library = std::make_unique<TiPad>();
    library->SetDataFolder(programDir);
    const std::filesystem::path copy =
        programDir + std::string(compressed ? platform::kCompressedCopyName : platform::kPlainCopyName);
    // With an error_code, file_size reports a missing file there instead of throwing.
    std::error_code error;
    // The connector removes the old copies before it fetches, so a missing
    // copy means this fetch failed.
    if (std::filesystem::file_size(copy, error) == 0 || error)
        return library;
    try {
        if (compressed)
            library->LoadCompressedDatabase();
        else
            library->LoadDatabase();
    } catch (const std::exception &loadError) {
        failure = std::string(compressed ? "LoadCompressedDatabase:" : "LoadDatabase:") + loadError.what();
        // The load may have stopped halfway, so a fresh library replaces the partly filled one.
        library = std::make_unique<TiPad>();
        library->SetDataFolder(programDir);
    }
    return library;
}

} // namespace core
