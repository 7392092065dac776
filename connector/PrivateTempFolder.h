#pragma once

#include <filesystem>

// A new folder only we can enter (mode 0700), under the system's temporary
// folder, removed with everything in it when the object goes. Owns the
// folder; one thread.
class PrivateTempFolder {
public:
    PrivateTempFolder();
    ~PrivateTempFolder();
    PrivateTempFolder(const PrivateTempFolder &) = delete;
    PrivateTempFolder &operator=(const PrivateTempFolder &) = delete;

    // False when no folder could be made; path() is then empty.
    bool created() const { return !path_.empty(); }
    const std::filesystem::path &path() const { return path_; }

private:
    std::filesystem::path path_;
};
