#pragma once

#include <string>

namespace platform {

// Starts program (a file path) without arguments in a session of its own, so
// it outlives us and our terminal's signals, with workingFolder as its
// current folder (empty: ours). It inherits our environment and standard
// streams, no other descriptors (ours are all close-on-exec) and default
// signal handling. A thread of ours reaps it when it ends, so it never
// lingers as a zombie. Returns false when it could not be started.
// Thread-safe. With Discard its standard streams are /dev/null instead, so
// it neither writes into our output nor keeps our pipes open.
enum class ChildStreams { Inherit, Discard };
bool startProcess(const std::string &program, const std::string &workingFolder,
                  ChildStreams streams = ChildStreams::Inherit);

} // namespace platform
