#pragma once

// What stands at a path: whether anything does, and the size of a regular
// file. Any thread.

#include <cstdint>
#include <optional>
#include <string>

namespace core {

struct TPathState {
    // Anything, even a dangling link, stands at the path.
    bool Exists = false;
    // The size of the regular file at the path (links followed); none for
    // anything else.
    std::optional<std::uint64_t> RegularFileSize;
};

// One stat, and an lstat only where nothing is found through links.
TPathState LookUpPath(const std::string &path);

} // namespace core
