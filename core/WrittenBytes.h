#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace core {

// How much of a song's file the connector has written so far. The connector
// writes under a temporary name beside the target and renames it into place
// when the song is complete, so this is the target's size once it is there,
// else the size of that temporary file.
// Threading: one thread at a time. Owns nothing but paths.
class TWrittenBytes {
public:
    // Starts watching the song whose complete file will be targetPath.
    void Watch(std::string targetPath);
    // The bytes written so far; nothing before either file is there.
    std::optional<std::uintmax_t> Measure();

private:
    std::string TargetPath;
    // The temporary file of the song, and its size at the last look: finding
    // it reads the whole folder, so it is looked for again only when it
    // stops growing.
    std::filesystem::path PartialPath;
    std::optional<std::uintmax_t> PartialBytes;
};

} // namespace core
