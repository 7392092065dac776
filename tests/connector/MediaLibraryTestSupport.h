#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "dbwriter/ClassicLibrary.h"

// Reads a library database as the connector does (open, quick check, songs
// and playlists) and shows the outcome as text for comparisons.
struct MediaLibraryRead {
    int checkResult = 0;                      // SQLite's result of opening and checking
    std::optional<dbwriter::Library> library; // nothing when it could not be read
};
MediaLibraryRead readMediaLibraryFile(const std::filesystem::path &file);

// "id|title|location|album|artist|genre|file type|comment|composer|grouping"
// per song, UTF-8.
std::vector<std::string> songLines(const dbwriter::Library &library);
// "name: id,id,..." per playlist.
std::vector<std::string> playlistLines(const dbwriter::Library &library);
