#pragma once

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

} // namespace platform
