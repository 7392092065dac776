#pragma once

#include <cstdint>
#include <optional>
#include <string>

// What stands at a path, asked for every song of a library that is copied:
// system calls on the text as it is, without parsing it into a path first.
// Any thread.
namespace platform {

struct PathState {
    // Anything, even a dangling link, stands at the path.
    bool exists = false;
    // The size of the regular file at the path (links followed); none for
    // anything else.
    std::optional<std::uint64_t> regularFileSize;
};

// One stat, and an lstat only where nothing is found through links.
PathState lookUpPath(const std::string &path);

// Whether anything, even a dangling link, stands at path: one lstat.
bool pathExists(const std::string &path);

} // namespace platform
