#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>

#include "../AfcDictionary.h"
#include "SimDevice.h"
#include "platform/FileDescriptor.h"
#include "corviskdevice.h"

namespace devicelib {

// The media file service of a simulated device, read-only, over its root/
// folder: device info, file info with AFC's keys, and files opened for
// reading with the device's delay, failure, stall and drop settings applied.
// Owned by the caller of AFCConnectionOpen; used by one thread at a time.
// Every operation fails once the device is detached. When the connection
// drops (DropConnectionAfterBytes) the files open on it fail from then on, as
// on a USB connection opened anew by its next request.
class SimFileConnection {
public:
    // readTimeout: how long a stalled read waits before it gives up; 0 until
    // the device goes.
    SimFileConnection(std::shared_ptr<SimDevice> device, std::chrono::milliseconds readTimeout);

    int deviceInfo(afc_dictionary **info) const;
    int fileInfo(const char *path, afc_dictionary **info) const;
    int openFile(const char *path, std::uint64_t mode, afc_file_ref *ref);
    // Waits the device's ReadDelayMs, then reads at most *length bytes.
    int read(afc_file_ref ref, void *buffer, std::uint32_t *length);
    int seek(afc_file_ref ref, std::int64_t offset, std::uint32_t whence);
    int close(afc_file_ref ref);

private:
    struct OpenFile {
        platform::FileDescriptor fd;
        std::uint64_t position = 0; // what the byte settings count
        bool dropped = false;       // open when its connection dropped
    };

    // Waits as a hung file service does: until the device goes or the bound passes.
    int stall() const;

    std::shared_ptr<SimDevice> device_;
    const std::chrono::milliseconds readTimeout_;
    std::map<afc_file_ref, OpenFile> files_;
    afc_file_ref lastRef_ = 0;
};

} // namespace devicelib
