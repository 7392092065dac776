#pragma once

#include "ImageBuffer.h"

#include <cstdint>
#include <span>

namespace library {

// The plain database image of a compressed database file: its header as is,
// followed by its inflated remainder. Throws TDecompressionError ("error")
// when the header length does not describe a header inside the file (less
// than the header's own fields, or beyond the end), when the remainder does
// not inflate, when it would inflate to more than kMaxInflationRatio times
// its size, or when the image would exceed kMaxImageBytes (within the 2 GiB
// that 32-bit positions can address). Thread-safe.
ImageBuffer ExpandCompressedDatabase(std::span<const std::uint8_t> file);

} // namespace library
