#include "InflateRemainder.h"

#include "LoadErrors.h"

#include <libdeflate.h>

#include <memory>
#include <new>

namespace library {
namespace {

struct DecompressorFree {
    void operator()(libdeflate_decompressor *decompressor) const { libdeflate_free_decompressor(decompressor); }
};

} // namespace

void InflateRemainder(std::span<const std::uint8_t> source, ImageBuffer &target)
{
    if (source.empty())
        return;
    const std::unique_ptr<libdeflate_decompressor, DecompressorFree> decompressor(libdeflate_alloc_decompressor());
    if (!decompressor)
        throw std::bad_alloc();
    // One call for the whole stream: target's room is reserved at the
    // largest size allowed, so a stream that does not fit there is refused
    // rather than given more.
    const std::span<std::uint8_t> room = target.room();
    std::size_t consumed = 0;
    std::size_t produced = 0;
    if (libdeflate_zlib_decompress_ex(decompressor.get(), source.data(), source.size(), room.data(), room.size(),
                                      &consumed, &produced)
        != LIBDEFLATE_SUCCESS)
        throw TDecompressionError();
    target.grow(produced);
}

} // namespace library
