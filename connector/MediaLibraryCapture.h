#pragma once

#include <filesystem>

#include "corviskdevice.h"

// Where a current iPad keeps its own library, and the name of its copy.
inline constexpr const char *kMediaLibraryPath = "/iTunes_Control/iTunes/MediaLibrary.sqlitedb";
inline constexpr const char *kMediaLibraryName = "MediaLibrary.sqlitedb";
inline constexpr int kCaptureRounds = 4;

// Copies the device's library database and its -wal (never its -shm, which
// SQLite rebuilds) into folder under their own names. The device may
// checkpoint meanwhile, so a round counts only when the sizes and
// modification times of both files read before and after the copy agree;
// otherwise it is tried again, up to kCaptureRounds in all. Each round
// writes the trace line "m2" followed by its outcome: 0 captured, 1 the files
// changed, 2 a copy failed, 3 no library on the device.
// True when folder holds a consistent copy. Main thread, with the file
// service claimed.
bool captureMediaLibrary(afc_connection *connection, const std::filesystem::path &folder);
