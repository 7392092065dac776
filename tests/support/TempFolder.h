#pragma once

#include <filesystem>
#include <string>

#include "platform/TemporaryFolder.h"

namespace testsupport {

// A fresh, uniquely named folder under the system's temporary folder,
// removed with everything in it when the object goes. One per test.
class TempFolder {
public:
    // Throws std::runtime_error when no folder can be made.
    TempFolder();

    const std::filesystem::path &path() const { return folder_.path(); }
    std::filesystem::path operator/(const std::string &name) const { return path() / name; }
    // The folder with a trailing separator, as a data folder is given.
    std::string withSeparator() const { return path().string() + "/"; }

private:
    platform::TemporaryFolder folder_;
};

} // namespace testsupport
