#pragma once

#include "ProfileFile.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// A key of the per-user registry, kept as one section of the INI file
// $XDG_CONFIG_HOME/olvarn-corvisk/registry.ini (default ~/.config/...),
// named after the key path (such as "Software\Olvarn Corvisk"). Value names
// compare ignoring case. Values are single-line strings: line breaks are
// stored as blanks, and a value enclosed in matching quotes reads without
// them. Not thread-safe: one object per thread.
class RegistryKey {
public:
    // Opens the key of the current user; the file and its folder are made
    // when a value is first written. Nothing when no configuration folder
    // can be found.
    static std::optional<RegistryKey> openCurrentUser(std::string_view keyPath);

    // The registry file in use; tests point $XDG_CONFIG_HOME elsewhere.
    static std::optional<std::filesystem::path> storeFile();

    std::optional<std::string> readString(std::string_view name) const;
    // False when the value could not be saved.
    bool writeString(std::string_view name, std::string_view value);

private:
    RegistryKey(std::string keyPath, std::filesystem::path file);

    std::string keyPath_;
    ProfileFile file_;
};

} // namespace platform
