#pragma once

#include <filesystem>
#include <stdexcept>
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
