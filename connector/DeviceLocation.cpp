/*
 * Judges from an item's folder and file name whether it has a file to copy, and joins the two into
 * one colon path. Both work on the text alone.
 */
#include "DeviceLocation.h"

#include <algorithm>

#include "AsciiText.h"

namespace {

constexpr std::string_view kCloudFolders[] = {"CloudAssets", "LoFiCloudAssets"};
constexpr std::string_view kStreamingPackage = ".movpkg";

// Calls visit with each "/"-separated piece of path until it returns true.
template <typename Visit>
bool anyPiece(std::string_view path, Visit visit)
{
    while (true) {
        // Without a slash left, substr takes the whole rest as the last piece; "a//b" gives "a",
        // "" and "b".
        const std::size_t slash = path.find('/');
        if (visit(path.substr(0, slash)))
            return true;
        if (slash == std::string_view::npos)
            return false;
        path.remove_prefix(slash + 1);
    }
}

} // namespace

bool hasLocalFile(std::string_view basePath, std::string_view fileName)
{
    if (basePath.empty() || fileName.empty())
        return false;
    const auto inCloudOrPackage = [](std::string_view piece) {
        // The package test looks at a piece's ending, the folder test at all of it: "x.MOVPKG" and
        // "cloudassets" match, "CloudAssets2" does not.
        return endsWithIgnoringAsciiCase(piece, kStreamingPackage) ||
               std::any_of(std::begin(kCloudFolders), std::end(kCloudFolders),
                           [piece](std::string_view cloud) { return equalIgnoringAsciiCase(piece, cloud); });
    };
    return !anyPiece(basePath, inCloudOrPackage) && !anyPiece(fileName, inCloudOrPackage);
}

std::string colonLocation(std::string_view basePath, std::string_view fileName)
{
    std::string location;
    location.reserve(basePath.size() + fileName.size() + 2);
    location += '/';
    location += basePath;
    location += '/';
    location += fileName;
    // "Music/F12" and "A.mp3" become ":Music:F12:A.mp3".
    std::replace(location.begin(), location.end(), '/', ':');
    return location;
}
