#include "PathStates.h"

#include <sys/stat.h>

namespace core {

TPathState LookUpPath(const std::string &path)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0)
        return {true, S_ISREG(status.st_mode) ? std::optional<std::uint64_t>(status.st_size) : std::nullopt};
    // A link that leads nowhere is an entry of its own: writing through it
    // would land somewhere else.
    return {::lstat(path.c_str(), &status) == 0, std::nullopt};
}

} // namespace core
