#include "ZlibStream.h"

#include <zlib.h>

#include <limits>
#include <stdexcept>

namespace dbwriter {

void appendZlibStream(Bytes &out, std::span<const std::uint8_t> data, int level)
{
    if (data.size() > std::numeric_limits<uLong>::max())
        throw std::length_error("too much data for one zlib call");
    const std::size_t start = out.size();
    uLongf packedSize = compressBound(static_cast<uLong>(data.size()));
    out.resize(start + packedSize);
    if (compress2(out.data() + start, &packedSize, data.data(), static_cast<uLong>(data.size()), level) != Z_OK)
        throw std::runtime_error("zlib cannot compress");
    out.resize(start + packedSize);
}

} // namespace dbwriter
