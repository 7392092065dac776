#include "UsbLog.h"

#include <cstdio>

namespace devicelib {

void logDeviceFailure(const std::string &udid, const std::string &what, const std::string &reason)
{
    // One call per line: lines of two threads do not interleave.
    std::fprintf(stderr, "corviskdevice: %s%s%s: %s\n", udid.c_str(), udid.empty() ? "" : ": ", what.c_str(),
                 reason.c_str());
}

} // namespace devicelib
