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
namespace {

// Positions are 32-bit: an image beyond this cannot be addressed.
constexpr std::size_t kLargestImage = std::numeric_limits<std::int32_t>::max();

} // namespace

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
    ImageBuffer image(std::min(kLargestImage, header.size() + kMaxInflationRatio * remainder));
    std::memcpy(image.room().data(), header.data(), header.size());
    image.grow(header.size());
    InflateRemainder(file.subspan(header.size()), image);
    return image;
}

} // namespace library
