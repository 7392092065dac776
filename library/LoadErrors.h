#pragma once

#include <filesystem>
#include <stdexcept>
#include <cstddef>
#include <string>

// A database copy that exists but cannot be opened or read. The message
// names the file and the system's reason.
class TFileOpenError : public std::runtime_error {
public:
    TFileOpenError(const std::filesystem::path &file, const std::string &reason)
        : std::runtime_error("Cannot open file \"" + file.string() + "\". " + reason) {}
};

// A compressed database whose remainder does not inflate. The message is
// always "error": callers log it as is.
class TDecompressionError : public std::runtime_error {
public:
    TDecompressionError() : std::runtime_error("error") {}
};

// What a load that kept its memory within bounds left out (see
// LibraryLimits.h), as one line for a log.
inline std::string SongsLeftOutNote(std::size_t songs)
{
    return std::to_string(songs) + " songs left out: their texts pass the memory a library may take";
}
