#pragma once

#include "ImageBuffer.h"

#include <cstdint>
#include <span>

namespace library {

// Inflates source, one zlib stream (header, deflate data, Adler-32), in one
// pass into target's room and takes the inflated bytes into target; bytes
// after the end of the stream are ignored. An empty source appends nothing.
// Throws TDecompressionError for a damaged stream (corrupt data, a failed
// check, input that ends before the stream does) and for one that would
// inflate to more than target's room; target then keeps its size. Safe on
// distinct targets from any number of threads.
void InflateRemainder(std::span<const std::uint8_t> source, ImageBuffer &target);

} // namespace library
