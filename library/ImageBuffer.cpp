#include "ImageBuffer.h"

#include "HugePages.h"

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
    AdviseHugePages(data_, capacity_);
}

ImageBuffer::ImageBuffer(ImageBuffer &&other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0))
{
}

ImageBuffer::~ImageBuffer()
{
    if (data_)
        ::munmap(data_, capacity_);
}

void ImageBuffer::grow(std::size_t count)
{
    assert(count <= capacity_ - size_);
    size_ += count;
}

} // namespace library
