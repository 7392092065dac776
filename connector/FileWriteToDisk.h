#pragma once

#include <cstdint>
#include <limits>
#include <string>

#include "channel/Channel.h"
#include "corviskdevice.h"

// What a copy is for: a song copy stops at a pending terminate request; the
// database fetch is no song copy and leaves a pending terminate for the next
// song.
enum class CopyPurpose { Song, Database };

// Copies the device file inputpath over connection to the local file
// outputpath, in chunks of at most 1 MiB through one static buffer, serving
// the messages sent to our window before each chunk. The bytes go to a
// temporary file beside outputpath that takes its name only when complete
// (platform::AtomicFile). A database copy replaces what is at outputpath (a
// link or fifo too, never written through or opened); a song copy never
// replaces anything: a file that took the name meanwhile stays as it was and
// the answer is TargetTaken. Copied only for a complete copy: as many bytes
// as the device reported for the file, read to its end and written. On any
// other outcome nothing is left behind and an existing outputpath stays as it
// was, and the answer says why, in words for the error log (a stopped song
// copy answers Incomplete). No local file is made when the file information
// cannot be read, the size is "0" or the device file does not open.
//
// A read the iPad does not answer within deviceanswerbound::milliseconds()
// fails the copy (DeviceFailed, with the bound in the reason). A song copy
// whose file connection drops while the iPad stays is resumed once, where it
// stopped, on a connection opened anew, which then serves the copies
// (GhAFC; reopenServingFileService); a second drop fails it.
//
// A copy stops as Incomplete as soon as the device gives more bytes than it
// reported, or more than maxBytes, so a file never costs more than that.
//
// A song copy with a binding to its run's folder (binding.folderBytes != 0)
// is written below that folder, never through a link (SongTarget.h), and
// answers FolderUnusable when the folder is gone or replaced, or fails in a
// way every later song would meet too (full, read-only, disconnected).
//
// Main thread only, never nested: the window procedure keeps copy requests
// waiting while a copy runs, so the buffer has one user at a time.
channel::CopyAnswer FileWriteToDisk(afc_connection *connection, const std::string &inputpath, const std::string &outputpath,
                     CopyPurpose purpose, std::uint64_t maxBytes = std::numeric_limits<std::uint64_t>::max(),
                     const channel::CopyBinding &binding = {});
