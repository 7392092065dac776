#pragma once

// How a copy run names and places its copies, and what it does besides
// copying: the choices the window's "Copy Options..." dialog and the
// command-line copy offer. Plain values; any thread.

#include <optional>
#include <string_view>

namespace core {

enum class TCopyLayout {
    Title,       // every copy in the one folder, named after its title
    ArtistAlbum, // artist and album folders, files named "NN Title.ext"
};

// The layout's name in settings files and on the command line: "title",
// "artist-album".
std::string_view CopyLayoutName(TCopyLayout layout);
// The layout of exactly such a name (letter case included); nothing for any
// other text.
std::optional<TCopyLayout> CopyLayoutNamed(std::string_view name);

// Whether songs already copied are skipped unless the user said otherwise:
// a library laid out in folders is usually copied into again and again, a
// folder of titles usually once.
bool SkipExistingByDefault(TCopyLayout layout);

struct TCopySettings {
    TCopyLayout Layout = TCopyLayout::Title;
    bool SkipExisting = false;   // "Skip songs already copied"
    bool WritePlaylists = false; // "Write playlists"

    bool operator==(const TCopySettings &) const = default;
};

} // namespace core
