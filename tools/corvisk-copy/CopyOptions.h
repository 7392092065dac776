#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/CopySettings.h"
#include "library/SongFilter.h"

// What the command line of corvisk-copy asks for. Plain data; any thread.
struct TCopyOptions {
    bool help = false;
    bool version = false;
    bool list = false;                  // print the chosen songs, copy nothing
    std::optional<TCategory> category;  // the one list the names are marked in
    std::vector<std::string> names;     // its marked entries, as given
    std::optional<std::string> search;  // the search text
    int waitSeconds = 30;               // for an iPad and its library
    std::string destination;            // the folder to copy into (not with list)
    core::TCopySettings copy;           // how the copies are laid out, skipped, listed in playlists
};

// The usage text printed by --help.
std::string_view CopyUsage();

// The options of the arguments (without the program name), or the message
// of a usage error: an unknown option, a missing value, names of two lists,
// a list and a search, a search text the search box would ignore, a missing
// or extra folder.
std::variant<TCopyOptions, std::string> ParseCopyOptions(std::span<const std::string> arguments);
