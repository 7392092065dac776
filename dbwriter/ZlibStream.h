#pragma once

#include <cstdint>
#include <span>

#include "ClassicRecords.h"

namespace dbwriter {

// data as one zlib stream (header, deflate data, Adler-32) at the given zlib
// level (0 to 9, or -1 for zlib's default); appended to out. Throws
// std::runtime_error when zlib refuses. Thread-safe.
void appendZlibStream(Bytes &out, std::span<const std::uint8_t> data, int level);

} // namespace dbwriter
