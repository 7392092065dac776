#include "SimFileConnection.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include "../DeviceResult.h"

namespace devicelib {

namespace {

const char *fileTypeName(mode_t mode)
{
    switch (mode & S_IFMT) {
    case S_IFREG:
        return "S_IFREG";
    case S_IFDIR:
        return "S_IFDIR";
    case S_IFLNK:
        return "S_IFLNK";
    case S_IFIFO:
        return "S_IFIFO";
    case S_IFCHR:
        return "S_IFCHR";
    case S_IFBLK:
        return "S_IFBLK";
    default:
        return "S_IFSOCK";
    }
}

std::string nanoseconds(const timespec &time)
{
    return std::to_string(static_cast<long long>(time.tv_sec) * 1000000000LL + time.tv_nsec);
}

} // namespace

SimFileConnection::SimFileConnection(std::shared_ptr<SimDevice> device) : device_(std::move(device)) {}

int SimFileConnection::deviceInfo(afc_dictionary **info) const
{
    if (!device_->attached())
        return kDeviceGone;
    afc_dictionary::Pairs pairs{{"Model", device_->settings().model}};
    struct statvfs space {};
    if (::statvfs(device_->root().folder().c_str(), &space) == 0) {
        pairs.emplace_back("FSTotalBytes", std::to_string(std::uint64_t(space.f_blocks) * space.f_frsize));
        pairs.emplace_back("FSFreeBytes", std::to_string(std::uint64_t(space.f_bavail) * space.f_frsize));
        pairs.emplace_back("FSBlockSize", std::to_string(space.f_bsize));
    }
    *info = new afc_dictionary(std::move(pairs));
    return kSuccess;
}

int SimFileConnection::fileInfo(const char *path, afc_dictionary **info) const
{
    if (!device_->attached())
        return kDeviceGone;
    // O_PATH looks the file up without opening it, so a fifo cannot block us.
    platform::FileDescriptor fd;
    if (const int result = device_->root().open(path, O_PATH, fd); result != kSuccess)
        return result;
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0)
        return kIoError;
    *info = new afc_dictionary({
        {"st_size", std::to_string(status.st_size)},
        {"st_blocks", std::to_string(status.st_blocks)},
        {"st_nlink", std::to_string(status.st_nlink)},
        {"st_ifmt", fileTypeName(status.st_mode)},
        {"st_mtime", nanoseconds(status.st_mtim)},
        {"st_birthtime", nanoseconds(status.st_mtim)},
    });
    return kSuccess;
}

int SimFileConnection::openFile(const char *path, std::uint64_t mode, afc_file_ref *ref)
{
    // Read-only by design: nothing in this system writes to a device.
    if (mode != AFC_FILE_MODE_READ)
        return kAccessRefused;
    if (!device_->attached())
        return kDeviceGone;
    platform::FileDescriptor fd;
    if (const int result = device_->root().open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY, fd); result != kSuccess)
        return result;
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0)
        return kIoError;
    if (!S_ISREG(status.st_mode))
        return kAccessRefused;
    *ref = ++lastRef_;
    files_.emplace(*ref, OpenFile{std::move(fd), 0});
    return kSuccess;
}

int SimFileConnection::read(afc_file_ref ref, void *buffer, std::uint32_t *length)
{
    if (!device_->attached())
        return kDeviceGone;
    auto found = files_.find(ref);
    if (found == files_.end())
        return kInvalidArgument;
    OpenFile &file = found->second;
    const SimDeviceSettings &settings = device_->settings();
    if (settings.readDelayMs > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(settings.readDelayMs));
        if (!device_->attached()) // unplugged during the pause
            return kDeviceGone;
    }
    std::uint64_t wanted = *length;
    if (settings.failAfterBytes >= 0) {
        const auto limit = static_cast<std::uint64_t>(settings.failAfterBytes);
        if (file.bytesRead >= limit)
            return kIoError;
        wanted = std::min(wanted, limit - file.bytesRead);
    }
    ssize_t got;
    do {
        got = ::read(file.fd.get(), buffer, wanted);
    } while (got < 0 && errno == EINTR);
    if (got < 0)
        return kIoError;
    file.bytesRead += static_cast<std::uint64_t>(got);
    *length = static_cast<std::uint32_t>(got);
    return kSuccess;
}

int SimFileConnection::close(afc_file_ref ref)
{
    // Closes even after a detach, so the caller's side is released.
    return files_.erase(ref) == 1 ? kSuccess : kInvalidArgument;
}

} // namespace devicelib
