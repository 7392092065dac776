#pragma once

// The request of the update check: which files of the program folder it
// names with their digests, the scrambling of the query and the addresses of
// the maker's site. Pure functions without state; safe on any thread.

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace core {

// The 8 bytes combined with the query; the update service knows the same.
using ScrambleKey = std::array<std::uint8_t, 8>;

enum class UpdateCheckKind { Automatic, Manual };

// The start of every address of the maker's site: "http://www." for the
// language code "en", otherwise "http://" + code + ".".
std::string SitePrefix(std::string_view langCode);

// MD5 of the file's whole contents as 32 lower-case hexadecimal digits. A
// file that cannot be opened or read, an empty file and anything but a
// regular file give the digest of empty input.
std::string FileDigestHex(const std::filesystem::path &file);

// "name*digest?" for every entry of the folder, in the order the file system
// returns them, that is a program (a regular file with any execute bit) or whose
// name ends in exactly ".exe", ".dll" or ".so" (letter case matters:
// "TOOLS.DLL" is left out). Empty for an unreadable folder.
std::string ProgramFileList(const std::filesystem::path &programDir);

// The query before scrambling: the kind's prefix, the file list of the
// program folder, "&a8=" and the language code.
std::string UpdateQueryText(UpdateCheckKind kind, const std::filesystem::path &programDir,
                            std::string_view langCode);

// Byte i of text XOR key byte (i mod 8), each result as two upper-case
// hexadecimal digits.
std::string ScrambleText(std::string_view text, const ScrambleKey &key);

// SitePrefix + domain + "/update.php??=" + the scrambled query.
std::string UpdateAddress(std::string_view sitePrefix, std::string_view domain, std::string_view scrambledQuery);

// SitePrefix + domain + "/how-to-transfer-song-from-ipad-to-computer.html".
std::string HelpPageAddress(std::string_view sitePrefix, std::string_view domain);

} // namespace core
