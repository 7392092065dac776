#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "ClassicRecords.h"

namespace dbwriter {

// Compresses bytes handed in piece by piece into one zlib stream (header,
// deflate data, Adler-32) appended to out, so that large data need never be
// held whole. Levels are zlib's: 0 to 9, or -1 for its default. Throws
// std::runtime_error when zlib refuses, std::bad_alloc when memory runs out.
// Borrows out, which must outlive it; one thread.
class ZlibStream {
public:
    ZlibStream(Bytes &out, int level);
    ~ZlibStream();
    ZlibStream(const ZlibStream &) = delete;
    ZlibStream &operator=(const ZlibStream &) = delete;

    void write(std::span<const std::uint8_t> data);
    // Ends the stream; nothing may be written after it.
    void finish();

private:
    void run(std::span<const std::uint8_t> data, int flush);

    struct State;
    std::unique_ptr<State> state_;
    Bytes &out_;
};

// data as one zlib stream at the given level, appended to out.
void appendZlibStream(Bytes &out, std::span<const std::uint8_t> data, int level);

} // namespace dbwriter
