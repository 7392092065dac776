#include "CompressedDatabase.h"

#include "ByteReader.h"
#include "InflateRemainder.h"
#include "LibraryLimits.h"
#include "LoadErrors.h"
#include "SectionTable.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace library {

// Positions are 32-bit, so the limit must stay addressable by them.
static_assert(kMaxImageBytes <= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()));

ImageBuffer ExpandCompressedDatabase(std::span<const std::uint8_t> file)
{
    std::int32_t headerLength = 0;
    try {
        headerLength = ByteReader(file).int32At(4);
    } catch (const BadRecord &) {
        throw TDecompressionError();
    }
    // Without a sound header length there is no telling where the stream begins.
    if (headerLength < kDatabaseHeaderFields || static_cast<std::size_t>(headerLength) > file.size())
        throw TDecompressionError();

    const auto header = file.first(static_cast<std::size_t>(headerLength));
    const std::size_t remainder = file.size() - header.size();
    ImageBuffer image(std::min(kMaxImageBytes, header.size() + kMaxInflationRatio * remainder));
    std::memcpy(image.room().data(), header.data(), header.size());
    image.grow(header.size());
    InflateRemainder(file.subspan(header.size()), image);
    return image;
}

} // namespace library
