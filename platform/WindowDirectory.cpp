/*
 * Keeps the windows of one user findable through the file system: each window is a listening
 * socket file in a folder named after its class and title. createEndpoint() binds a socket under
 * an unfinished name and renames it once it listens; find() lists the folder, newest first, and
 * returns the first window that answers. Within this process paths are exchanged for numeric
 * handles by handleFor() and pathOf(), whose two maps share one mutex with the serial counter.
 * Files left by dead processes are cleared away during lookups.
 */
#include "WindowDirectory.h"

#include "RuntimeFolder.h"
#include "UnixSocket.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

// Sockets are bound under this prefix and renamed once they listen.
constexpr std::string_view kUnfinishedPrefix = ".new-";

std::optional<std::string> windowFolder(std::string_view className, std::string_view title)
{
    const auto base = runtimefolder::endpointFolder();
    if (!base)
        return std::nullopt;
    return *base + "/" + runtimefolder::windowFolderName(className, title);
}

// A folder that cannot be opened gives an empty list, so find() reports no window for a class and
// title never registered.
std::vector<std::string> entriesOf(const std::string &folder)
{
    std::vector<std::string> names;
    DIR *directory = ::opendir(folder.c_str());
    if (!directory)
        return names;
    while (const dirent *entry = ::readdir(directory)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..")
            names.emplace_back(name);
    }
    ::closedir(directory);
    return names;
}

// An unfinished socket whose maker died before renaming it.
bool isAbandoned(const std::string &name)
{
    if (!name.starts_with(kUnfinishedPrefix))
        return false;
    // For ".new-1234-0" the parse stops at the second dash and gives 1234. Signal 0 delivers
    // nothing and only tests for the process; just ESRCH counts as dead, so a process we may not
    // signal is taken as alive.
    const long pid = std::strtol(name.c_str() + kUnfinishedPrefix.size(), nullptr, 10);
    return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

} // namespace

WindowDirectory &WindowDirectory::instance()
{
    static WindowDirectory directory;
    return directory;
}

std::optional<WindowDirectory::NewEndpoint> WindowDirectory::createEndpoint(std::string_view className,
                                                                            std::string_view title)
{
    const auto folder = windowFolder(className, title);
    if (!folder || !runtimefolder::ensurePrivateFolder(*folder))
        return std::nullopt;

    // Taken under the lock, so two threads creating windows at once get different names.
    unsigned serial;
    {
        std::lock_guard lock(mutex_);
        serial = serial_++;
    }
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    char stamp[32];
    // Names sort by creation time, so the newest window is found first.
    std::snprintf(stamp, sizeof stamp, "%016llx",
                  static_cast<unsigned long long>(now.tv_sec) * 1000000000ULL +
                      static_cast<unsigned long long>(now.tv_nsec));
    const std::string owner = std::to_string(::getpid()) + "-" + std::to_string(serial);
    const std::string unfinished = *folder + "/" + std::string(kUnfinishedPrefix) + owner;
    const std::string path = *folder + "/" + stamp + "-" + owner;

    // The name holds our process id and a serial unique within this process,
    // so a file under it was left by a dead process that had our id; it would
    // keep the bind from succeeding for good.
    ::unlink(unfinished.c_str());
    NewEndpoint endpoint;
    endpoint.listener = unixsocket::listenAt(unfinished);
    if (!endpoint.listener)
        return std::nullopt;
    // The final name appears only when the socket already listens. Otherwise a lookup between bind
    // and listen would be refused, take the window for dead and delete its file.
    if (::rename(unfinished.c_str(), path.c_str()) != 0) {
        ::unlink(unfinished.c_str());
        return std::nullopt;
    }
    endpoint.path = path;
    endpoint.handle = handleFor(path);
    return endpoint;
}

namespace {

// Whether a window of our user answers at path; the file of a dead one is
// removed on the way.
bool isLiveWindow(const std::string &path)
{
    struct stat info {};
    // lstat() looks at the entry itself, so a symbolic link is not followed but rejected as no
    // socket.
    if (::lstat(path.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode) || info.st_uid != ::geteuid())
        return false;
    FileDescriptor probe;
    // The connection completes in the listener's queue without an accept, so a thread can probe
    // its own windows. The probe closes without sending a frame, and the receiving queue drops it
    // as ended early.
    switch (unixsocket::connectTo(path, probe)) {
    case unixsocket::ConnectResult::Connected:
        return unixsocket::peerUid(probe.get()) == ::geteuid();
    // A full queue still proves that somebody listens.
    case unixsocket::ConnectResult::Busy:
        return true;
    case unixsocket::ConnectResult::Refused:
        ::unlink(path.c_str());
        return false;
    case unixsocket::ConnectResult::Failed:
        return false;
    }
    return false;
}

} // namespace

WindowHandle WindowDirectory::find(std::string_view className, std::string_view title)
{
    const auto folder = windowFolder(className, title);
    if (!folder)
        return 0;
    auto names = entriesOf(*folder);
    // Sorting through reverse iterators puts the largest name, and so the latest time, first.
    std::sort(names.rbegin(), names.rend());
    for (const auto &name : names)
        if (isAbandoned(name))
            ::unlink((*folder + "/" + name).c_str());
    for (const auto &name : names) {
        // Unfinished sockets of living processes remain in the list and are passed over here.
        if (name.starts_with('.'))
            continue;
        const std::string path = *folder + "/" + name;
        if (isLiveWindow(path))
            return handleFor(path);
    }
    return 0;
}

// Probes the socket each time, so the answer holds only for that moment. An unknown handle is not
// alive.
bool WindowDirectory::alive(WindowHandle window)
{
    const std::optional<std::string> path = pathOf(window);
    return path && isLiveWindow(*path);
}

std::optional<std::string> WindowDirectory::pathOf(WindowHandle window) const
{
    std::lock_guard lock(mutex_);
    const auto found = paths_.find(window);
    if (found == paths_.end())
        return std::nullopt;
    return found->second;
}

WindowHandle WindowDirectory::handleFor(const std::string &path)
{
    std::lock_guard lock(mutex_);
    // A path seen before keeps its handle, so repeated lookups of one window return equal values;
    // nextHandle_ advances only for a new path.
    const auto [entry, added] = handles_.try_emplace(path, nextHandle_);
    if (added) {
        paths_.emplace(nextHandle_, path);
        ++nextHandle_;
    }
    return entry->second;
}

} // namespace platform
