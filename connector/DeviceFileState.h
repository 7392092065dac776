#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "corviskdevice.h"

// What the device reports of one file: whether it is there, and its size and
// modification time as the file information gives them ("st_size",
// "st_mtime"). Two states are equal when the device reported the same.
struct DeviceFileState {
    bool present = false;
    std::string size;
    std::string modified;

    bool operator==(const DeviceFileState &) const = default;
    // A file with bytes to copy (the size "0" has none).
    bool holdsBytes() const { return present && size != "0"; }
    // The size as a number; nothing when absent or not plain digits.
    std::optional<std::uint64_t> bytes() const;
    // The modification time in nanoseconds, the same way.
    std::optional<std::uint64_t> modifiedNanoseconds() const;
};

// Reads the file information of devicePath over connection. Main thread,
// with the file service claimed.
DeviceFileState readDeviceFileState(afc_connection *connection, const std::string &devicePath);
