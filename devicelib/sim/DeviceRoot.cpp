#include "DeviceRoot.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>

#include "../DeviceResult.h"

namespace devicelib {

namespace {

long openat2Call(int folder, const char *path, int flags, unsigned long long resolve)
{
    open_how how{};
    how.flags = static_cast<unsigned long long>(flags);
    how.resolve = resolve;
    return ::syscall(SYS_openat2, folder, path, &how, sizeof how);
}

std::string realPathOf(const std::string &path)
{
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
    return resolved ? std::string(resolved.get()) : std::string();
}

int resultOf(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return kNotFound;
    case EXDEV: // RESOLVE_BENEATH: the path would leave the root
    case ELOOP:
    case EACCES:
    case EPERM:
        return kAccessRefused;
    default:
        return kIoError;
    }
}

// The device path relative to the root: leading slashes, empty and "."
// components dropped. Empty when a ".." would climb above the root, which is
// refused before any lookup.
bool toRelative(const char *devicePath, std::string &relative)
{
    relative.clear();
    int depth = 0;
    std::string_view rest(devicePath);
    while (!rest.empty()) {
        const auto slash = rest.find('/');
        const std::string_view part = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        if (part.empty() || part == ".")
            continue;
        depth += part == ".." ? -1 : 1;
        if (depth < 0)
            return false;
        if (!relative.empty())
            relative += '/';
        relative += part;
    }
    if (relative.empty())
        relative.push_back('.'); // the root itself
    return true;
}

} // namespace

DeviceRoot::DeviceRoot(std::filesystem::path folder, Resolver resolver)
    : folder_(std::move(folder)), resolver_(resolver)
{
}

DeviceRoot::Resolver DeviceRoot::preferredResolver()
{
    static const Resolver preferred = [] {
        const long fd = openat2Call(AT_FDCWD, ".", O_PATH | O_DIRECTORY | O_CLOEXEC, RESOLVE_BENEATH);
        if (fd >= 0) {
            ::close(static_cast<int>(fd));
            return Resolver::Kernel;
        }
        // Absent from older kernels; some sandboxes also filter it out.
        return Resolver::RealPath;
    }();
    return preferred;
}

int DeviceRoot::open(const char *devicePath, int flags, platform::FileDescriptor &fd) const
{
    if (devicePath == nullptr)
        return kInvalidArgument;
    std::string relative;
    if (!toRelative(devicePath, relative))
        return kAccessRefused;
    // Opened afresh each time and never through a link: a root/ that is a
    // link, or was swapped for one since, would lead out of the device.
    platform::FileDescriptor root(::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!root.valid()) {
        const int error = errno;
        struct stat status {};
        // A link is refused as any other escape (the kernel says ENOTDIR).
        if (::lstat(folder_.c_str(), &status) == 0 && S_ISLNK(status.st_mode))
            return kAccessRefused;
        return resultOf(error);
    }
    flags |= O_CLOEXEC;
    return resolver_ == Resolver::Kernel ? openBeneath(root, relative, flags, fd)
                                         : openByRealPath(root, relative, flags, fd);
}

int DeviceRoot::openBeneath(const platform::FileDescriptor &root, const std::string &relative, int flags,
                            platform::FileDescriptor &fd) const
{
    long opened;
    do {
        opened = openat2Call(root.get(), relative.c_str(), flags, RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS);
    } while (opened < 0 && (errno == EAGAIN || errno == EINTR));
    if (opened < 0)
        return resultOf(errno);
    fd = platform::FileDescriptor(static_cast<int>(opened));
    return kSuccess;
}

int DeviceRoot::openByRealPath(const platform::FileDescriptor &root, const std::string &relative, int flags,
                               platform::FileDescriptor &fd) const
{
    // The real path of the folder just opened, whatever its name leads to now.
    const std::string realFolder = realPathOf("/proc/self/fd/" + std::to_string(root.get()));
    if (realFolder.empty())
        return kIoError;
    const std::string resolved = realPathOf(realFolder + "/" + relative);
    if (resolved.empty())
        return resultOf(errno);
    if (resolved != realFolder && resolved.compare(0, realFolder.size() + 1, realFolder + "/") != 0)
        return kAccessRefused;
    // O_NOFOLLOW: a link swapped in after realpath is refused, not followed.
    platform::FileDescriptor opened(::open(resolved.c_str(), flags | O_NOFOLLOW));
    if (!opened.valid())
        return resultOf(errno);
    fd = std::move(opened);
    return kSuccess;
}

} // namespace devicelib
