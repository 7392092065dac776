#include "HeldFolder.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <deque>
#include <utility>

namespace platform {

namespace {

// As many links as the kernel follows in one lookup; more is a loop.
constexpr int kMostLinks = 40;

long openat2Call(int folder, const char *path, int flags, unsigned long long resolve)
{
    open_how how{};
    how.flags = static_cast<unsigned long long>(flags);
    how.resolve = resolve;
    return ::syscall(SYS_openat2, folder, path, &how, sizeof how);
}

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

// Refused before any lookup: an absolute path, and any ".." where links are
// refused (a path of ours never needs one).
bool mayLookUp(std::string_view relative, HeldFolder::Links links)
{
    if (relative.starts_with('/'))
        return false;
    if (links == HeldFolder::Links::Inside)
        return true;
    std::deque<std::string> parts;
    splitInto(relative, parts);
    for (const std::string &part : parts)
        if (part == "..")
            return false;
    return true;
}

FileDescriptor failed(int error)
{
    errno = error;
    return {};
}

bool isLink(int fd)
{
    struct stat status {};
    return ::fstat(fd, &status) == 0 && S_ISLNK(status.st_mode);
}

// The folder name in folder, never a link: O_PATH with O_NOFOLLOW opens a
// link itself, which is refused as the kernel refuses it elsewhere (ELOOP).
FileDescriptor openFolderNoFollow(int folder, const char *name)
{
    FileDescriptor opened;
    do {
        opened.reset(::openat(folder, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    } while (!opened.valid() && errno == EINTR);
    if (opened.valid() && isLink(opened.get()))
        return failed(ELOOP);
    if (opened.valid())
        return opened;
    const int error = errno;
    struct stat status {};
    // O_DIRECTORY may say ENOTDIR of a link.
    if (::fstatat(folder, name, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(status.st_mode))
        return failed(ELOOP);
    return failed(error);
}

// relative as its folder and its last component; "." for a path without one.
std::pair<std::string, std::string> splitLast(std::string_view relative)
{
    while (relative.ends_with('/'))
        relative.remove_suffix(1);
    const auto slash = relative.rfind('/');
    if (slash == std::string_view::npos)
        return {".", std::string(relative.empty() ? "." : relative)};
    return {std::string(relative.substr(0, slash)), std::string(relative.substr(slash + 1))};
}

} // namespace

HeldFolder::HeldFolder(FileDescriptor folder, Resolver resolver, BeforeLastStep beforeLastStep)
    : folder_(std::move(folder)), resolver_(resolver), beforeLastStep_(std::move(beforeLastStep))
{
}

HeldFolder HeldFolder::open(const std::string &path)
{
    FileDescriptor folder;
    do {
        folder.reset(::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    } while (!folder.valid() && errno == EINTR);
    if (!folder.valid())
        return {};
    return HeldFolder(std::move(folder));
}

HeldFolder::Resolver HeldFolder::preferredResolver()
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

FolderIdentity HeldFolder::identity() const
{
    struct stat status {};
    if (!valid() || ::fstat(folder_.get(), &status) != 0)
        return {};
    return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

FileDescriptor HeldFolder::openBelow(std::string_view relative, int flags, Links links) const
{
    if (!valid())
        return failed(EBADF);
    if (!mayLookUp(relative, links))
        return failed(EXDEV);
    const std::string path = relative.empty() ? std::string(".") : std::string(relative);
    flags |= O_CLOEXEC;
    FileDescriptor opened;
    if (resolver_ == Resolver::Kernel) {
        const unsigned long long resolve =
            links == Links::Refused ? RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS : RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
        long fd;
        do {
            fd = openat2Call(folder_.get(), path.c_str(), flags, resolve);
        } while (fd < 0 && (errno == EAGAIN || errno == EINTR));
        if (fd < 0)
            return {};
        opened.reset(static_cast<int>(fd));
    } else {
        opened = openStepByStep(path, flags, links);
        if (!opened.valid())
            return {};
    }
    // O_PATH with O_NOFOLLOW opens a link at the end itself, under either resolver.
    if (links == Links::Refused && (flags & O_PATH) != 0 && isLink(opened.get()))
        return failed(ELOOP);
    return opened;
}

FileDescriptor HeldFolder::openFolderBelow(std::string_view relative) const
{
    return openBelow(relative, O_PATH | O_DIRECTORY, Links::Refused);
}

std::optional<std::uint64_t> HeldFolder::regularFileSize(std::string_view relative) const
{
    const FileDescriptor file = openBelow(relative, O_PATH | O_NOFOLLOW, Links::Refused);
    struct stat status {};
    if (!file.valid() || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    return static_cast<std::uint64_t>(status.st_size);
}

// Walks the path the way RESOLVE_BENEATH does: each component is opened
// beside the folder opened before it and never through a link, so a folder
// swapped for a link half-way cannot lead out. Where links are followed, a
// link is followed by walking its text the same way; an absolute one, or a
// ".." above the folder, is refused.
FileDescriptor HeldFolder::openStepByStep(const std::string &relative, int flags, Links links) const
{
    std::deque<std::string> pending;
    splitInto(relative, pending);
    std::vector<FileDescriptor> folders; // beneath the held folder, innermost last
    int linksFollowed = 0;
    const auto current = [&] { return folders.empty() ? folder_.get() : folders.back().get(); };
    for (;;) {
        const std::string part = pending.empty() ? std::string(".") : std::move(pending.front());
        if (!pending.empty())
            pending.pop_front();
        const bool last = pending.empty();
        if (part == "..") {
            if (folders.empty())
                return failed(EXDEV);
            folders.pop_back();
        }
        // ".." was taken back to the folder before; the path may end there.
        const char *name = part == ".." ? "." : part.c_str();
        if (name[0] == '.' && name[1] == '\0' && !last)
            continue;
        if (last && beforeLastStep_)
            beforeLastStep_();
        const int stepFlags = last ? flags | O_NOFOLLOW : O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
        FileDescriptor opened;
        do {
            opened.reset(::openat(current(), name, stepFlags));
        } while (!opened.valid() && errno == EINTR);
        const int error = opened.valid() ? 0 : errno;
        // O_PATH opens a link itself rather than refusing it.
        const bool openedALink = opened.valid() && (stepFlags & O_PATH) != 0 && isLink(opened.get());
        if (opened.valid() && !openedALink) {
            if (last)
                return opened;
            folders.push_back(std::move(opened));
            continue;
        }
        // A link gives ELOOP, or ENOTDIR where a folder is asked for.
        if (!openedALink && error != ELOOP && error != ENOTDIR)
            return failed(error);
        char target[PATH_MAX];
        const ssize_t length = ::readlinkat(current(), name, target, sizeof target);
        if (length < 0 || static_cast<std::size_t>(length) >= sizeof target)
            return failed(openedALink ? EIO : error);
        if (links == Links::Refused)
            return failed(ELOOP);
        if (length == 0)
            return failed(ENOENT);
        if (target[0] == '/')
            return failed(EXDEV);
        if (++linksFollowed > kMostLinks)
            return failed(ELOOP);
        std::deque<std::string> linked;
        splitInto(std::string_view(target, static_cast<std::size_t>(length)), linked);
        pending.insert(pending.begin(), linked.begin(), linked.end());
        if (pending.empty())
            pending.push_back(".");
    }
}

FileDescriptor HeldFolder::makeFolders(std::string_view relative, std::vector<std::string> &made) const
{
    if (!valid())
        return failed(EBADF);
    if (!mayLookUp(relative, Links::Refused))
        return failed(EXDEV);
    std::deque<std::string> parts;
    splitInto(relative, parts);
    FileDescriptor current(::openat(folder_.get(), ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    std::string path;
    for (const std::string &part : parts) {
        if (!current.valid())
            return {};
        path += path.empty() ? part : "/" + part;
        const bool madeNow = ::mkdirat(current.get(), part.c_str(), 0777) == 0;
        if (!madeNow && errno != EEXIST)
            return {};
        if (madeNow)
            made.push_back(path);
        current = openFolderNoFollow(current.get(), part.c_str());
    }
    return current;
}

bool HeldFolder::removeEmptyFolder(std::string_view relative) const
{
    if (!mayLookUp(relative, Links::Refused)) {
        errno = EXDEV;
        return false;
    }
    const auto [parent, name] = splitLast(relative);
    if (name == ".") {
        errno = EINVAL; // the held folder itself is not ours to remove
        return false;
    }
    const FileDescriptor folder = openFolderBelow(parent);
    return folder.valid() && ::unlinkat(folder.get(), name.c_str(), AT_REMOVEDIR) == 0;
}

HeldFolder openSameFolder(const std::string &path, FolderIdentity identity, std::string &problem)
{
    HeldFolder folder = HeldFolder::open(path);
    if (!folder.valid()) {
        const int error = errno;
        problem = path + ": " +
                  (error == ENOENT || error == ENOTDIR ? std::string("the folder has gone") : std::strerror(error));
        return {};
    }
    if (folder.identity() != identity) {
        problem = path + ": the folder was replaced by another";
        return {};
    }
    return folder;
}

std::optional<std::string_view> pathBelow(std::string_view path, std::size_t folderLength)
{
    if (folderLength == 0 || folderLength > path.size())
        return std::nullopt;
    std::string_view below = path.substr(folderLength);
    if (path[folderLength - 1] != '/' && !below.starts_with('/'))
        return std::nullopt;
    while (below.starts_with('/'))
        below.remove_prefix(1);
    return below;
}

bool failureRepeatsInFolder(int error)
{
    switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EROFS:
    case ENOTCONN:
    case ENODEV:
    case ESTALE:
    case EIO:
        return true;
    default:
        return false;
    }
}

std::string belowFolderErrorText(int error)
{
    switch (error) {
    case ELOOP:
        return "a link is in the way";
    case EXDEV:
        return "it leads out of the folder";
    default:
        return std::strerror(error);
    }
}

} // namespace platform
