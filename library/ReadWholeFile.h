#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace library {

// The whole content of file, read in one piece; std::nullopt when there is
// no such file. Throws TFileOpenError when the file exists but cannot be
// opened or read. Thread-safe.
std::optional<std::vector<std::uint8_t>> ReadWholeFile(const std::filesystem::path &file);

} // namespace library
