#include "MappedFile.h"

#include "LoadErrors.h"
#include "ReadWholeFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace library {
namespace {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

} // namespace

std::optional<MappedFile> MappedFile::open(const std::filesystem::path &file)
{
    const FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        if (errno == ENOENT)
            return std::nullopt;
        throw TFileOpenError(file, std::strerror(errno));
    }
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0)
        throw TFileOpenError(file, std::strerror(errno));

    MappedFile content;
    if (S_ISREG(status.st_mode) && status.st_size > 0) {
        const auto size = static_cast<std::size_t>(status.st_size);
        // MAP_POPULATE maps the cached pages in one go instead of one fault
        // per page as the parser walks on.
        void *mapping = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd.get(), 0);
        if (mapping != MAP_FAILED) {
            content.mapping_ = mapping;
            content.bytes_ = {static_cast<const std::uint8_t *>(mapping), size};
            return content;
        }
    }
    auto bytes = ReadWholeFile(file);
    if (!bytes)
        return std::nullopt; // gone between the two opens
    content.read_ = std::move(*bytes);
    content.bytes_ = content.read_;
    return content;
}

// A moved vector keeps its buffer, so bytes_ stays valid in both cases.
MappedFile::MappedFile(MappedFile &&other) noexcept
    : bytes_(std::exchange(other.bytes_, {})), mapping_(std::exchange(other.mapping_, nullptr)),
      read_(std::move(other.read_))
{
}

MappedFile::~MappedFile()
{
    if (mapping_)
        ::munmap(mapping_, bytes_.size());
}

} // namespace library
