#include "ImageBuffer.h"

#include "platform/HugePages.h"

#include <sanitizer/asan_interface.h>
#include <sys/mman.h>

#include <cassert>
#include <new>
#include <utility>

namespace library {

ImageBuffer::ImageBuffer(std::size_t capacity) : capacity_(capacity)
{
    if (capacity_ == 0)
        return;
    void *memory = ::mmap(nullptr, capacity_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE,
                          -1, 0);
    if (memory == MAP_FAILED)
        throw std::bad_alloc();
    data_ = static_cast<std::uint8_t *>(memory);
    platform::preferHugePages(data_, capacity_);
}

ImageBuffer::ImageBuffer(ImageBuffer &&other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0))
{
}

ImageBuffer::~ImageBuffer()
{
    if (data_) {
        ASAN_UNPOISON_MEMORY_REGION(data_, capacity_);
        ::munmap(data_, capacity_);
    }
}

std::span<std::uint8_t> ImageBuffer::room()
{
    ASAN_UNPOISON_MEMORY_REGION(data_ + size_, capacity_ - size_);
    return {data_ + size_, capacity_ - size_};
}

void ImageBuffer::grow(std::size_t count)
{
    assert(count <= capacity_ - size_);
    size_ += count;
    // Address space past the image is ours but holds nothing: under ASan a
    // read there is reported like one past the end of a heap block.
    ASAN_POISON_MEMORY_REGION(data_ + size_, capacity_ - size_);
}

} // namespace library
