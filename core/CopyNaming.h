#pragma once

// How a copy run names things: the device path of a song, its extension, and
// the local file it is written to. Texts are 8-bit (the locale's UTF-8), as
// the channel carries them. Pure functions apart from UniqueFileName, which
// looks at the file system; any thread.

#include <cstddef>
#include <string>
#include <string_view>

namespace core {

// The longest file name (one path component) the file systems we write to
// accept, in bytes.
inline constexpr std::size_t kMaxFileNameBytes = 255;

// A device location ("iPod_Control:Music:F05:ABCD.mp3", parts separated by
// colons) as a device path, every ":" turned into "/".
std::string DevicePath(std::string_view location);

// The extension of a location: from the last "." after the last ":" to the
// end, dot included; empty without such a dot, and empty when that holds a
// "/", which would lead the file out of its folder.
std::string SongExtension(std::string_view location);

// The title without the fifteen characters that may not or should not stand
// in a file name (; = + < > / " [ ] \ ' * ? | :), nor NUL. May be empty.
std::string CleanFileName(std::string_view title);

// base + ending as a file name of at most kMaxFileNameBytes: base loses its
// last whole characters when the name would be too long, ending (the
// extension, perhaps with a number before it) is kept. An ending too long by
// itself is cut like the rest.
std::string FitFileName(std::string_view base, std::string_view ending);

// name in folder: folder, one "/" unless the folder ends in one, then name.
std::string PathInFolder(std::string_view folder, std::string_view name);

// path with number n: "base(n)ext" in the folder of path, the extension
// being the file name's from its last "." on. The base is cut (whole
// characters) when the number would make the name too long.
std::string NumberedFileName(std::string_view path, unsigned long n);

// The first of "base(1)ext", "base(2)ext", ... in the folder of path that
// does not exist; the extension is the file name's from its last "." on.
// "Title(1).mp3" gives "Title(1)(1).mp3". The base is cut (whole characters)
// when a number would make the name too long.
std::string UniqueFileName(std::string_view path);

} // namespace core
