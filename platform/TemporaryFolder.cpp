#include "TemporaryFolder.h"

#include <stdlib.h>

#include <string>
#include <system_error>

namespace platform {

TemporaryFolder::TemporaryFolder(std::string_view prefix)
{
    std::error_code error;
    std::filesystem::path base = std::filesystem::temp_directory_path(error);
    if (error)
        base = "/tmp";
    std::string name = (base / (std::string(prefix) + "XXXXXX")).string();
    // mkdtemp makes the folder with mode 0700 under a name nobody held.
    if (::mkdtemp(name.data()) != nullptr)
        path_ = name;
}

TemporaryFolder::~TemporaryFolder()
{
    if (created()) {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
}

} // namespace platform
