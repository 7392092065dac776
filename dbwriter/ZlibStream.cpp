#include "ZlibStream.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace dbwriter {

struct ZlibStream::State {
    z_stream stream{};
    bool stored = false;    // level 0: written here, not by zlib
    std::uint32_t adler = 1; // of the bytes stored so far
};

namespace {

// What one deflate call may take or give at most (zlib counts in uInt).
constexpr std::size_t kStepBytes = std::numeric_limits<uInt>::max();
constexpr std::size_t kOutputStep = 256 << 10;
// The most a stored block holds (its length is 16 bits).
constexpr std::size_t kStoredBlockBytes = 0xFFFF;
// A zlib header for deflate with a 32 KiB window and the fastest level.
constexpr std::uint8_t kStoredHeader[] = {0x78, 0x01};

// A stored block's header: final flag, then length and its complement.
void appendStoredBlockHeader(Bytes &out, std::size_t length, bool final)
{
    const auto bytes = static_cast<std::uint16_t>(length);
    const auto complement = static_cast<std::uint16_t>(~bytes);
    const std::uint8_t header[] = {static_cast<std::uint8_t>(final ? 1 : 0), static_cast<std::uint8_t>(bytes),
                                   static_cast<std::uint8_t>(bytes >> 8), static_cast<std::uint8_t>(complement),
                                   static_cast<std::uint8_t>(complement >> 8)};
    out.insert(out.end(), std::begin(header), std::end(header));
}

} // namespace

ZlibStream::ZlibStream(Bytes &out, int level) : state_(std::make_unique<State>()), out_(out)
{
    // Stored blocks need no compressor: zlib would copy every byte twice
    // and sum it slowly.
    if (level == 0) {
        state_->stored = true;
        out_.insert(out_.end(), std::begin(kStoredHeader), std::end(kStoredHeader));
        return;
    }
    if (deflateInit(&state_->stream, level) != Z_OK)
        throw std::runtime_error("zlib cannot start a stream");
}

ZlibStream::~ZlibStream()
{
    if (!state_->stored)
        deflateEnd(&state_->stream);
}

void ZlibStream::write(std::span<const std::uint8_t> data)
{
    if (!state_->stored) {
        run(data, Z_NO_FLUSH);
        return;
    }
    // libdeflate starts the sum afresh for a null buffer, which an empty
    // piece may have.
    if (!data.empty())
        state_->adler = libdeflate_adler32(state_->adler, data.data(), data.size());
    out_.reserve(out_.size() + data.size() + (data.size() / kStoredBlockBytes + 1) * 5);
    while (!data.empty()) {
        const std::size_t take = std::min(data.size(), kStoredBlockBytes);
        appendStoredBlockHeader(out_, take, false);
        out_.insert(out_.end(), data.begin(), data.begin() + static_cast<std::ptrdiff_t>(take));
        data = data.subspan(take);
    }
}

void ZlibStream::finish()
{
    if (!state_->stored) {
        run({}, Z_FINISH);
        return;
    }
    appendStoredBlockHeader(out_, 0, true);
    const std::uint32_t adler = state_->adler;
    const std::uint8_t trailer[] = {static_cast<std::uint8_t>(adler >> 24), static_cast<std::uint8_t>(adler >> 16),
                                    static_cast<std::uint8_t>(adler >> 8), static_cast<std::uint8_t>(adler)};
    out_.insert(out_.end(), std::begin(trailer), std::end(trailer));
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
