#pragma once

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "platform/FileDescriptor.h"

namespace devicelib {

// Watches a devices/ folder for simulated devices: a sub-folder counts as
// attached while it holds a regular file device.ini (written last), and as
// replugged when that file is replaced. The folder itself may come and go.
// A device appears with the very device.ini it was found by, open: one
// replaced meanwhile is the next replug, never taken for the first.
//
// Works on a thread of its own, woken by inotify, never by a timer; the
// listener is called on that thread, first for the devices present at start.
class SimDeviceWatcher {
public:
    class Listener {
    public:
        // deviceIni is invalid for a device.ini that is there but cannot be
        // opened (a link, or one without access).
        virtual void deviceAppeared(const std::string &serial, const std::filesystem::path &folder,
                                    const platform::FileDescriptor &deviceIni) = 0;
        virtual void deviceDisappeared(const std::string &serial) = 0;

    protected:
        ~Listener() = default;
    };

    // Null when inotify cannot be had.
    static std::unique_ptr<SimDeviceWatcher> start(std::filesystem::path devicesFolder, Listener &listener);
    // Stops and joins the thread; must not run on it.
    ~SimDeviceWatcher();
    SimDeviceWatcher(const SimDeviceWatcher &) = delete;
    SimDeviceWatcher &operator=(const SimDeviceWatcher &) = delete;

    // True on the thread of any watcher, where stopping one would never end.
    static bool callingThreadIsAWatcher();

private:
    struct FileIdentity {
        dev_t device = 0;
        ino_t inode = 0;
        bool operator==(const FileIdentity &) const = default;
    };
    struct FoundDevice {
        FileIdentity identity;
        platform::FileDescriptor deviceIni;
    };

    SimDeviceWatcher(std::filesystem::path devicesFolder, Listener &listener, platform::FileDescriptor inotify, platform::FileDescriptor wakeUp);
    void run();
    bool waitForChange();
    void rescan();
    std::map<std::string, FoundDevice> listDevices();

    const std::filesystem::path devicesFolder_;
    Listener &listener_;
    platform::FileDescriptor inotify_;
    platform::FileDescriptor wakeUp_;
    // Thread-owned from here on.
    std::map<std::string, int> folderWatches_;       // serial -> inotify watch
    std::map<std::string, FileIdentity> attached_;  // serial -> its device.ini
    std::thread thread_;
};

} // namespace devicelib
