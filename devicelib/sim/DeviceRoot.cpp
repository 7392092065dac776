#include "DeviceRoot.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <string_view>

#include "../DeviceResult.h"

namespace devicelib {

namespace {

int resultOf(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return kNotFound;
    case EXDEV: // the path would leave the root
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

DeviceRoot::DeviceRoot(std::filesystem::path folder, Resolver resolver, BeforeLastStep beforeLastStep)
    : folder_(std::move(folder)), resolver_(resolver), beforeLastStep_(std::move(beforeLastStep))
{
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
    const platform::HeldFolder held(std::move(root), resolver_, beforeLastStep_);
    platform::FileDescriptor opened = held.openBelow(relative, flags, platform::HeldFolder::Links::Inside);
    if (!opened.valid())
        return resultOf(errno);
    fd = std::move(opened);
    return kSuccess;
}

} // namespace devicelib
