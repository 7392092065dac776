#pragma once

#include <functional>
#include <string>

#include "DeviceFileState.h"

// The road of an iPad that keeps its own library (iOS 5 and later): copies
// MediaLibrary.sqlitedb with its -wal into a private temporary folder (see
// MediaLibraryCapture.h), opens the copy read-only, checks the tables it
// reads (kTablesRead) while it reads its songs and playlists from them and
// writes them as a compressed classic database (stored blocks), which takes
// the name CachePath + "icdba.ant" only once the check has passed. What it
// takes and writes is bounded (LibraryBounds.h): files past the cap are
// refused unread, texts are cut, and the library written keeps to the window
// loader's limits, what is left out said on stderr.
//
// A device that rewrites its library during every capture round is read from
// the last copy that opens and passes the check: SQLite reads a -wal taken
// mid-write as its last committed state. The temporary folder is gone when
// it returns; icdba.ant is left as it was unless Written.
//
// Trace lines: "m1" and the device path at entry; "m2" per capture round;
// "m3" and SQLite's result of opening and checking a copy (0: sound), once
// the read beside the check is done too; "m4"
// and the number of songs and of playlists read, or "m4-1" when they cannot
// be read; "m5" and 0 when icdba.ant is written, -1 when not.
//
// Main thread, with the file service claimed (GhAFC is used).
struct ModernLibraryFetch {
    enum class Outcome {
        Written,    // icdba.ant holds the library
        Absent,     // the device keeps no such library
        Unreadable, // it is there, but no copy of it could be read; reason says why
        CannotSave, // it was read, but icdba.ant could not be written; reason says why
        Stopped,    // the connector was asked to end meanwhile
    };
    Outcome outcome = Outcome::Absent;
    std::string reason;
    // The library database as the device reported it at the start.
    DeviceFileState database;
};
// announceWritten is called as soon as icdba.ant holds the library, before
// the library read and the temporary folder are let go: freeing what a large
// library took is nothing the window needs to wait for.
ModernLibraryFetch fetchModernLibrary(const std::function<void()> &announceWritten);
