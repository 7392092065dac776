#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace library {

// Inflates source, one zlib stream (header, deflate data, Adler-32), and
// appends the inflated bytes to target; bytes after the end of the stream
// are ignored. An empty source appends nothing. Throws TDecompressionError
// for any zlib failure (corrupt data, a failed check, input that ends
// before the stream does) and when target would outgrow maxTargetSize; target
// then keeps its old size. Thread-safe.
void InflateRemainder(std::span<const std::uint8_t> source, std::vector<std::uint8_t> &target,
                      std::size_t maxTargetSize);

} // namespace library
