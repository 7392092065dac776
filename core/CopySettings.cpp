/*
 * Converts copy layouts to their text names and back through the same two constants, so a name
 * written out is recognised when read again.
 */
#include "CopySettings.h"

namespace core {

namespace {

constexpr std::string_view kTitleName = "title";
constexpr std::string_view kArtistAlbumName = "artist-album";

} // namespace

std::string_view CopyLayoutName(TCopyLayout layout)
{
    switch (layout) {
    case TCopyLayout::ArtistAlbum:
        return kArtistAlbumName;
    case TCopyLayout::Title:
        // Leaves the switch for the final return, so a value outside the enum also reads as
        // "title".
        break;
    }
    return kTitleName;
}

std::optional<TCopyLayout> CopyLayoutNamed(std::string_view name)
{
    if (name == kTitleName)
        return TCopyLayout::Title;
    if (name == kArtistAlbumName)
        return TCopyLayout::ArtistAlbum;
    return std::nullopt;
}

bool SkipExistingByDefault(TCopyLayout layout)
{
    return layout == TCopyLayout::ArtistAlbum;
}

} // namespace core
