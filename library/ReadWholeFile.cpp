/*
 * Loads a file through C stdio into a buffer that grows until a read comes up short, so the result
 * follows the bytes delivered, not the reported size.
 */
#include "ReadWholeFile.h"

#include "LoadErrors.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace library {

std::optional<std::vector<std::uint8_t>> ReadWholeFile(const std::filesystem::path &file)
{
    struct FileCloser {
        void operator()(std::FILE *f) const { std::fclose(f); }
    };
    std::unique_ptr<std::FILE, FileCloser> stream(std::fopen(file.c_str(), "rb"));
    if (!stream) {
        if (errno == ENOENT)
            return std::nullopt;
        throw TFileOpenError(file, std::strerror(errno));
    }

    // Size hint only: the file may still be growing or shrinking while read.
    std::error_code ignored;
    const auto hint = std::filesystem::file_size(file, ignored);
    std::vector<std::uint8_t> bytes;
    std::size_t used = 0;
    // The extra byte lets the first read end the loop: a 1000-byte file gets room for 1001, and
    // fread returning 1000 shows the end. It also keeps the size above zero, so doubling makes
    // room.
    bytes.resize(ignored ? 1 << 16 : static_cast<std::size_t>(hint) + 1);
    for (;;) {
        used += std::fread(bytes.data() + used, 1, bytes.size() - used, stream.get());
        if (std::ferror(stream.get()))
            throw TFileOpenError(file, std::strerror(errno));
        if (used < bytes.size())
            break;
        bytes.resize(bytes.size() * 2);
    }
    bytes.resize(used);
    return bytes;
}

} // namespace library
