/*
 * Maps registry keys onto sections of one INI file: reads and writes go through ProfileFile with
 * the key path as the section name. The file's path is worked out from the environment when a key
 * is opened, so a later change of the environment does not move an open key.
 */
#include "RegistryKey.h"

#include <cstdlib>
#include <pwd.h>
#include <system_error>
#include <unistd.h>

namespace platform {

namespace {

std::optional<std::filesystem::path> configurationFolder()
{
    const char *configured = std::getenv("XDG_CONFIG_HOME");
    // Only an absolute path counts; anything else means the default.
    if (configured && configured[0] == '/')
        return std::filesystem::path(configured);
    const char *home = std::getenv("HOME");
    // A missing or relative HOME falls back to the home folder in the user database.
    if (!home || home[0] != '/') {
        const passwd *user = ::getpwuid(::geteuid());
        home = user ? user->pw_dir : nullptr;
    }
    if (!home || home[0] != '/')
        return std::nullopt;
    return std::filesystem::path(home) / ".config";
}

} // namespace

std::optional<std::filesystem::path> RegistryKey::storeFile()
{
    const auto folder = configurationFolder();
    if (!folder)
        return std::nullopt;
    return *folder / "olvarn-corvisk" / "registry.ini";
}

std::optional<RegistryKey> RegistryKey::openCurrentUser(std::string_view keyPath)
{
    const auto file = storeFile();
    if (!file)
        return std::nullopt;
    return RegistryKey(std::string(keyPath), *file);
}

RegistryKey::RegistryKey(std::string keyPath, std::filesystem::path file)
    : keyPath_(std::move(keyPath))
    , file_(std::move(file))
{
}

std::optional<std::string> RegistryKey::readString(std::string_view name) const
{
    // Tells a missing name from an empty value: "name=" gives an empty string, not nothing.
    if (!file_.hasKey(keyPath_, name))
        return std::nullopt;
    return file_.readString(keyPath_, name);
}

bool RegistryKey::writeString(std::string_view name, std::string_view value)
{
    // An error here is not reported by itself: without the folder, the write below fails and
    // returns false.
    std::error_code ignored;
    std::filesystem::create_directories(file_.path().parent_path(), ignored);
    return file_.writeString(keyPath_, name, value);
}

} // namespace platform
