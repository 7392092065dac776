#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace library {

// Room for a database image, reserved as address space at its largest
// allowed size: a page costs memory only once written, so the image never
// has to grow, move or be zero-filled ahead of the data. Large images get
// huge pages where the system offers them, which take far fewer faults.
//
// Move-only; owns its memory until destroyed. Not thread-safe while written.
class ImageBuffer {
public:
    // Throws std::bad_alloc when the address space cannot be reserved.
    explicit ImageBuffer(std::size_t capacity);
    ImageBuffer(ImageBuffer &&other) noexcept;
    ImageBuffer &operator=(ImageBuffer &&) = delete;
    ~ImageBuffer();

    std::size_t size() const { return size_; }
    std::size_t capacity() const { return capacity_; }
    std::span<const std::uint8_t> bytes() const { return {data_, size_}; }
    // The reserved bytes after the image, to be written and then taken in
    // with grow().
    std::span<std::uint8_t> room();
    // Takes count written bytes of room() into the image.
    void grow(std::size_t count);

private:
    std::uint8_t *data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

} // namespace library
