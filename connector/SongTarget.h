#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "channel/Channel.h"
#include "platform/FileDescriptor.h"

// Where a song copy bound to its run's folder writes: the first folderBytes
// bytes of the local path name the run's folder, which must still be the
// folder the run began with (a link to it is followed: it names that
// folder); the rest is opened below it without following any link, so that
// nothing is ever written outside it. Main thread, like the copies.

struct SongTarget {
    platform::FileDescriptor folder; // the song's own folder (O_PATH)
    std::string name;                // the song's file name in it
};

// Opens the folder of localPath as binding says (binding.folderBytes != 0).
// Otherwise the answer: FolderUnusable when the run's folder is gone,
// replaced or fails as every song would, CannotWrite when only this song's
// path cannot be used (a link in the way, a missing folder).
std::variant<SongTarget, channel::CopyAnswer> openSongTarget(const std::string &localPath,
                                                             const channel::CopyBinding &binding);

// The size of the regular file at localPath, looked up as openSongTarget
// opens it (below the run's folder, never through a link); none for anything
// else, or when it cannot be looked up.
std::optional<std::uint64_t> boundFileSize(const std::string &localPath, const channel::CopyBinding &binding);

// The answer for a local file that failed with error: FolderUnusable when the
// request is bound and its run's folder is gone or replaced by now, or error
// would meet every later song too; else CannotWrite, "<localPath>: <words>".
channel::CopyAnswer writeFailure(const std::string &localPath, int error, const channel::CopyBinding &binding);
