#pragma once

#include <filesystem>
#include <string>

namespace testsupport {

// A fresh, uniquely named folder under the system's temporary folder,
// removed with everything in it when the object goes. One per test.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder &) = delete;
    TempFolder &operator=(const TempFolder &) = delete;

    const std::filesystem::path &path() const { return path_; }
    std::filesystem::path operator/(const std::string &name) const { return path_ / name; }
    // The folder with a trailing separator, as a data folder is given.
    std::string withSeparator() const { return path_.string() + "/"; }

private:
    std::filesystem::path path_;
};

} // namespace testsupport
