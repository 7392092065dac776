/*
 * Serves file requests against a simulated device's root folder and acts out the faults its
 * settings ask for. openFile() hands out a ref that read(), seek() and close() look up in files_,
 * where each entry keeps its descriptor, position and dropped mark. Paths are opened through
 * DeviceRoot, which keeps them inside the root. No lock guards files_ here, so calls that use it
 * must not overlap on one connection.
 */
#include "SimFileConnection.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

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
    // Seconds are widened before the multiplication: 5 s and 20 ns give "5000000020".
    return std::to_string(static_cast<long long>(time.tv_sec) * 1000000000LL + time.tv_nsec);
}

} // namespace

SimFileConnection::SimFileConnection(std::shared_ptr<SimDevice> device, std::chrono::milliseconds readTimeout)
    : device_(std::move(device)), readTimeout_(readTimeout)
{
}

// Blocks the calling thread until the device detaches or readTimeout_ has passed. A timeout of
// zero or less sets no bound, so only a detach ends the wait.
int SimFileConnection::stall() const
{
    // Polled: nothing tells a simulated device's readers of its detach.
    constexpr auto kPoll = std::chrono::milliseconds(10);
    const auto deadline = std::chrono::steady_clock::now() + readTimeout_;
    while (device_->attached()) {
        if (readTimeout_.count() > 0 && std::chrono::steady_clock::now() >= deadline)
            return kTimedOut;
        std::this_thread::sleep_for(kPoll);
    }
    return kDeviceGone;
}

int SimFileConnection::deviceInfo(afc_dictionary **info) const
{
    if (!device_->attached())
        return kDeviceGone;
    afc_dictionary::Pairs pairs{{"Model", device_->settings().model}};
    struct statvfs space {};
    // When statvfs fails the call still succeeds, with the model as the only entry. The block
    // counts are in units of f_frsize, not f_bsize, and are widened to 64 bits before the
    // multiplication.
    if (::statvfs(device_->root().folder().c_str(), &space) == 0) {
        pairs.emplace_back("FSTotalBytes", std::to_string(std::uint64_t(space.f_blocks) * space.f_frsize));
        pairs.emplace_back("FSFreeBytes", std::to_string(std::uint64_t(space.f_bavail) * space.f_frsize));
        pairs.emplace_back("FSBlockSize", std::to_string(space.f_bsize));
    }
    *info = new afc_dictionary(std::move(pairs));
    return kSuccess;
}

// Sets *info only on success. st_birthtime repeats the modification time, as struct stat has no
// creation time on Linux.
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
    // O_NONBLOCK keeps the open of a FIFO from waiting for a writer, and O_NOCTTY keeps a terminal
    // from becoming the controlling one. The type is tested afterwards on the open descriptor, so
    // it is that of the very file to be read.
    if (const int result = device_->root().open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY, fd); result != kSuccess)
        return result;
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0)
        return kIoError;
    if (!S_ISREG(status.st_mode))
        return kAccessRefused;
    *ref = ++lastRef_;
    // Refs count up instead of being reused after close(), so a stale ref is not taken for a newer
    // file until the counter wraps.
    files_.emplace(*ref, OpenFile{std::move(fd), 0});
    return kSuccess;
}

// On entry *length is the room in buffer, on success the bytes read, with 0 at end of file; on
// failure it is unchanged. Where several limits are reached at once, a drop comes before a stall
// and a stall before a failure.
int SimFileConnection::read(afc_file_ref ref, void *buffer, std::uint32_t *length)
{
    if (!device_->attached())
        return kDeviceGone;
    auto found = files_.find(ref);
    if (found == files_.end())
        return kInvalidArgument;
    OpenFile &file = found->second;
    if (file.dropped)
        return kIoError;
    const SimDeviceSettings &settings = device_->settings();
    if (settings.readDelayMs > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(settings.readDelayMs));
        if (!device_->attached()) // unplugged during the pause
            return kDeviceGone;
    }
    const auto reached = [&file](int bytes) { return bytes >= 0 && file.position >= static_cast<std::uint64_t>(bytes); };
    // The position test must come first, because takeConnectionDrop() uses up one drop each time
    // it is asked. That count belongs to the device, so it carries over to its other connections:
    // with DropConnectionTimes=1, a read at the limit on a later connection goes through.
    if (reached(settings.dropConnectionAfterBytes) && device_->takeConnectionDrop()) {
        for (auto &[ref, open] : files_)
            open.dropped = true;
        return kIoError;
    }
    if (reached(settings.stallAfterBytes))
        return stall();
    // With FailAfterBytes=100, a read of 50 bytes at position 80 is cut to 20 and succeeds; the
    // next one starts at 100 and fails.
    std::uint64_t wanted = *length;
    // Each limit ends a read at its position, so the next read meets it.
    for (const int limit : {settings.failAfterBytes, settings.stallAfterBytes, settings.dropConnectionAfterBytes})
        if (limit >= 0 && file.position < static_cast<std::uint64_t>(limit))
            wanted = std::min(wanted, static_cast<std::uint64_t>(limit) - file.position);
    if (reached(settings.failAfterBytes))
        return kIoError;
    ssize_t got;
    do {
        got = ::read(file.fd.get(), buffer, wanted);
    } while (got < 0 && errno == EINTR);
    if (got < 0)
        return kIoError;
    // Keeps position equal to the descriptor's own offset, which ::read has just advanced; the
    // limits are judged by position alone.
    file.position += static_cast<std::uint64_t>(got);
    *length = static_cast<std::uint32_t>(got);
    return kSuccess;
}

int SimFileConnection::seek(afc_file_ref ref, std::int64_t offset, std::uint32_t whence)
{
    if (!device_->attached())
        return kDeviceGone;
    auto found = files_.find(ref);
    if (found == files_.end())
        return kInvalidArgument;
    if (found->second.dropped)
        return kIoError;
    static_assert(AFC_SEEK_SET == SEEK_SET && AFC_SEEK_CUR == SEEK_CUR && AFC_SEEK_END == SEEK_END);
    // lseek returns the resulting absolute offset, so position is right for all three kinds of
    // seek. Going back below a limit makes reads work again: after a failure at 100, a seek to 0
    // allows another 100 bytes. A dropped file stays dropped.
    const off_t position = ::lseek(found->second.fd.get(), static_cast<off_t>(offset), static_cast<int>(whence));
    if (position < 0)
        return errno == EINVAL ? kInvalidArgument : kIoError;
    found->second.position = static_cast<std::uint64_t>(position);
    return kSuccess;
}

int SimFileConnection::close(afc_file_ref ref)
{
    // Closes even after a detach, so the caller's side is released.
    return files_.erase(ref) == 1 ? kSuccess : kInvalidArgument;
}

} // namespace devicelib
