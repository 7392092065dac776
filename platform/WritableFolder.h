#pragma once

#include <string>

namespace platform {

// Why no file can be made in folder (the system's words: "Permission
// denied", "Read-only file system", "No such file or directory"), or empty
// when one can. Tries for real with a file that is gone again when it
// returns, so access lists, read-only mounts and full disks all count. Any
// thread.
std::string folderWriteProblem(const std::string &folder);

// Why file cannot be written or replaced (something other than a file stands
// there, it is read-only to us, or its folder cannot be written), or empty
// when it can. Any thread.
std::string fileWriteProblem(const std::string &file);

} // namespace platform
