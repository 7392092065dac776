#include "MediaFileTypes.h"

#include "AsciiText.h"

namespace {

struct KnownType {
    std::string_view extension;
    std::string_view type;
};

// A ".m4a" file may hold Apple Lossless too; only the library's own kind
// text can tell, so the name gives the common case.
constexpr KnownType kKnownTypes[] = {
    {"mp3", "MPEG audio file"},
    {"m4a", "AAC audio file"},
    {"m4b", "AAC audio file"},
    {"aac", "AAC audio file"},
    {"m4p", "Protected AAC audio file"},
    {"wav", "WAV audio file"},
    {"aif", "AIFF audio file"},
    {"aiff", "AIFF audio file"},
    {"aifc", "AIFF audio file"},
    {"aa", "Audible file"},
    {"aax", "Audible file"},
    {"mp4", "MPEG-4 video file"},
    {"m4v", "MPEG-4 video file"},
    {"mov", "QuickTime movie file"},
};

} // namespace

std::string fileTypeOfName(std::string_view fileName)
{
    const std::size_t dot = fileName.rfind('.');
    if (dot == std::string_view::npos || dot + 1 == fileName.size())
        return {};
    const std::string_view extension = fileName.substr(dot + 1);
    for (const auto &[known, type] : kKnownTypes)
        if (equalIgnoringAsciiCase(known, extension))
            return std::string(type);
    return asciiUpperCase(extension) + " file";
}
