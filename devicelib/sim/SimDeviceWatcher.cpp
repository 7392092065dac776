#include "SimDeviceWatcher.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <set>
#include <system_error>

#include "SimDeviceSettings.h"

namespace devicelib {

namespace {

thread_local bool onWatcherThread = false;

// Changes of the device folders themselves and of their device.ini. A
// device.ini written in place counts once it is closed, not while it grows.
constexpr uint32_t kDeviceFolderEvents =
    IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
// Device folders coming and going, and devices/ itself.
constexpr uint32_t kDevicesEvents =
    IN_CREATE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
// devices/ appearing in the program folder.
constexpr uint32_t kProgramFolderEvents = IN_CREATE | IN_MOVED_TO | IN_ONLYDIR;

} // namespace

std::unique_ptr<SimDeviceWatcher> SimDeviceWatcher::start(std::filesystem::path devicesFolder, Listener &listener)
{
    platform::FileDescriptor inotify(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    platform::FileDescriptor wakeUp(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
    if (!inotify.valid() || !wakeUp.valid())
        return nullptr;
    std::unique_ptr<SimDeviceWatcher> watcher(
        new SimDeviceWatcher(std::move(devicesFolder), listener, std::move(inotify), std::move(wakeUp)));
    watcher->thread_ = std::thread(&SimDeviceWatcher::run, watcher.get());
    return watcher;
}

SimDeviceWatcher::SimDeviceWatcher(std::filesystem::path devicesFolder, Listener &listener, platform::FileDescriptor inotify,
                                   platform::FileDescriptor wakeUp)
    : devicesFolder_(std::move(devicesFolder)), listener_(listener), inotify_(std::move(inotify)),
      wakeUp_(std::move(wakeUp))
{
}

SimDeviceWatcher::~SimDeviceWatcher()
{
    const std::uint64_t one = 1;
    // An eventfd write only fails when the counter would overflow: it is
    // already signalled then.
    [[maybe_unused]] const auto written = ::write(wakeUp_.get(), &one, sizeof one);
    if (thread_.joinable())
        thread_.join();
}

bool SimDeviceWatcher::callingThreadIsAWatcher()
{
    return onWatcherThread;
}

void SimDeviceWatcher::run()
{
    onWatcherThread = true;
    // Watches first, then the look: nothing that changes in between is missed.
    ::inotify_add_watch(inotify_.get(), devicesFolder_.parent_path().c_str(), kProgramFolderEvents);
    do {
        rescan();
    } while (waitForChange());
}

// Blocks until something changed (true) or the watcher is stopped (false).
bool SimDeviceWatcher::waitForChange()
{
    for (;;) {
        pollfd fds[2] = {{inotify_.get(), POLLIN, 0}, {wakeUp_.get(), POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (fds[1].revents != 0)
            return false;
        if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL))
            return false;
        // The events only say that something changed; rescan() finds out what.
        alignas(inotify_event) char events[16384];
        while (::read(inotify_.get(), events, sizeof events) > 0) {
        }
        return true;
    }
}

void SimDeviceWatcher::rescan()
{
    const auto present = listDevices();
    for (auto known = attached_.begin(); known != attached_.end();) {
        auto now = present.find(known->first);
        if (now != present.end() && now->second.identity == known->second) {
            ++known;
            continue;
        }
        const std::string serial = known->first;
        known = attached_.erase(known);
        listener_.deviceDisappeared(serial);
    }
    for (const auto &[serial, found] : present) {
        if (attached_.emplace(serial, found.identity).second)
            listener_.deviceAppeared(serial, devicesFolder_ / serial, found.deviceIni);
    }
}

// The device folders that hold a device.ini now, each with that file open,
// watching each folder found.
std::map<std::string, SimDeviceWatcher::FoundDevice> SimDeviceWatcher::listDevices()
{
    std::map<std::string, FoundDevice> present;
    std::map<std::string, int> watches;
    std::error_code error;
    if (::inotify_add_watch(inotify_.get(), devicesFolder_.c_str(), kDevicesEvents) >= 0) {
        for (std::filesystem::directory_iterator entry(devicesFolder_, error), end; !error && entry != end;
             entry.increment(error)) {
            if (!entry->is_directory(error) || entry->is_symlink(error))
                continue;
            const std::string serial = entry->path().filename().string();
            const int watch = ::inotify_add_watch(inotify_.get(), entry->path().c_str(), kDeviceFolderEvents);
            if (watch >= 0)
                watches[serial] = watch;
            // The identity is the open file's, so that what the listener
            // reads is the file this look found.
            const auto iniFile = entry->path() / "device.ini";
            platform::FileDescriptor ini = SimDeviceSettings::openIni(iniFile);
            const int openError = errno;
            struct stat status {};
            if (ini.valid()) {
                if (::fstat(ini.get(), &status) == 0 && S_ISREG(status.st_mode))
                    present[serial] = FoundDevice{{status.st_dev, status.st_ino}, std::move(ini)};
            } else if (openError != ENOENT && ::stat(iniFile.c_str(), &status) == 0 && S_ISREG(status.st_mode)) {
                // A file that is there but not to be opened: a link, or one
                // without access.
                present[serial] = FoundDevice{{status.st_dev, status.st_ino}, {}};
            }
        }
    }
    // Folders that went away or were moved elsewhere are no longer watched;
    // one renamed within devices/ keeps its watch under its new name.
    std::set<int> kept;
    for (const auto &[serial, watch] : watches)
        kept.insert(watch);
    for (const auto &[serial, watch] : folderWatches_) {
        if (kept.count(watch) == 0)
            ::inotify_rm_watch(inotify_.get(), watch);
    }
    folderWatches_ = std::move(watches);
    return present;
}

} // namespace devicelib
