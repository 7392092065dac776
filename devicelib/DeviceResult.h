#pragma once

#include "corviskdevice.h"

namespace devicelib {

// Results of the exported functions. 0 is success, as the interface promises;
// the other values only help someone reading a trace.
enum DeviceResult : int {
    kSuccess = 0,
    kInvalidArgument = 1,
    kDeviceGone = 2,      // detached, or the subscription that reported it ended
    kNotConnected = 3,    // an operation that needs AMDeviceConnect first
    kNotPaired = 4,
    kPairingInvalid = 5,
    kNoSession = 6,
    kServiceRefused = 7,
    kNotFound = 8,
    kAccessRefused = 9,   // a path that leaves the device's files, or a mode not offered
    kIoError = 10,
    kBusy = 11,           // a second subscription while one is running
    kTimedOut = 12,       // the device did not answer within the connection's bound
};

static_assert(static_cast<int>(kDeviceGone) == static_cast<int>(AFC_RESULT_DEVICE_GONE), "the interface promises this result");
static_assert(static_cast<int>(kTimedOut) == static_cast<int>(AFC_RESULT_TIMED_OUT), "the interface promises this result");
static_assert(static_cast<int>(kNotFound) == static_cast<int>(AFC_RESULT_NOT_FOUND), "the interface promises this result");

} // namespace devicelib
