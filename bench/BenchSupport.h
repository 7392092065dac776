#pragma once

#include "support/DatabaseBuilder.h"

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

// What the benchmarks share: a library like a user's, a timer and programs
// run as whole processes.
namespace benchsupport {

// Best wall time of runs calls of work, in milliseconds.
double BestOf(int runs, const std::function<void()> &work);

// A library of songs songs and playlists playlists like a full iPad's:
// 8,000 albums, 3,000 artists, five file types, names of realistic length
// (some with accents, CJK or emoji), playlists of 50 to 5,000 entries. The
// same arguments always give the same library.
testsupport::LibrarySpec MakeBenchLibrary(int songs, int playlists);

// Starts the program arguments[0] (looked up on PATH unless it names a
// folder) with its standard output on outputFd, or on /dev/null when outputFd
// is -1. Throws when it cannot start; the caller waits for the process.
pid_t StartProgram(const std::vector<std::string> &arguments, int outputFd = -1);
// Runs a program as StartProgram starts it, to its end; throws unless it
// exits with 0.
void RunProgram(const std::vector<std::string> &arguments, int outputFd = -1);

// The peak resident memory of a running process so far, in MiB.
double PeakMebibytes(pid_t process);

} // namespace benchsupport
