#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

namespace library {

// The whole content of a file, mapped read-only: the bytes are the page
// cache's own, so nothing is copied or zero-filled. The database copies are
// replaced only by renaming a new file over them, so a mapping never sees
// its file change. A file that cannot be mapped (a pipe, a file of the /proc
// kind whose size reads as 0) is read into memory instead.
//
// Move-only; owns the mapping (or the bytes read) until destroyed. Read-only
// once made, so any number of threads may read its bytes.
class MappedFile {
public:
    // std::nullopt when there is no such file. Throws TFileOpenError when the
    // file exists but cannot be opened or read.
    static std::optional<MappedFile> open(const std::filesystem::path &file);

    MappedFile(MappedFile &&other) noexcept;
    MappedFile &operator=(MappedFile &&) = delete;
    MappedFile &operator=(const MappedFile &) = delete;
    ~MappedFile();

    std::span<const std::uint8_t> bytes() const { return bytes_; }

private:
    MappedFile() = default;

    std::span<const std::uint8_t> bytes_;
    void *mapping_ = nullptr;         // what to unmap, or null
    std::vector<std::uint8_t> read_;  // the bytes of a file that could not be mapped
};

} // namespace library
