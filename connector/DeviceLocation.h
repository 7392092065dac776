#pragma once

#include <string>
#include <string_view>

// Where a current iPad keeps an item's file: base_location.path (a folder
// under the media root, such as "iTunes_Control/Music/F12") and
// item_extra.location (the file name alone). Pure functions; any thread.

// True when the item has a file on the device that can be copied: both parts
// present, not in a cloud folder ("CloudAssets", "LoFiCloudAssets", any
// letter case) and not a streaming package (".movpkg"), which is a folder of
// pieces rather than one file.
bool hasLocalFile(std::string_view basePath, std::string_view fileName);

// The device path "/" + basePath + "/" + fileName in the classic database's
// colon form (every "/" written as ":").
std::string colonLocation(std::string_view basePath, std::string_view fileName);
