#include "InflateRemainder.h"

#include "LoadErrors.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace library {
namespace {

constexpr std::size_t kGrowthGranule = 256;

class InflateStream {
public:
    InflateStream()
    {
        if (inflateInit(&stream_) != Z_OK)
            throw TDecompressionError();
    }
    ~InflateStream() { inflateEnd(&stream_); }
    InflateStream(const InflateStream &) = delete;
    InflateStream &operator=(const InflateStream &) = delete;
    z_stream *operator->() { return &stream_; }
    z_stream *get() { return &stream_; }

private:
    z_stream stream_{};
};

} // namespace

void InflateRemainder(std::span<const std::uint8_t> source, std::vector<std::uint8_t> &target,
                      std::size_t maxTargetSize)
{
    if (source.empty())
        return;
    const std::size_t keep = target.size();
    // Grow the output in steps of the input size rounded up to a multiple of
    // 256 bytes; the vector's own capacity doubling keeps the copies linear.
    const std::size_t step = (source.size() + kGrowthGranule - 1) / kGrowthGranule * kGrowthGranule;

    InflateStream stream;
    stream->next_in = const_cast<Bytef *>(source.data());
    std::size_t inputLeft = source.size();
    std::size_t produced = keep;
    try {
        for (;;) {
            if (produced == target.size()) {
                if (target.size() >= maxTargetSize)
                    throw TDecompressionError();
                target.resize(std::min(target.size() + step, maxTargetSize));
            }
            // zlib counts in 32-bit units; feed huge buffers in slices.
            const uInt inSlice = static_cast<uInt>(std::min<std::size_t>(inputLeft, std::numeric_limits<uInt>::max()));
            const uInt outSlice = static_cast<uInt>(std::min<std::size_t>(target.size() - produced, std::numeric_limits<uInt>::max()));
            stream->avail_in = inSlice;
            stream->next_out = target.data() + produced;
            stream->avail_out = outSlice;
            const int status = inflate(stream.get(), Z_FINISH);
            inputLeft -= inSlice - stream->avail_in;
            produced += outSlice - stream->avail_out;
            if (status == Z_STREAM_END)
                break;
            if (status != Z_OK && status != Z_BUF_ERROR)
                throw TDecompressionError();
            const bool wantsOutput = stream->avail_out == 0;
            const bool wantsNextSlice = stream->avail_in == 0 && inputLeft > 0;
            // Anything else means the input ended before the stream did.
            if (!wantsOutput && !wantsNextSlice)
                throw TDecompressionError();
        }
    } catch (...) {
        target.resize(keep);
        throw;
    }
    target.resize(produced);
}

} // namespace library
