#include "CompressedDatabase.h"

#include "ByteReader.h"
#include "InflateRemainder.h"
#include "LoadErrors.h"
#include "SectionTable.h"

#include <limits>

namespace library {

std::vector<std::uint8_t> ExpandCompressedDatabase(std::span<const std::uint8_t> file)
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
    std::vector<std::uint8_t> image(header.begin(), header.end());
    InflateRemainder(file.subspan(header.size()), image,
                     static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()));
    return image;
}

} // namespace library
