#pragma once

#include <cstdint>
#include <string>

namespace core {

// A size as people read it: "512 B", "12.3 kB", "4.7 MB" (powers of 1000,
// one decimal). Thread-safe.
std::string FormatSize(std::uintmax_t bytes);

} // namespace core
