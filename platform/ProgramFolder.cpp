/*
 * Finds the running program's folder by reading the link /proc/self/exe and cutting off the file
 * name.
 */
#include "ProgramFolder.h"

#include <climits>
#include <unistd.h>

namespace platform {

std::string folderOf(std::string_view filePath)
{
    const auto slash = filePath.rfind('/');
    if (slash == std::string_view::npos)
        return {};
    // Doubled separators before the name are one separator.
    std::string_view folder = filePath.substr(0, slash);
    // For "//a" this leaves nothing, so the result is "/".
    while (!folder.empty() && folder.back() == '/')
        folder.remove_suffix(1);
    return std::string(folder) + "/";
}

std::string programFolder()
{
    char path[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path);
    // readlink truncates silently, so a full buffer counts as failure.
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof path)
        return {};
    return folderOf(std::string_view(path, static_cast<std::size_t>(length)));
}

} // namespace platform
