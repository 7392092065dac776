#pragma once

// The road of an iPad that keeps its own library (iOS 5 and later): copies
// MediaLibrary.sqlitedb with its -wal into a private temporary folder (see
// MediaLibraryCapture.h), opens the copy read-only, checks it, reads its
// songs and playlists and writes them as a compressed classic database
// SelfPath + "icdba.ant", under a temporary name renamed into place.
// True when icdba.ant now holds the library; false when the device has no
// such library or it cannot be read, which leaves icdba.ant as it was and
// sends the caller down the classic road. The temporary folder is gone when
// it returns.
//
// Trace lines: "m1" and the device path at entry; "m2" per capture round;
// "m3" and SQLite's result of opening and checking the copy (0: sound); "m4"
// and the number of songs and of playlists read, or "m4-1" when they cannot
// be read; "m5" and 0 when icdba.ant is written, -1 when not.
//
// Main thread, with the file service claimed (GhAFC is used).
bool fetchModernLibrary();
