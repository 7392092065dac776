#include "DeviceRoot.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <deque>
#include <string_view>
#include <vector>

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

// As many links as the kernel follows in one lookup; more is a loop.
constexpr int kMostLinks = 40;

// The components of a path, empty ones and "." left out.
void splitInto(std::string_view path, std::deque<std::string> &parts)
{
    while (!path.empty()) {
        const auto slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        if (!part.empty() && part != ".")
            parts.emplace_back(part);
    }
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

DeviceRoot::DeviceRoot(std::filesystem::path folder, Resolver resolver, BeforeLastStep beforeLastStep)
    : folder_(std::move(folder)), resolver_(resolver), beforeLastStep_(std::move(beforeLastStep))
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
        return Resolver::StepByStep;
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
                                         : openStepByStep(root, relative, flags, fd);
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

// Walks the path the way RESOLVE_BENEATH does: each component is opened
// beside the folder opened before it and never through a link, so a folder
// swapped for a link half-way cannot lead out. A link inside the root is
// followed by walking its text the same way; an absolute one, or a ".."
// above the root, is refused.
int DeviceRoot::openStepByStep(const platform::FileDescriptor &root, const std::string &relative, int flags,
                               platform::FileDescriptor &fd) const
{
    std::deque<std::string> pending;
    splitInto(relative, pending);
    std::vector<platform::FileDescriptor> folders; // beneath root, innermost last
    int linksFollowed = 0;
    const auto current = [&] { return folders.empty() ? root.get() : folders.back().get(); };
    for (;;) {
        const std::string part = pending.empty() ? std::string(".") : std::move(pending.front());
        if (!pending.empty())
            pending.pop_front();
        const bool last = pending.empty();
        if (part == "..") {
            if (folders.empty())
                return kAccessRefused;
            folders.pop_back();
        }
        // ".." was taken back to the folder before; the path may end there.
        const char *name = part == ".." ? "." : part.c_str();
        if (name[0] == '.' && name[1] == '\0' && !last)
            continue;
        if (last && beforeLastStep_)
            beforeLastStep_();
        const int stepFlags = last ? flags | O_NOFOLLOW : O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
        platform::FileDescriptor opened;
        do {
            opened.reset(::openat(current(), name, stepFlags));
        } while (!opened.valid() && errno == EINTR);
        const int error = opened.valid() ? 0 : errno;
        // O_PATH opens a link itself rather than refusing it.
        struct stat status {};
        const bool openedALink = opened.valid() && (stepFlags & O_PATH) != 0 &&
                                 ::fstat(opened.get(), &status) == 0 && S_ISLNK(status.st_mode);
        if (opened.valid() && !openedALink) {
            if (last) {
                fd = std::move(opened);
                return kSuccess;
            }
            folders.push_back(std::move(opened));
            continue;
        }
        // A link gives ELOOP, or ENOTDIR where a folder is asked for.
        if (!openedALink && error != ELOOP && error != ENOTDIR)
            return resultOf(error);
        char target[PATH_MAX];
        const ssize_t length = ::readlinkat(current(), name, target, sizeof target);
        if (length < 0 || static_cast<std::size_t>(length) >= sizeof target)
            return openedALink ? kIoError : resultOf(error);
        if (length == 0)
            return kNotFound;
        if (target[0] == '/' || ++linksFollowed > kMostLinks)
            return kAccessRefused;
        std::deque<std::string> linked;
        splitInto(std::string_view(target, static_cast<std::size_t>(length)), linked);
        pending.insert(pending.begin(), linked.begin(), linked.end());
        if (pending.empty())
            pending.push_back(".");
    }
}

} // namespace devicelib
