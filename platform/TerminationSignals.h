#pragma once

#include <vector>

namespace platform {

// The polite requests to end a program that Linux sends instead of a close
// message (SIGTERM when the session ends or `kill` is used, SIGHUP when its
// terminal goes, SIGINT for Ctrl+C), turned into a descriptor that a loop
// can watch, so the program ends through its normal close.
//
// The first call installs the handlers; the descriptor becomes readable
// when one of the signals arrived. -1 when the handlers could not be
// installed. Call on the UI thread; the descriptor is owned by the layer.
int terminationSignalDescriptor();

// Takes in what arrived, so the descriptor is quiet again. True when a
// signal had arrived since the last call.
bool takeTerminationSignals();

// From now on the next of these signals ends the program at once with
// exitCode, after asking the processes named (by process id) to end too
// (SIGTERM): for a second Ctrl+C, or one while the program is already
// winding down and no loop watches the descriptor. At most eight processes.
void leaveOnNextTerminationSignal(const std::vector<int> &processes, int exitCode);

} // namespace platform
