/*
 * Works on names byte by byte, looking for ASCII separators. A free name comes from a short chain:
 * UniqueFileName tries NumberedFileName's candidates, and FitFileName shortens each to the length
 * limit. The name returned was free when looked up, but nothing here creates or reserves the file.
 */
#include "CopyNaming.h"

#include <algorithm>

#include "platform/LocalText.h"
#include "platform/PathState.h"

namespace core {

std::string DevicePath(std::string_view location)
{
    std::string path(location);
    std::replace(path.begin(), path.end(), ':', '/');
    return path;
}

std::string SongExtension(std::string_view location)
{
    const std::size_t lastColon = location.rfind(':');
    const std::size_t lastDot = location.rfind('.');
    // A dot before the last colon belongs to a folder: "A:b.c:EZPV" has its dot at 3 and its colon
    // at 5, so the extension is empty.
    if (lastDot == std::string_view::npos || (lastColon != std::string_view::npos && lastDot < lastColon))
        return {};
    const std::string_view extension = location.substr(lastDot);
    if (extension.find('/') != std::string_view::npos)
        return {};
    return std::string(extension);
}

std::string CleanFileName(std::string_view title)
{
    static constexpr std::string_view kRemoved = ";=+<>/\"[]\\'*?|:";
    std::string name(title);
    // No file name can hold a NUL; the file functions would end the name there.
    std::erase_if(name, [](char c) { return c == '\0' || kRemoved.find(c) != std::string_view::npos; });
    return name;
}

std::string FitFileName(std::string_view base, std::string_view ending)
{
    std::string name(base);
    name += ending;
    if (name.size() <= kMaxFileNameBytes)
        return name;
    // Without this case the subtraction below would wrap around for an ending longer than the
    // limit.
    if (ending.size() >= kMaxFileNameBytes)
        return std::string(platform::cutAtCharacterBoundary(name, kMaxFileNameBytes));
    // With a 254-byte base and "(1).mp3" (7 bytes), the base keeps at most 248 bytes.
    return std::string(platform::cutAtCharacterBoundary(base, kMaxFileNameBytes - ending.size())) +
           std::string(ending);
}

std::string PathInFolder(std::string_view folder, std::string_view name)
{
    std::string path(folder);
    if (!path.ends_with('/'))
        path += '/';
    return path += name;
}

std::string NumberedFileName(std::string_view path, unsigned long n)
{
    const std::size_t nameStart = path.rfind('/') + 1; // npos + 1 == 0
    const std::string_view folder = path.substr(0, nameStart);
    const std::string_view name = path.substr(nameStart);
    // Searched in the name alone, so a dot in a folder's name is no extension: "/a.b/Song" becomes
    // "/a.b/Song(1)".
    const std::size_t dot = name.rfind('.');
    const std::string_view extension = dot == std::string_view::npos ? std::string_view() : name.substr(dot);
    const std::string_view base = name.substr(0, name.size() - extension.size());
    return std::string(folder) + FitFileName(base, "(" + std::to_string(n) + ")" + std::string(extension));
}

std::string UniqueFileName(std::string_view path)
{
    // Each candidate is numbered from the original path. That path itself is not tried, so callers
    // check it first.
    for (unsigned long n = 1;; ++n) {
        std::string candidate = NumberedFileName(path, n);
        if (!platform::pathExists(candidate))
            return candidate;
    }
}

} // namespace core
