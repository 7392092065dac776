#pragma once

#include <string>

namespace devicelib {

// Says on stderr what failed with a device and why, one line each, so that a
// device that never shows can be explained. Thread-safe.
void logDeviceFailure(const std::string &udid, const std::string &what, const std::string &reason);

} // namespace devicelib
