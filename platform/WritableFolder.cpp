/*
 * Finds out by trying whether something can be written: folderWriteProblem makes a file that
 * leaves nothing behind, and fileWriteProblem checks what stands at the path, then puts its folder
 * to the same test.
 */
#include "WritableFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace platform {

std::string folderWriteProblem(const std::string &folder)
{
    // A file without a name cannot be left behind.
    int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    // Kernels that do not know O_TMPFILE answer EISDIR, as they see only a directory opened for
    // writing.
    if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR)) {
        // File systems without unnamed files: a named one, removed at once.
        std::string pattern = folder + "/.corvisk-probe-XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd >= 0)
            ::unlink(name.data());
    }
    if (fd < 0)
        return std::strerror(errno);
    ::close(fd);
    return {};
}

std::string fileWriteProblem(const std::string &file)
{
    struct stat status {};
    if (::lstat(file.c_str(), &status) == 0) {
        // lstat does not follow links, so a symbolic link is refused even when it leads to a
        // regular file.
        if (!S_ISREG(status.st_mode))
            return "it is not a file";
        if (::access(file.c_str(), W_OK) != 0)
            return std::strerror(errno);
    }
    const auto slash = file.rfind('/');
    // /a/b.txt gives /a and b.txt gives the current folder; /b.txt needs its own case, as substr
    // would return an empty name.
    return folderWriteProblem(slash == std::string::npos ? "." : slash == 0 ? "/" : file.substr(0, slash));
}

} // namespace platform
