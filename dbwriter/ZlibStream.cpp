#include "ZlibStream.h"

#include <zlib.h>

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace dbwriter {

struct ZlibStream::State {
    z_stream stream{};
};

namespace {

// What one deflate call may take or give at most (zlib counts in uInt).
constexpr std::size_t kStepBytes = std::numeric_limits<uInt>::max();
constexpr std::size_t kOutputStep = 256 << 10;

} // namespace

ZlibStream::ZlibStream(Bytes &out, int level) : state_(std::make_unique<State>()), out_(out)
{
    if (deflateInit(&state_->stream, level) != Z_OK)
        throw std::runtime_error("zlib cannot start a stream");
}

ZlibStream::~ZlibStream()
{
    deflateEnd(&state_->stream);
}

void ZlibStream::write(std::span<const std::uint8_t> data)
{
    run(data, Z_NO_FLUSH);
}

void ZlibStream::finish()
{
    run({}, Z_FINISH);
}

void ZlibStream::run(std::span<const std::uint8_t> data, int flush)
{
    z_stream &stream = state_->stream;
    for (;;) {
        const std::size_t take = std::min(data.size(), kStepBytes);
        stream.next_in = const_cast<Bytef *>(data.data());
        stream.avail_in = static_cast<uInt>(take);
        const int stepFlush = take == data.size() ? flush : Z_NO_FLUSH;
        int result = Z_OK;
        // Output straight into out's tail; only what zlib wrote is kept.
        do {
            const std::size_t start = out_.size();
            out_.resize(start + kOutputStep);
            stream.next_out = out_.data() + start;
            stream.avail_out = static_cast<uInt>(kOutputStep);
            result = deflate(&stream, stepFlush);
            out_.resize(out_.size() - stream.avail_out);
            if (result == Z_STREAM_ERROR)
                throw std::runtime_error("zlib cannot compress");
        } while (stream.avail_out == 0);
        data = data.subspan(take - stream.avail_in);
        if (data.empty() && (flush != Z_FINISH || result == Z_STREAM_END))
            return;
    }
}

void appendZlibStream(Bytes &out, std::span<const std::uint8_t> data, int level)
{
    ZlibStream stream(out, level);
    stream.write(data);
    stream.finish();
}

} // namespace dbwriter
