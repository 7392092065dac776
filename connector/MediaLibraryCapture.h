#pragma once

#include <filesystem>
#include <string>

#include "corviskdevice.h"

// Where a current iPad keeps its own library, and the name of its copy.
inline constexpr const char *kMediaLibraryPath = "/iTunes_Control/iTunes/MediaLibrary.sqlitedb";
inline constexpr const char *kMediaLibraryName = "MediaLibrary.sqlitedb";
inline constexpr int kCaptureRounds = 4;

// What one capture round came to.
enum class CaptureRound {
    Captured = 0,   // folder holds a copy of both files that did not change meanwhile
    Changed = 1,    // the device changed a file during the copy; folder holds the copy, if it was made
    CopyFailed = 2, // a file could not be copied; reason says why
    NoLibrary = 3,  // the device has no such library
    TooLarge = 4,   // the files are larger than any real library; nothing was copied; reason says why
};

// Copies the device's library database and its -wal (never its -shm, which
// SQLite rebuilds) into folder under their own names. The device may
// checkpoint meanwhile, so the sizes and modification times of both files are
// read before and after the copy. Files larger together than
// librarybounds::libraryFileCap() by their reported sizes are not copied at
// all, and a file that gives more than it reported is not copied whole. Writes the trace line "m2" followed by the
// outcome. Main thread, with the file service claimed.
CaptureRound captureMediaLibrary(afc_connection *connection, const std::filesystem::path &folder,
                                 std::string &reason);
