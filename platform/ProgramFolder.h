#pragma once

#include <string>
#include <string_view>

namespace platform {

// The folder of the running program's file with exactly one trailing "/"
// ("/" for a program in the root folder); empty when it cannot be read.
// Thread-safe.
std::string programFolder();

// The folder part of an absolute file path, with exactly one trailing "/".
std::string folderOf(std::string_view filePath);

} // namespace platform
