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
    // The size of the regular file at the path; none for anything else, a
    // link to a regular file included.
    std::optional<std::uint64_t> regularFileSize;
};

// One lstat: what stands at the path itself, a link not followed.
PathState lookUpPath(const std::string &path);

// Whether anything, even a dangling link, stands at path: one lstat.
bool pathExists(const std::string &path);

} // namespace platform
