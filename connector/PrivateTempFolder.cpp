/*
 * Makes a uniquely named folder on construction and removes its whole tree on destruction; an
 * empty path_ means there is nothing to remove.
 */
#include "PrivateTempFolder.h"

#include <stdlib.h>

#include <string>
#include <system_error>

PrivateTempFolder::PrivateTempFolder()
{
    std::error_code error;
    std::filesystem::path base = std::filesystem::temp_directory_path(error);
    if (error)
        base = "/tmp";
    // mkdtemp replaces the X's in place, so name then holds the real path.
    std::string name = (base / "corvisklink-XXXXXX").string();
    // mkdtemp makes the folder with mode 0700 under a name nobody held.
    if (::mkdtemp(name.data()) != nullptr)
        path_ = name;
}

PrivateTempFolder::~PrivateTempFolder()
{
    if (created()) {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
}
