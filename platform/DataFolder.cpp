#include "DataFolder.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "WritableFolder.h"

namespace platform {

namespace {

constexpr std::string_view kFolderName = "olvarn-corvisk/";

std::string homeFolder()
{
    const char *home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/')
        return home;
    const passwd *entry = ::getpwuid(::getuid());
    return entry != nullptr && entry->pw_dir != nullptr ? entry->pw_dir : "/";
}

// $variable when it is an absolute path (the rules ignore a relative one),
// else the home folder and fallback.
std::string baseFolder(const char *variable, std::string_view fallback)
{
    const char *value = std::getenv(variable);
    std::string folder = value != nullptr && value[0] == '/' ? value : homeFolder() + "/" + std::string(fallback);
    if (folder.back() != '/')
        folder += '/';
    return folder;
}

// Makes folder and what is missing above it, 0700 as the rules ask.
void makeFolder(const std::string &folder)
{
    for (std::size_t slash = folder.find('/', 1); slash != std::string::npos; slash = folder.find('/', slash + 1))
        ::mkdir(folder.substr(0, slash).c_str(), 0700);
}

std::string ownFolderIn(const char *variable, std::string_view fallback)
{
    std::string folder = baseFolder(variable, fallback) + std::string(kFolderName);
    makeFolder(folder);
    return folder;
}

} // namespace

DataFolders dataFolders(const std::string &programFolder)
{
    if (!programFolder.empty() && folderWriteProblem(programFolder).empty())
        return {programFolder, programFolder, true};
    return {ownFolderIn("XDG_CONFIG_HOME", ".config"), ownFolderIn("XDG_CACHE_HOME", ".cache"), false};
}

} // namespace platform
