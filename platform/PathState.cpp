#include "PathState.h"

#include <sys/stat.h>

namespace platform {

PathState lookUpPath(const std::string &path)
{
    // The entry itself: a link to a file of the right size elsewhere is no
    // copy in this place.
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0)
        return {false, std::nullopt};
    return {true, S_ISREG(status.st_mode) ? std::optional<std::uint64_t>(status.st_size) : std::nullopt};
}

bool pathExists(const std::string &path)
{
    // A link that leads nowhere is an entry of its own: writing through it
    // would land somewhere else.
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0;
}

} // namespace platform
