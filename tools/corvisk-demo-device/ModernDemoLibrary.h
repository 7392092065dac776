#pragma once

#include <filesystem>

#include "support/DatabaseBuilder.h"

namespace demo {

// Writes library as a current iPad keeps it: MediaLibrary.sqlitedb at file,
// in WAL mode, with its latest changes (the last playlist and the last few
// songs) only in the -wal beside it, and two items the window must not show
// (one kept only in the cloud, one streaming package) whose files the device
// does not have. Song locations must be in the classic colon form
// (":iTunes_Control:Music:F07:KQBD.wav"). Throws std::runtime_error when
// the database cannot be written.
void writeModernLibrary(const std::filesystem::path &file, const testsupport::LibrarySpec &library);

} // namespace demo
