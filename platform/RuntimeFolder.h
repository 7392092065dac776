#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform::runtimefolder {

// The private folder that holds the window endpoints of this user:
// $CORVISK_RUNTIME_DIR when set (tests point it at a folder of their own),
// else $XDG_RUNTIME_DIR/olvarn-corvisk, else /tmp/olvarn-corvisk-<uid>.
// Created with mode 0700 when missing. Nothing when it is not a real folder
// (a symbolic link, say), not ours, or open to others. Thread-safe.
std::optional<std::string> endpointFolder();

// The sub-folder name for windows of this class and title: bytes outside
// [A-Za-z0-9_-] are written as %XX, and "+" joins the two parts, so
// different pairs never share a name.
std::string windowFolderName(std::string_view className, std::string_view title);

// Makes folder (mode 0700) unless it exists, then checks it as above.
bool ensurePrivateFolder(const std::string &folder);

// What keeps the endpoint folder from being used, as a sentence for a
// message ("/run/user/1000/olvarn-corvisk is open to other users (mode
// 0755)"); empty when it is usable. Thread-safe.
std::string endpointFolderProblem();

} // namespace platform::runtimefolder
