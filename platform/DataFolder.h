#pragma once

#include <string>
#include <string_view>

namespace platform {

// The files that the window, the connector and corvisk-copy share, by name.
inline constexpr std::string_view kSettingsFileName = "ipdesp.dll";
inline constexpr std::string_view kErrorLogName = "apcesp.cnt";
inline constexpr std::string_view kCompressedCopyName = "icdba.ant";
inline constexpr std::string_view kPlainCopyName = "idba.ant";

// Where a run of the programs in a program folder writes. Each folder ends
// in exactly one "/".
struct DataFolders {
    std::string settings; // the settings file and the error log
    std::string cache;    // the database copies
    bool portable = false; // both are the program folder itself
};

// The program folder itself while it can be written (a build tree, a
// portable copy), else $XDG_CONFIG_HOME/olvarn-corvisk/ for the settings and
// $XDG_CACHE_HOME/olvarn-corvisk/ for the copies (~/.config and ~/.cache when
// unset or not absolute), made 0700 where missing. A folder that cannot be
// made is still named: writing there fails and says why. The window, the
// connector and corvisk-copy all ask here, so they always agree. Any thread.
DataFolders dataFolders(const std::string &programFolder);

} // namespace platform
