#include "CopyLayout.h"

#include "CopyNaming.h"
#include "platform/LocalText.h"

#include <algorithm>

namespace core {

namespace {

constexpr std::string_view kUnknownArtist = "Unknown Artist";
constexpr std::string_view kVariousArtists = "Various Artists";
constexpr std::string_view kUnknownAlbum = "Unknown Album";
constexpr std::string_view kUnknownTitle = "Unknown Title";

bool IsControl(char c)
{
    // Bytes below 0x80 never occur inside a multi-byte UTF-8 character, so
    // removing these bytes removes exactly those characters.
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
}

// text without CleanFileName's characters and without control characters.
std::string WithoutForbidden(std::string_view text)
{
    std::string name = CleanFileName(text);
    std::erase_if(name, IsControl);
    return name;
}

// Windows drops trailing blanks and dots from a name, so a name ending in
// them cannot be opened there; a leading dot hides the file on Linux.
std::string_view TrimBlanksAndDots(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(" .");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" .") - first + 1);
}

std::string_view TrimEnd(std::string_view text)
{
    const std::size_t last = text.find_last_not_of(" .");
    return last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1);
}

std::string ArtistFolder(const TSong &song)
{
    if (song.Details.Compilation)
        return std::string(kVariousArtists);
    for (const std::u16string *artist : {&song.AlbumArtist, &song.Artist}) {
        std::string name = CleanPathComponent(platform::utf16ToLocal(*artist));
        if (!name.empty())
            return AvoidDeviceName(std::move(name));
    }
    return std::string(kUnknownArtist);
}

std::string AlbumFolder(const TSong &song)
{
    std::string name = CleanPathComponent(platform::utf16ToLocal(song.Album));
    return name.empty() ? std::string(kUnknownAlbum) : AvoidDeviceName(std::move(name));
}

bool EqualIgnoringAsciiCase(std::string_view text, std::string_view upper)
{
    return std::equal(text.begin(), text.end(), upper.begin(), upper.end(), [](char c, char u) {
        return (c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c) == u;
    });
}

// Where the device's name in name ends, or 0: name is no device's name.
std::size_t DeviceNameEnd(std::string_view name)
{
    // Windows drops blanks before the dot too: "CON .mp3" is CON.
    const std::string_view base = TrimEnd(name.substr(0, name.find('.')));
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    for (const std::string_view device : {"CON", "PRN", "AUX", "NUL"})
        if (EqualIgnoringAsciiCase(base, device))
            return base.size();
    for (const std::string_view port : {"COM", "LPT"})
        if (base.size() == 4 && digit(base[3]) && EqualIgnoringAsciiCase(base.substr(0, 3), port))
            return base.size();
    return 0;
}

// "07", "123"; "2-07" on an album of several discs; empty without a track number.
std::string TrackPrefix(const TrackDetails &details)
{
    if (details.TrackNumber == 0)
        return {};
    std::string number = std::to_string(details.TrackNumber);
    if (number.size() < 2)
        number.insert(0, "0");
    const bool severalDiscs = details.DiscCount > 1 || details.DiscNumber > 1;
    if (severalDiscs && details.DiscNumber > 0)
        return std::to_string(details.DiscNumber) + "-" + number;
    return number;
}

// The extension of a device location is whatever followed its last dot, so
// it gets the rule of every other component.
std::string CleanExtension(std::string_view extension)
{
    if (extension.empty())
        return {};
    const std::string body = CleanPathComponent(extension.substr(1));
    return body.empty() ? std::string() : "." + body;
}

// base and the cleaned extension as one file name of at most
// kMaxFileNameBytes: base loses its last whole characters to make room, and
// blanks and dots the cut leaves at its end; a device's name gets its "_".
std::string FileNameOf(std::string_view base, std::string_view extension)
{
    const std::string ending = CleanExtension(extension);
    const std::size_t room = kMaxFileNameBytes - std::min(ending.size(), kMaxFileNameBytes);
    const std::string_view kept = TrimEnd(platform::cutAtCharacterBoundary(base, room));
    // Without room for any of the base the name would start with the
    // extension's dot; cleaning it whole drops that dot and cuts it to size.
    if (kept.empty())
        return AvoidDeviceName(CleanPathComponent(ending));
    return AvoidDeviceName(std::string(kept) + ending);
}

std::string SongFileName(const TrackDetails &details, std::string_view title, std::string_view extension)
{
    std::string base = TrackPrefix(details);
    const std::string cleanTitle = CleanPathComponent(title);
    if (!cleanTitle.empty())
        base += (base.empty() ? "" : " ") + cleanTitle;
    else if (base.empty())
        base = kUnknownTitle;
    return FileNameOf(base, extension);
}

// A title as the title layout keeps it: leading blanks and the characters
// CleanFileName keeps stay, as in the names of copies made before; what
// hides the file on Linux or what Windows drops from a name goes.
std::string CleanTitle(std::string_view title)
{
    const std::string name = WithoutForbidden(title);
    const std::size_t first = name.find_first_not_of('.');
    return first == std::string::npos ? std::string() : std::string(TrimEnd(std::string_view(name).substr(first)));
}

} // namespace

std::string CleanPathComponent(std::string_view text)
{
    const std::string name = WithoutForbidden(text);
    const std::string_view trimmed = TrimBlanksAndDots(name);
    return std::string(TrimBlanksAndDots(platform::cutAtCharacterBoundary(trimmed, kMaxFileNameBytes)));
}

std::string AvoidDeviceName(std::string name)
{
    const std::size_t end = DeviceNameEnd(name);
    if (end == 0)
        return name;
    name.insert(end, "_");
    // The one byte more may not fit: the end gives way, as in any cut.
    if (name.size() > kMaxFileNameBytes)
        name = std::string(TrimEnd(platform::cutAtCharacterBoundary(name, kMaxFileNameBytes)));
    return name;
}

std::string TitleFileName(std::string_view title, std::string_view location)
{
    const std::string extension = SongExtension(location);
    std::string base = CleanTitle(title);
    if (base.empty()) {
        // The device file's own name, as "EZPV" of ":iTunes_Control:Music:F01:EZPV.m3u8".
        const std::string_view file = location.substr(location.rfind(':') + 1); // npos + 1 == 0
        base = CleanTitle(file.substr(0, file.size() - extension.size()));
    }
    return FileNameOf(base.empty() ? kUnknownTitle : base, extension);
}

std::string SongRelativePath(const TSong &song, std::string_view title, TCopyLayout layout)
{
    const std::string location = platform::utf16ToLocal(song.Location);
    switch (layout) {
    case TCopyLayout::ArtistAlbum:
        return ArtistFolder(song) + "/" + AlbumFolder(song) + "/" +
               SongFileName(song.Details, title, SongExtension(location));
    case TCopyLayout::Title:
        break;
    }
    return TitleFileName(title, location);
}

} // namespace core
