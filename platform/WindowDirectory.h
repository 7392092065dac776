#pragma once

#include "FileDescriptor.h"
#include "WindowMessages.h"

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace platform {

// The window files of this user and the handles this process gives them.
// A handle names one socket file; it is never reused within the process.
// Folders of a class and title stay when their last window goes, so that
// making a window never races with removing its folder.
// Thread-safe; one instance per process.
class WindowDirectory {
public:
    static WindowDirectory &instance();

    struct NewEndpoint {
        FileDescriptor listener;
        std::string path;
        WindowHandle handle = 0;
    };
    // A listening socket under a fresh name in the folder for this class and
    // title. It becomes visible to lookups only once it listens, so a lookup
    // never mistakes a window being made for a dead one.
    std::optional<NewEndpoint> createEndpoint(std::string_view className, std::string_view title);

    // The newest live window of this class and title, or 0. Files of dead
    // windows found on the way are removed.
    WindowHandle find(std::string_view className, std::string_view title);

    // Whether window, a handle this process was given, still answers.
    bool alive(WindowHandle window);

    std::optional<std::string> pathOf(WindowHandle window) const;

private:
    WindowHandle handleFor(const std::string &path);

    mutable std::mutex mutex_;
    std::unordered_map<WindowHandle, std::string> paths_;
    std::unordered_map<std::string, WindowHandle> handles_;
    WindowHandle nextHandle_ = 1;
    unsigned serial_ = 0;
};

} // namespace platform
