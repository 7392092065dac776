/*
 * Chooses the per-user folder for endpoints, makes it when missing and checks that it is private
 * to this user; it also turns a window's class and title into one file name. endpointFolder and
 * endpointFolderProblem share the same choice and check, one giving the folder and the other the
 * reason it is refused.
 */
#include "RuntimeFolder.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::runtimefolder {

namespace {

std::string environment(const char *name)
{
    const char *value = std::getenv(name);
    return value ? value : "";
}

void appendEscaped(std::string &out, std::string_view text)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // '+' is not plain, so the one that windowFolderName puts between class and title cannot
        // be confused with one inside them. '/' and '.' are escaped too: "a/b" becomes "a%2Fb".
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           c == '_' || c == '-';
        if (plain) {
            out.push_back(c);
        } else {
            out.push_back('%');
            out.push_back(kHex[byte >> 4]);
            out.push_back(kHex[byte & 0xF]);
        }
    }
}

// Why folder cannot hold endpoints, or empty when it can; made when missing.
std::string privateFolderProblem(const std::string &folder)
{
    // Only the last level is made, so the parent must exist. A folder already there passes on to
    // the same checks as a new one.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return folder + " cannot be made: " + std::strerror(errno);
    struct stat info {};
    // lstat does not follow a link, so the checks below see the entry itself and not its target.
    if (::lstat(folder.c_str(), &info) != 0)
        return folder + " cannot be read: " + std::strerror(errno);
    if (S_ISLNK(info.st_mode))
        return folder + " is a symbolic link, not a folder";
    if (!S_ISDIR(info.st_mode))
        return folder + " is not a folder";
    if (info.st_uid != ::geteuid())
        return folder + " belongs to another user (uid " + std::to_string(info.st_uid) + ")";
    // Any group or other bit refuses the folder: 0755 & 077 leaves 055, while 0700 leaves 0.
    if ((info.st_mode & 077) != 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
        return folder + " is open to other users (mode " + mode + "; it must be 0700)";
    }
    return {};
}

std::string chosenFolder()
{
    std::string folder = environment("CORVISK_RUNTIME_DIR");
    if (folder.empty()) {
        const std::string runtime = environment("XDG_RUNTIME_DIR");
        // Only an absolute path is a usable runtime folder.
        if (!runtime.empty() && runtime.front() == '/')
            folder = runtime + "/olvarn-corvisk";
        else
            folder = "/tmp/olvarn-corvisk-" + std::to_string(::geteuid());
    }
    return folder;
}

} // namespace

bool ensurePrivateFolder(const std::string &folder)
{
    return privateFolderProblem(folder).empty();
}

std::optional<std::string> endpointFolder()
{
    std::string folder = chosenFolder();
    if (!ensurePrivateFolder(folder))
        return std::nullopt;
    return folder;
}

std::string endpointFolderProblem()
{
    // Asking for the problem also makes the folder when it is missing.
    return privateFolderProblem(chosenFolder());
}

std::string windowFolderName(std::string_view className, std::string_view title)
{
    std::string name;
    appendEscaped(name, className);
    name.push_back('+');
    appendEscaped(name, title);
    return name;
}

} // namespace platform::runtimefolder
