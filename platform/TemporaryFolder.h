#pragma once

#include <filesystem>
#include <string_view>

namespace platform {

// A new folder only we can enter (mode 0700) under the system's temporary
// folder, named prefix and six random characters, removed with everything in
// it when the object goes. Owns the folder; one thread.
class TemporaryFolder {
public:
    explicit TemporaryFolder(std::string_view prefix);
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder &) = delete;
    TemporaryFolder &operator=(const TemporaryFolder &) = delete;

    // False when no folder could be made; path() is then empty.
    bool created() const { return !path_.empty(); }
    const std::filesystem::path &path() const { return path_; }

private:
    std::filesystem::path path_;
};

} // namespace platform
