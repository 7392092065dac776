#pragma once

#include <optional>
#include <string>

namespace devicelib {

// The pairing record that usbmuxd keeps for a device once the user trusted the
// computer (idevicepair pair). Only read here: the library never pairs.
class PairRecord {
public:
    // The record of the device with this udid; empty when there is none or it
    // cannot be parsed.
    static std::optional<PairRecord> read(const std::string &udid);

    // Empty when the record names no host id.
    const std::string &hostId() const { return hostId_; }

private:
    std::string hostId_;
};

} // namespace devicelib
