#pragma once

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
// reading with the device's delay and failure settings applied.
// Owned by the caller of AFCConnectionOpen; used by one thread at a time.
// Every operation fails once the device is detached.
class SimFileConnection {
public:
    explicit SimFileConnection(std::shared_ptr<SimDevice> device);

    int deviceInfo(afc_dictionary **info) const;
    int fileInfo(const char *path, afc_dictionary **info) const;
    int openFile(const char *path, std::uint64_t mode, afc_file_ref *ref);
    // Waits the device's ReadDelayMs, then reads at most *length bytes.
    int read(afc_file_ref ref, void *buffer, std::uint32_t *length);
    int close(afc_file_ref ref);

private:
    struct OpenFile {
        platform::FileDescriptor fd;
        std::uint64_t bytesRead = 0;
    };

    std::shared_ptr<SimDevice> device_;
    std::map<afc_file_ref, OpenFile> files_;
    afc_file_ref lastRef_ = 0;
};

} // namespace devicelib
